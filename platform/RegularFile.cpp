#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>

namespace platform {
namespace {

FileStamp StampFrom(const struct stat& status) {
  FileStamp stamp;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = static_cast<uint64_t>(status.st_size);
  stamp.modifiedNs =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  stamp.owner = status.st_uid;
  stamp.regular = S_ISREG(status.st_mode);
  return stamp;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes every byte; false with errno set.
bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

enum class Writers { kNone, kSome, kUnknown };

// A read lease cannot be had while any descriptor of the file is open for
// writing. It is given back at once: a writer opening the file meanwhile would
// wait for it. The kernel signals a lease break with SIGIO, which would end the
// process, so that signal is ignored.
Writers WritersOf(int fd) {
  static std::once_flag ignoreBreaks;
  std::call_once(ignoreBreaks, [] { std::signal(SIGIO, SIG_IGN); });
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return Writers::kNone;
  }
  return errno == EAGAIN ? Writers::kSome : Writers::kUnknown;
}

// Without a lease: unchanged for settleTime, as every write moves the time. A
// time in the future (a share whose clock runs ahead) would never settle, so it
// says nothing.
bool Settled(const FileStamp& stamp, std::chrono::milliseconds settleTime) {
  auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  auto age = now - stamp.modifiedNs;
  return age < 0 || age >= std::chrono::nanoseconds(settleTime).count();
}

RegularFileRead Failed(std::string_view what) {
  RegularFileRead result;
  result.status = ReadStatus::kFailed;
  result.error = std::string(what) + ": " + std::strerror(errno);
  return result;
}

RegularFileRead WithStatus(ReadStatus status) {
  RegularFileRead result;
  result.status = status;
  return result;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return StampFrom(status);
}

namespace {

// Opens path when it is a regular file that may be read now: kRead with file
// open and before its stamp; otherwise why not.
ReadStatus OpenForReading(const std::filesystem::path& path, const ReadRules& rules, int& fd,
                          FileStamp& before, std::string& error) {
  auto entry = StampOf(path);
  if (!entry) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  if (!entry->regular) return ReadStatus::kNotRegular;
  fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT) return ReadStatus::kMissing;
    if (code == ELOOP) return ReadStatus::kNotRegular;
    error = std::string("open: ") + std::strerror(code);
    // Too many loads at once: the file itself is fine.
    if (code == EMFILE || code == ENFILE || code == ENOMEM) return ReadStatus::kNoResources;
    return ReadStatus::kFailed;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = std::string("fstat: ") + std::strerror(errno);
    return ReadStatus::kFailed;
  }
  // The entry may have been swapped between the look and the open.
  before = StampFrom(status);
  if (!before.regular) return ReadStatus::kNotRegular;
  if (before.size > rules.maxBytes) return ReadStatus::kTooLarge;
  if (rules.refuseWhileWritten) {
    Writers writers = WritersOf(fd);
    if (writers == Writers::kSome ||
        (writers == Writers::kUnknown && !Settled(before, rules.settleTime))) {
      return ReadStatus::kBeingWritten;
    }
  }
  return ReadStatus::kRead;
}

}  // namespace

ReadStatus ProbeRegularFile(const std::filesystem::path& path, const ReadRules& rules) {
  int fd = -1;
  FileStamp stamp;
  std::string error;
  ReadStatus status = OpenForReading(path, rules, fd, stamp, error);
  Descriptor file(fd);
  return status;
}

RegularFileRead ReadRegularFile(const std::filesystem::path& path, const ReadRules& rules) {
  RegularFileRead result;
  int fd = -1;
  FileStamp before;
  result.status = OpenForReading(path, rules, fd, before, result.error);
  Descriptor file(fd);
  if (result.status != ReadStatus::kRead) return result;

  result.bytes.resize(static_cast<size_t>(before.size));
  size_t got = 0;
  while (true) {
    if (got == result.bytes.size()) {
      // Grown since the look: read on, up to one byte past the bound.
      if (got > rules.maxBytes) break;
      result.bytes.resize(std::min<uint64_t>(got + 64 * 1024, rules.maxBytes + 1));
    }
    ssize_t n = ::read(file.get(), result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed("read");
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > rules.maxBytes) return WithStatus(ReadStatus::kTooLarge);
  result.bytes.resize(got);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return Failed("fstat");
  result.stamp = StampFrom(status);
  if (rules.refuseWhileWritten && !result.stamp.SameAs(before)) {
    return WithStatus(ReadStatus::kBeingWritten);
  }
  return result;
}

RegularFileRead ReadRegularFileStart(const std::filesystem::path& path, size_t count,
                                     const ReadRules& rules) {
  RegularFileRead result;
  int fd = -1;
  FileStamp before;
  ReadRules unbounded = rules;
  unbounded.maxBytes = std::numeric_limits<uint64_t>::max();
  result.status = OpenForReading(path, unbounded, fd, before, result.error);
  Descriptor file(fd);
  if (result.status != ReadStatus::kRead) return result;

  result.bytes.resize(count);
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(file.get(), result.bytes.data() + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed("read");
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  result.bytes.resize(got);
  result.stamp = before;
  return result;
}

bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                    FileAccess access) {
  // A leading "." keeps the unfinished file out of every listing of the folder.
  auto partial = path.parent_path() / ("." + path.filename().string() + ".part");
  ::unlink(partial.c_str());
  auto fail = [&](std::string_view what) {
    error = std::string(what) + " " + partial.string() + ": " + std::strerror(errno);
    ::unlink(partial.c_str());
    return false;
  };
  {
    Descriptor file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           access == FileAccess::kOwnerOnly ? 0600 : 0644));
    if (file.get() < 0) return fail("open");
    if (!WriteAll(file.get(), bytes)) return fail("write");
    if (::fsync(file.get()) != 0) return fail("fsync");
  }
  if (::rename(partial.c_str(), path.c_str()) != 0) return fail("rename");
  return true;
}

bool AppendToRegularFile(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error) {
  // Non-blocking, so that a FIFO without a reader fails at once instead of hanging.
  Descriptor file(::open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    error = errno == ELOOP ? std::string("a symbolic link, not followed")
                           : std::string("open: ") + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return false;
  }
  if (WriteAll(file.get(), bytes)) return true;
  error = std::string("write: ") + std::strerror(errno);
  return false;
}

}  // namespace platform
