#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string_view>

// CZevraSimple.log, UTF-8 like zevrasmd.log. Hidden-mode instances started by
// the service write it at the same time as a visible one, so each line is
// written under a lock on the file that every process respects.
namespace configurator {

inline constexpr const char* kLogFileName = "CZevraSimple.log";

class ConfiguratorLog {
 public:
  explicit ConfiguratorLog(std::filesystem::path path,
                           std::chrono::milliseconds lockWait = std::chrono::seconds(5));

  const std::filesystem::path& Path() const { return path_; }

  // One line: date, time "hh:mm:ss.zzz", "| ", the text, CR LF. A line that
  // cannot get the lock in time is dropped, and the next line written says how
  // many were. Failures are not reported.
  void Write(std::string_view text);

 private:
  std::filesystem::path path_;
  std::chrono::milliseconds lockWait_;
  std::mutex mutex_;
  int dropped_ = 0;
};

}  // namespace configurator
