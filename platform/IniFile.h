#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileLock.h"

namespace platform {

class IniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An ini file with the semantics of the Windows profile functions: section and
// key names compared without case, a default at every read, and every read and
// write going to the file at once, so that several holders of the same file
// see each other's writes. Values are bytes (Windows-1251 kept as it is);
// lines are written with CR LF. Every write holds the file's lock file
// (LockFileOf), so writers in other processes never lose each other's keys; a
// new file is readable by its owner only, a replaced one keeps its mode.
class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives the fallback.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // True for any non-zero integer.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Writes throw IniError when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // A section counts as present when it holds at least one key.
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;
  // Every section's name, in file order.
  std::vector<std::string> ReadSectionNames() const;

  // Applies edits to a copy of the file and puts the copy in its place with one
  // rename, so that other holders see all of the edits or none. When an edit
  // throws, the file is left as it was and the exception goes on. Gives the
  // bytes the file held before, for Restore.
  std::string Update(const std::function<void(IniFile& draft)>& edits);
  // Puts back the bytes that Update gave, in one step.
  void Restore(const std::string& bytes);

  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  // Removes the drafts beside the file that writers killed in the middle of a
  // write left behind, when last written before since; how many. It holds the
  // lock, so a draft still being written is never taken.
  int RemoveDraftsWrittenBefore(std::chrono::system_clock::time_point since);

 private:
  // A draft of an update: a file of its own under the lock of the file it replaces.
  IniFile(std::filesystem::path path, std::filesystem::path lockFile);
  FileLock LockForWriting() const;

  std::filesystem::path path_;
  std::filesystem::path lockFile_;
};

// The integer forms that the profile reader accepts; false leaves value untouched.
bool ParseIniInteger(std::string_view text, int& value);

}  // namespace platform
