#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

class FileLockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An exclusive lock on a lock file, held from construction to destruction. It
// keeps other processes and other threads out alike; the thread that holds it
// may take it again, so that an update may run writes that lock as well. Every
// program that writes a file shared with others (the service, `init`, the
// configuration link, the configurator) holds the lock file of that file
// (LockFileOf) around each read-modify-write.
class FileLock {
 public:
  // Waits until the lock is held; FileLockError when the lock file cannot be opened.
  explicit FileLock(const std::filesystem::path& lockFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  struct Holder;
  static Holder& HolderOf(const std::filesystem::path& lockFile);
  Holder& holder_;
};

// The lock file of a shared file: its name with ".lock" added, in its folder.
std::filesystem::path LockFileOf(const std::filesystem::path& file);

// Held by one process at a time for as long as it lives (one service per home).
// The lock file holds the number of the process that holds it.
class ProcessLock {
 public:
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  // Nothing when it cannot be held: holder then names the process that holds
  // it ("process 1234"), or is empty when the lock file could not be used and
  // error says why.
  static std::unique_ptr<ProcessLock> Claim(const std::filesystem::path& lockFile,
                                            std::string& holder, std::string& error);

 private:
  explicit ProcessLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
