#pragma once

#include <string_view>

namespace scalelink {

// Levels of a log line; both programs' logs use these numbers.
enum LogLevel : int {
  kLogMain = 0,
  kLogError = 1,
  kLogWarning = 2,
  kLogTrace = 4,
  kLogFtpTrace = 1002,
};

// The log of the program that talks to the scales. The program sets it once its
// log is open; until then the lines of the protocol are dropped.
class LogSink {
 public:
  virtual void Write(std::string_view message, int level) = 0;
  // Whether a line of this level reaches the log; saves composing trace lines.
  virtual bool Passes(int level) const = 0;

 protected:
  ~LogSink() = default;
};

void SetLogSink(LogSink* sink);
void WriteLog(std::string_view message, int level = kLogMain);
bool LogPasses(int level);

}  // namespace scalelink
