#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "scaleproto/LogSink.h"

namespace runtime {

// The levels are those of the scale protocol's lines, which this log takes.
using scalelink::LogLevel;
using enum scalelink::LogLevel;

// The one log of the process, zevrasmd.log, written in UTF-8. Every thread
// writes through it; a line is flushed as soon as it is written. A failing
// disk never fails the caller: the line is dropped and the reason goes to stderr.
// When stdout is the journal, the lines of levels 0 and 1 go there as well,
// with their priority, so that the journal can be filtered for errors. Once
// open, it takes the lines of the scale protocol too.
class LogWriter final : public scalelink::LogSink {
 public:
  static constexpr uintmax_t kArchiveSize = 104857600;

  static LogWriter& Instance();

  void Open(const std::filesystem::path& path, bool quiet);
  void Write(std::string_view message, int level) override;
  void Close(bool quiet);
  // Moves the log to LogArchive when it is more than `days` whole days old and
  // starts a new one; otherwise reopens it. Throws std::exception on failure
  // after reopening the log.
  void ArchiveIfOld(int days,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

  void SetDebugMode(int debugMode);
  int DebugMode() const;
  bool IsOpen() const;
  bool Passes(int level) const override;
  static bool Passes(int level, int debugMode);

  // The line as written: date, time, level and message, without the line end.
  static std::string FormatLine(std::chrono::system_clock::time_point moment, int level,
                                std::string_view message);

  LogWriter() = default;
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;
  ~LogWriter();

 private:
  void OpenLocked(bool quiet);
  void CloseLocked();
  void WriteLocked(std::string_view message, int level);

  mutable std::mutex lock_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::atomic<int> debugMode_ = 3;
  bool reportedFailure_ = false;
  bool journal_ = false;
};

// Shorthand for LogWriter::Instance().Write.
void Log(std::string_view message, int level = kLogMain);

// A duration as log lines give it: whole seconds, "600 с".
std::string SecondsText(std::chrono::milliseconds duration);

// Moves file into folder/LogArchive beside it, replacing an older copy; the archived
// path. Throws when LogArchive is a symbolic link: the file stays where it is.
std::filesystem::path MoveToLogArchive(const std::filesystem::path& file);

}  // namespace runtime
