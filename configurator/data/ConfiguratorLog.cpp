/*
 * Appends time-stamped lines to a log file shared with other processes. A mutex serialises writers
 * within the process, and a file lock held for each write guards against other processes. A line
 * that cannot get the lock within lockWait is counted, and the next line written reports how many
 * were dropped.
 */
#include "configurator/data/ConfiguratorLog.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "common/TextLine.h"
#include "platform/FileLock.h"
#include "platform/System.h"

namespace configurator {
namespace {

std::string Stamp() {
  auto now = platform::ToLocal(std::chrono::system_clock::now());
  // The stamp "dd.mm.yyyy hh:mm:ss.mmm" is 23 characters, well within the 40-byte buffer.
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d.%03d", now.day, now.month,
                now.year, now.hour, now.minute, now.second, now.millisecond);
  return text;
}

}  // namespace

ConfiguratorLog::ConfiguratorLog(std::filesystem::path path, std::chrono::milliseconds lockWait)
    : path_(std::move(path)), lockWait_(lockWait) {}

void ConfiguratorLog::Write(std::string_view text) {
  std::lock_guard guard(mutex_);
  std::string error;
  auto lock = platform::FileLock::Acquire(path_, lockWait_, error);
  if (!lock) {
    // The dropped line is only counted; its text is lost.
    ++dropped_;
    return;
  }
  std::string line = Stamp() + "| ";
  if (dropped_ > 0) {
    line += "(" + std::to_string(dropped_) + " earlier lines dropped: the log stayed locked) ";
  }
  // Lines end in CR LF, and the file is opened in binary mode so the ending is written unchanged.
  line += common::OneLine(text) + "\r\n";
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  out << line;
  out.flush();
  // The counter resets only if the stream is still good after the flush, so after a failed write
  // the next line still reports the earlier drops.
  if (out) dropped_ = 0;
}

}  // namespace configurator
