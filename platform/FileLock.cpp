#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

namespace fs = std::filesystem;

// flock() belongs to an open file, so a second open of the same lock file in
// this process would wait for the first: one open per lock file, shared by the
// threads of the process, which take turns on a recursive mutex. Not a timed
// one: its timed wait is invisible to ThreadSanitizer, which then reports every
// unlock as foreign.
struct FileLock::Holder {
  std::recursive_mutex threads;
  int fd = -1;
  int depth = 0;
};

namespace {

// Only its owner may open it, so that no other user can hold it and stop the
// writers. Made by root (an init by hand), it goes to the owner of its folder.
int OpenLockFile(const fs::path& lockFile) {
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC) : -1;
  auto folder = lockFile.parent_path().empty() ? fs::path(".") : lockFile.parent_path();
  struct stat owner {};
  if (::stat(folder.c_str(), &owner) == 0) {
    [[maybe_unused]] int refusedUnlessRoot = ::fchown(fd, owner.st_uid, owner.st_gid);
  }
  return fd;
}

int LockWaiting(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

FileLock::Holder& FileLock::HolderOf(const fs::path& lockFile) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<FileLock::Holder>> holders;
  std::error_code error;
  auto key = fs::absolute(lockFile, error).lexically_normal().string();
  std::lock_guard guard(lock);
  auto& holder = holders[key];
  if (!holder) holder = std::make_unique<FileLock::Holder>();
  return *holder;
}

FileLock::FileLock(const fs::path& lockFile) : holder_(HolderOf(lockFile)) {
  holder_.threads.lock();
  if (holder_.depth == 0) {
    int fd = OpenLockFile(lockFile);
    if (fd < 0 || LockWaiting(fd, LOCK_EX) != 0) {
      std::string reason = std::strerror(errno);
      if (fd >= 0) ::close(fd);
      holder_.threads.unlock();
      throw FileLockError("cannot lock " + lockFile.string() + ": " + reason);
    }
    holder_.fd = fd;
  }
  ++holder_.depth;
}

std::unique_ptr<FileLock> FileLock::Acquire(const fs::path& lockFile,
                                            std::chrono::milliseconds wait, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto stayedLocked = [&] {
    error = lockFile.string() + " stayed locked for " + std::to_string(wait.count()) + " ms";
    return nullptr;
  };
  Holder& holder = HolderOf(lockFile);
  while (!holder.threads.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return stayedLocked();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (holder.depth == 0) {
    int fd = OpenLockFile(lockFile);
    if (fd < 0) {
      error = "cannot open " + lockFile.string() + ": " + std::strerror(errno);
      holder.threads.unlock();
      return nullptr;
    }
    // flock has no time-out of its own: ask again until the deadline.
    while (LockWaiting(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool heldElsewhere = errno == EWOULDBLOCK;
      if (!heldElsewhere) error = "cannot lock " + lockFile.string() + ": " + std::strerror(errno);
      if (!heldElsewhere || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        holder.threads.unlock();
        return heldElsewhere ? stayedLocked() : nullptr;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    holder.fd = fd;
  }
  ++holder.depth;
  return std::unique_ptr<FileLock>(new FileLock(holder));
}

FileLock::~FileLock() {
  if (--holder_.depth == 0) {
    ::close(holder_.fd);  // gives the lock up
    holder_.fd = -1;
  }
  holder_.threads.unlock();
}

fs::path LockFileOf(const fs::path& file) {
  auto lockFile = file;
  lockFile += ".lock";
  return lockFile;
}

ProcessLock::~ProcessLock() {
  ::close(fd_);
}

std::unique_ptr<ProcessLock> ProcessLock::Claim(const fs::path& lockFile, std::string& holder,
                                                std::string& error) {
  holder.clear();
  int fd = OpenLockFile(lockFile);
  if (fd < 0) {
    error = "cannot open " + lockFile.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (LockWaiting(fd, LOCK_EX | LOCK_NB) != 0) {
    int code = errno;
    char text[32] = {};
    ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (code != EWOULDBLOCK) {
      error = "cannot lock " + lockFile.string() + ": " + std::strerror(code);
      return nullptr;
    }
    std::string pid(text, length > 0 ? static_cast<size_t>(length) : 0);
    pid = pid.substr(0, pid.find('\n'));
    holder = pid.empty() ? "another process" : "process " + pid;
    return nullptr;
  }
  auto pid = std::to_string(::getpid()) + "\n";
  // Unwritten, the lock holds all the same; a second process then cannot name this one.
  [[maybe_unused]] bool named =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == std::ssize(pid);
  return std::unique_ptr<ProcessLock>(new ProcessLock(fd));
}

}  // namespace platform
