#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// An exclusive lock on a file that other processes (and other holders in this
// process) respect, held until the object is destroyed.
class FileLock {
 public:
  // Waits up to wait for the lock on the file at path, which is created when
  // missing. Nothing when the wait ran out or the file could not be opened;
  // error says why.
  static std::unique_ptr<FileLock> Acquire(const std::filesystem::path& path,
                                           std::chrono::milliseconds wait, std::string& error);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
