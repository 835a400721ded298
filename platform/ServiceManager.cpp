#include "platform/ServiceManager.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

std::string IdentityOf(const struct stat& info) {
  return std::to_string(static_cast<uintmax_t>(info.st_dev)) + ":" +
         std::to_string(static_cast<uintmax_t>(info.st_ino));
}

}  // namespace

void NotifyServiceManager(const std::string& state) {
  // Without NOTIFY_SOCKET this returns at once; a lost message is not worth failing for.
  sd_notify(0, state.c_str());
}

std::optional<std::chrono::milliseconds> WatchdogInterval() {
  uint64_t microseconds = 0;
  if (sd_watchdog_enabled(0, &microseconds) <= 0) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::microseconds(microseconds));
}

bool StdoutIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (!stream || !*stream) return false;
  struct stat info {};
  // Compared, not just present: a child of the service may inherit the variable.
  return fstat(STDOUT_FILENO, &info) == 0 && IdentityOf(info) == stream;
}

std::string StreamIdentity(const std::filesystem::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return {};
  return IdentityOf(info);
}

}  // namespace platform
