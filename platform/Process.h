#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A program started with an argument vector, never through a shell.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;                                 // argv[0] is the program's path
    std::filesystem::path workingDirectory;                        // empty: the caller's
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    std::filesystem::path output;  // stdout and stderr go here when set
    // In a process group of its own: the programs it starts are stopped with it.
    bool ownProcessGroup = false;
  };

  // Nothing when the program could not be started; error says why. The program
  // inherits no descriptor but the standard three, and the default handling of
  // the signals this process ignores.
  static std::unique_ptr<ChildProcess> Start(const Options& options, std::string& error);
  // Kills a program that still runs (with its group, when it has one), and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status once the program has ended within the time-out; a program
  // ended by a signal gives 128 plus the signal number.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // The most memory the running program has held, in bytes; 0 when unknown.
  uint64_t PeakResidentBytes() const;
  // The threads of the running program; 0 when unknown.
  size_t ThreadCount() const;
  // The processor time, user and system, of all its threads so far; still
  // known once it has ended, until the destructor reaps it. Zero when unknown.
  std::chrono::microseconds CpuTime() const;
  // These go to the whole group when the program has one.
  void RequestStop();      // SIGTERM
  void RequestShutdown();  // SIGPWR
  void HangUp();           // SIGHUP, as when its terminal closes
  void Kill();             // SIGKILL

 private:
  ChildProcess(int pid, bool ownGroup) : pid_(pid), ownGroup_(ownGroup) {}
  void Signal(int signal);

  int pid_;
  bool ownGroup_;
  // Known once the program has ended; it is reaped only by the destructor, so
  // that its number, and its group's, cannot pass to another process before.
  std::optional<int> status_;
};

}  // namespace platform
