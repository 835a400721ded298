#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace runtime {

// How files kept for another attempt are retried: the pause after a failure
// doubles from the first to the longest, and a file that failed this many
// times is given up.
struct RetryRules {
  std::chrono::seconds firstPause{10};
  std::chrono::seconds longestPause{1800};
  int attempts = 10;
};

// Each file kept for another attempt (by its name in ExportDir): how often it
// has failed and until when it rests. Kept in a small file of the service's
// home, so that a restart does not start the pauses over; the file is
// replaced whole, never left half written.
class RetrySchedule {
 public:
  using Clock = std::chrono::system_clock;

  // Reads the state file; a missing or unreadable one starts empty.
  explicit RetrySchedule(std::filesystem::path stateFile);

  // Whether the file must not be tried yet. A clock set back by more than the
  // pause does not hold a file longer than its pause.
  bool Resting(const std::string& name, Clock::time_point now) const;
  // Counts a failed attempt; true when it was the last the rules allow, and the
  // file is forgotten.
  bool Failed(const std::string& name, const RetryRules& rules, Clock::time_point now);
  // The file was loaded or moved aside: it starts afresh if it comes again.
  void Forget(const std::string& name);
  // Drops every file for which stillThere is false.
  void KeepOnly(const std::function<bool(const std::string&)>& stillThere);
  // Writes the state file when anything changed; false with the reason.
  bool Save(std::string& error);

 private:
  struct Entry {
    int failures = 0;
    int64_t notBefore = 0;  // milliseconds since the epoch
    int64_t pause = 0;      // milliseconds
  };

  std::filesystem::path stateFile_;
  mutable std::mutex lock_;
  std::map<std::string, Entry> entries_;
  bool changed_ = false;
};

}  // namespace runtime
