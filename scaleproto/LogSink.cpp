#include "scaleproto/LogSink.h"

#include <atomic>

namespace scalelink {
namespace {

// Set before the scale threads start, read by them all.
std::atomic<LogSink*> logSink = nullptr;

}  // namespace

void SetLogSink(LogSink* sink) {
  logSink = sink;
}

void WriteLog(std::string_view message, int level) {
  if (LogSink* sink = logSink) sink->Write(message, level);
}

bool LogPasses(int level) {
  LogSink* sink = logSink;
  return sink != nullptr && sink->Passes(level);
}

}  // namespace scalelink
