/*
 * Starts a program with posix_spawn and then watches and signals it by its pid. Start builds the
 * argument and environment arrays, the descriptor actions and the signal attributes, and hands the
 * new pid to a ChildProcess. WaitForExit polls with waitid and WNOWAIT, so an ended program stays
 * unreaped and its /proc entries stay readable for the memory, thread and CPU figures. Every
 * signal goes through Signal, which reaches the whole group when the program has one. Only the
 * destructor reaps the program, after killing whatever still runs.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace platform {

std::unique_ptr<ChildProcess> ChildProcess::Start(const Options& options, std::string& error) {
  if (options.argv.empty()) {
    error = "no program given";
    return nullptr;
  }
  // The environment: ours, with the given variables added or replaced.
  std::vector<std::string> environment;
  // An inherited entry is dropped when it starts with a given name plus "=": a given ("LANG", "C")
  // drops "LANG=en_US.UTF-8" but keeps "LANGUAGE=en", and the given pairs are appended after the
  // loop.
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : options.environment) {
      replaced = replaced || text.rfind(name + "=", 0) == 0;
    }
    if (!replaced) environment.push_back(text);
  }
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);

  std::vector<char*> argv;
  // The pointers point into options.argv and environment, so both must stay alive until
  // posix_spawn returns.
  for (const auto& argument : options.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.workingDirectory.empty()) {
    // The change of directory happens in the child before exec, so a relative argv[0] is looked up
    // from the new directory.
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  if (!options.output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr is a duplicate of the stdout just opened, so both share one open file and append to
    // it in order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // Whatever another thread opens meanwhile without close-on-exec stays here.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The child starts with the control signals unblocked, whatever the parent
  // blocks, and handles the signals this process ignores as a program should.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so these are set back to their default action in
  // the child.
  for (int signal : {SIGHUP, SIGPIPE, SIGIO}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.ownProcessGroup) {
    // Group 0 makes a new group whose id is the child's pid, which is why the group is addressed
    // as -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = 0;
  // posix_spawn does no PATH search, and it returns the error number instead of setting errno.
  int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    error = std::string("cannot start ") + options.argv[0] + ": " + std::strerror(result);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, options.ownProcessGroup));
}

ChildProcess::~ChildProcess() {
  // Programs the child started may outlive it in its group.
  if (ownGroup_) kill(-pid_, SIGKILL);
  if (!status_) {
    Kill();
    WaitForExit(std::chrono::seconds(10));
  }
  int status = 0;
  waitpid(pid_, &status, WNOHANG);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    siginfo_t info{};
    // WNOWAIT leaves the child waitable, so the status is cached in status_ and later calls return
    // it without a system call.
    int result = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (result == 0 && info.si_pid == pid_) {
      // exit(3) gives 3; a kill by SIGKILL (9) gives 137.
      status_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
      break;
    }
    // With a zero time-out the child is checked once; an error from waitid also ends the wait.
    if (result < 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

uint64_t ChildProcess::PeakResidentBytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line like "VmHWM:   5120 kB" gives 5120 * 1024 bytes, since stoull skips the spaces and
    // stops at " kB".
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

size_t ChildProcess::ThreadCount() const {
  std::error_code error;
  auto tasks =
      std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error);
  // When the directory cannot be opened, the iterator is already the end, so the count is 0.
  return static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

std::chrono::microseconds ChildProcess::CpuTime() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program's name, in brackets, may hold spaces: the fields are counted after it.
  auto nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return {};
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string skipped;
  // User and system time are fields 14 and 15 of the line; after the name come fields 3 to 13,
  // which is eleven fields.
  constexpr int kFieldsBeforeUserTime = 11;  // state ... cmajflt
  for (int i = 0; i < kFieldsBeforeUserTime; ++i) fields >> skipped;
  long long userTicks = 0;
  long long systemTicks = 0;
  if (!(fields >> userTicks >> systemTicks)) return {};
  const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
  // At 100 ticks a second, 250 ticks give 2,500,000 microseconds.
  return std::chrono::microseconds((userTicks + systemTicks) * 1000000 / ticksPerSecond);
}

void ChildProcess::Signal(int signal) {
  // A group is still signalled after the program has ended, since programs it started may remain
  // in it.
  if (status_ && !ownGroup_) return;
  kill(ownGroup_ ? -pid_ : pid_, signal);
}

void ChildProcess::RequestStop() {
  Signal(SIGTERM);
}

void ChildProcess::RequestShutdown() {
  Signal(SIGPWR);
}

void ChildProcess::HangUp() {
  Signal(SIGHUP);
}

void ChildProcess::Kill() {
  Signal(SIGKILL);
}

}  // namespace platform
