#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The longest file name, in bytes, that the file systems the service meets accept.
inline constexpr size_t kMaxFileNameBytes = 255;

// Who a file is and how it looks now, taken without following a link.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // since the epoch
  uint32_t owner = 0;
  bool regular = false;  // a regular file itself, not a link, folder, FIFO or device

  // The same file, unchanged since the stamp was taken.
  bool SameAs(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs;
  }
};

// The stamp of the entry itself; none when there is no entry.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// What a caller lets a file be before it reads it.
struct ReadRules {
  uint64_t maxBytes = 0;
  // Refuse a file that another program still holds open for writing. Where the
  // system cannot tell, a file counts as written until its size and time have
  // not changed for settleTime.
  bool refuseWhileWritten = true;
  std::chrono::milliseconds settleTime{2000};
};

enum class ReadStatus {
  kRead,
  kMissing,
  kNotRegular,    // a link, FIFO, device, socket or folder: never opened for reading
  kTooLarge,      // above ReadRules::maxBytes
  kBeingWritten,  // someone writes it still; look again later
  kNoResources,   // no descriptor or memory left for now; look again later
  kFailed,        // opening or reading failed
};

struct RegularFileRead {
  ReadStatus status = ReadStatus::kFailed;
  std::string bytes;
  FileStamp stamp;    // of the file read, as it was when reading ended
  std::string error;  // the system's words for kFailed
};

// Reads a regular file whole and only a regular file: the name is opened without
// following a link and without blocking, the opened descriptor is checked again,
// and at most rules.maxBytes are read.
RegularFileRead ReadRegularFile(const std::filesystem::path& path, const ReadRules& rules);

// The first count bytes of a regular file, all of it when it is shorter: the
// checks of ReadRegularFile, but no bound on the file's size (rules.maxBytes
// is not used), since no more than count bytes are read.
RegularFileRead ReadRegularFileStart(const std::filesystem::path& path, size_t count,
                                     const ReadRules& rules);

// The checks of ReadRegularFile without the reading: kRead when the file may be
// read now.
ReadStatus ProbeRegularFile(const std::filesystem::path& path, const ReadRules& rules);

// Who may read a file we write: everyone (0644), or its owner alone (0600) for
// a file that holds secrets.
enum class FileAccess { kShared, kOwnerOnly };

// Writes bytes under a temporary name beside path and renames it to path when
// every byte is on disk; on failure the partial file is removed and path is
// left as it was. False with the system's words in error.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                    FileAccess access = FileAccess::kShared);

// Appends bytes to a regular file, created (mode 0644) when missing. A link,
// FIFO, device or folder of that name is never opened, so a planted link cannot
// turn the append onto another file. False with the reason in error.
bool AppendToRegularFile(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error);

}  // namespace platform
