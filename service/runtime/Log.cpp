/*
 * Writes the process log through one file handle guarded by a mutex, with each line stamped with
 * local date, time and level and flushed at once. Open archives a log above kArchiveSize, reopens
 * it for appending and then registers the writer as the scale protocol's log sink. Write, Close
 * and ArchiveIfOld take the lock and call the Locked helpers, which expect it to be held.
 * WriteLocked filters by debug mode and mirrors lines up to kLogError to stdout when stdout is the
 * journal.
 */
#include "service/runtime/Log.h"

#include <cstdio>
#include <stdexcept>

#include "common/TextLine.h"
#include "platform/ServiceManager.h"
#include "platform/System.h"
#include "service/runtime/ExportFolder.h"

namespace runtime {

LogWriter& LogWriter::Instance() {
  static LogWriter instance;
  return instance;
}

LogWriter::~LogWriter() {
  std::lock_guard guard(lock_);
  CloseLocked();
}

// Levels above 1000 pass only when debugMode equals them exactly; levels up to 4 pass when not
// above debugMode, and levels 5 to 1000 never pass. With the default 3, level 3 passes but 4 and
// 1001 do not.
bool LogWriter::Passes(int level, int debugMode) {
  return (level > 1000 && level == debugMode) || (level <= 4 && level <= debugMode);
}

bool LogWriter::Passes(int level) const {
  return Passes(level, debugMode_);
}

void LogWriter::SetDebugMode(int debugMode) {
  debugMode_ = debugMode;
}

int LogWriter::DebugMode() const {
  return debugMode_;
}

bool LogWriter::IsOpen() const {
  std::lock_guard guard(lock_);
  return file_ != nullptr;
}

std::string LogWriter::FormatLine(std::chrono::system_clock::time_point moment, int level,
                                  std::string_view message) {
  // Short date "dd.MM.yyyy", time "hh:mm:ss.zzz", then the level in at least two digits.
  auto t = platform::ToLocal(moment);
  char head[64];
  std::snprintf(head, sizeof head, "%02d.%02d.%04d %02d:%02d:%02d.%03d| %2.2d |", t.day, t.month,
                t.year, t.hour, t.minute, t.second, t.millisecond, level);
  std::string line(head);
  line += common::OneLine(message);
  return line;
}

void LogWriter::Open(const std::filesystem::path& path, bool quiet) {
  std::lock_guard guard(lock_);
  CloseLocked();
  path_ = path;
  journal_ = platform::StdoutIsJournal();
  std::error_code error;
  // file_size is only asked once exists succeeds. When archiving throws, the reason goes to stderr
  // and the existing file is appended to.
  if (std::filesystem::exists(path, error) &&
      std::filesystem::file_size(path, error) > kArchiveSize) {
    try {
      MoveToLogArchive(path);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zevrasmd.log could not be archived: %s\n", e.what());
    }
  }
  OpenLocked(quiet);
  scalelink::SetLogSink(this);
}

void LogWriter::OpenLocked(bool quiet) {
  // The "e" flag of glibc's fopen sets close-on-exec, so child processes do not inherit the log.
  file_ = std::fopen(path_.c_str(), "abe");
  if (!file_) {
    std::fprintf(stderr, "cannot open the log %s\n", path_.c_str());
    return;
  }
  // A reopened file may be writable again, so the next write failure is reported anew.
  reportedFailure_ = false;
  if (!quiet) {
    WriteLocked(std::string(165, '-'), kLogMain);
    WriteLocked("ZEVRASMD started", kLogMain);
  }
}

void LogWriter::CloseLocked() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void LogWriter::WriteLocked(std::string_view message, int level) {
  if (!file_ || !Passes(level, debugMode_)) return;
  if (journal_ && level <= kLogError) {
    // The journal stamps the line itself and reads its priority from the prefix.
    std::fprintf(stdout, "%s%.*s\n", level == kLogError ? "<3>" : "<6>",
                 static_cast<int>(message.size()), message.data());
    std::fflush(stdout);
  }
  std::string line = FormatLine(std::chrono::system_clock::now(), level, message);
  line += "\r\n";
  // clearerr resets the stream's error flag so that later lines are still attempted. Only the
  // first failure reaches stderr until the next open.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    if (!reportedFailure_) std::fprintf(stderr, "cannot write to the log %s\n", path_.c_str());
    reportedFailure_ = true;
    std::clearerr(file_);
  }
}

void LogWriter::Write(std::string_view message, int level) {
  std::lock_guard guard(lock_);
  WriteLocked(message, level);
}

void LogWriter::Close(bool quiet) {
  std::lock_guard guard(lock_);
  if (!quiet) WriteLocked("End Of Log", kLogMain);
  CloseLocked();
}

void LogWriter::ArchiveIfOld(int days, std::chrono::system_clock::time_point now) {
  std::lock_guard guard(lock_);
  if (!file_) return;
  CloseLocked();
  // The file is closed before its age is read and before any rename. It is reopened on every path,
  // including a throwing archive, so the writer stays open.
  if (AgeInDays(path_, now) <= days) {
    OpenLocked(true);
    return;
  }
  std::filesystem::path archived;
  try {
    archived = MoveToLogArchive(path_);
  } catch (...) {
    OpenLocked(true);
    throw;
  }
  OpenLocked(false);
  WriteLocked("АРХИВАЦИЯ ЛОГА (старше DaysForLog=" + std::to_string(days) + ") ПРОИЗВЕДЕНА в " +
                  archived.string(),
              kLogMain);
}

void Log(std::string_view message, int level) {
  LogWriter::Instance().Write(message, level);
}

std::filesystem::path MoveToLogArchive(const std::filesystem::path& file) {
  auto folder = file.parent_path() / "LogArchive";
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder))) {
    throw std::runtime_error(folder.string() + " is a symbolic link, not followed");
  }
  std::filesystem::create_directories(folder);
  auto archived = folder / file.filename();
  std::filesystem::remove(archived);
  std::filesystem::rename(file, archived);
  return archived;
}

std::string SecondsText(std::chrono::milliseconds duration) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " с";
}

}  // namespace runtime
