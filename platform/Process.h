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
  };

  // Nothing when the program could not be started; error says why.
  static std::unique_ptr<ChildProcess> Start(const Options& options, std::string& error);
  // Kills a program that still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status once the program has ended within the time-out; a program
  // ended by a signal gives 128 plus the signal number.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // The most memory the running program has held, in bytes; 0 when unknown.
  uint64_t PeakResidentBytes() const;
  void RequestStop();      // SIGTERM
  void RequestShutdown();  // SIGPWR
  void Kill();             // SIGKILL

 private:
  explicit ChildProcess(int pid) : pid_(pid) {}
  int pid_;
  std::optional<int> status_;
};

}  // namespace platform
