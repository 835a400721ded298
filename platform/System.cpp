/*
 * Answers the service's questions about its Linux process and user: folders from /proc,
 * environment variables and the user database, a private temporary folder, descriptor limits,
 * resident memory, control signals and local time. TemporaryDirectory depends on
 * MakePrivateFolder, which creates a folder or accepts it only after checking its owner and type
 * with lstat. BlockControlSignals must run in main before any thread starts, because
 * WaitForControlRequest takes SIGTERM, SIGINT and SIGPWR with sigwait, and that works only while
 * every thread keeps them blocked.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace platform {

std::filesystem::path ExecutableDirectory() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  // When /proc/self/exe cannot be read, the working directory is returned, and that need not be
  // the program's folder.
  return error ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path UserConfigDirectory() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME");
      config && std::filesystem::path(config).is_absolute()) {
    return config;
  }
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; without an entry in the user database the result is "/.config".
  if (!home || !*home) {
    const passwd* user = ::getpwuid(::geteuid());
    home = user ? user->pw_dir : "/";
  }
  return std::filesystem::path(home) / ".config";
}

size_t ThreadCount() {
  std::error_code error;
  auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
  // On error the iterator is already the end iterator, so the count is 0.
  return static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

namespace {

// A folder that only this user may enter: made when missing; one that is there
// already counts only when it is this user's own folder and no link.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  ::mkdir(folder.c_str(), 0700);
  // The result of mkdir is ignored: an existing entry fails with EEXIST, and lstat decides either
  // way, refusing a link because S_ISDIR does not follow it.
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid()) {
    return false;
  }
  // An existing folder of mode 0755 is narrowed to 0700; the folder counts only if that chmod
  // succeeds.
  return (status.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

std::filesystem::path TemporaryDirectory(const std::filesystem::path& home) {
  if (auto fromEnvironment = TemporaryDirectoryVariable()) {
    // For example TMPDIR=/tmp and effective uid 1000 give /tmp/zevrasmd-1000.
    auto folder = *fromEnvironment / ("zevrasmd-" + std::to_string(::geteuid()));
    if (MakePrivateFolder(folder)) return folder;
  }
  auto folder = home / "tmp";
  // The home fallback is returned whatever MakePrivateFolder reports.
  MakePrivateFolder(folder);
  return folder;
}

std::optional<std::filesystem::path> TemporaryDirectoryVariable() {
  const char* value = std::getenv("TMPDIR");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

uint32_t CurrentUserId() {
  return ::geteuid();
}

bool MayWriteInFolder(const std::filesystem::path& folder) {
  // AT_EACCESS judges by the effective user and groups; creating and removing entries needs both
  // write and search permission.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<std::chrono::system_clock::time_point> FileCreationTime(
    const std::filesystem::path& path) {
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) != 0) return std::nullopt;
  // stx_mask tells whether the file system filled in the birth time.
  const auto& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
}

uint64_t DescriptorLimit() {
  rlimit limit{};
  // Both a failed query and an unlimited limit give UINT64_MAX.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return limit.rlim_cur;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // For example hard 4096 and soft 1024 give 4096; an unlimited hard limit gives 65536. A failure
  // of setrlimit is ignored.
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, kRaisedDescriptorLimit);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

uint64_t ProcessResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  uint64_t resident = 0;
  // statm's first field is total pages, the second resident pages: 2500 resident pages of 4096
  // bytes give 10240000.
  if (!(statm >> pages >> resident)) return 0;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

namespace {
sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGPWR);
  return set;
}
}  // namespace

void BlockControlSignals() {
  sigset_t set = ControlSignals();
  // Threads started later inherit this mask. A thread that left these signals unblocked could
  // receive them itself, and then their default action ends the process.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A closing terminal or a stray "kill -HUP" must not end the loads without a word.
  signal(SIGHUP, SIG_IGN);
}

ControlRequest WaitForControlRequest() {
  sigset_t set = ControlSignals();
  for (;;) {
    int signal = 0;
    // Failures of sigwait are retried, and every signal other than SIGPWR means stop.
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == SIGPWR) return ControlRequest::Shutdown;
    return ControlRequest::Stop;
  }
}

}  // namespace platform

namespace platform {

LocalDateTime ToLocal(std::chrono::system_clock::time_point moment) {
  auto seconds = std::chrono::system_clock::to_time_t(moment);
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count() %
      1000;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,           parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     static_cast<int>(millis)};
}

}  // namespace platform
