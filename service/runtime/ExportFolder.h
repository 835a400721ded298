#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegularFile.h"

namespace runtime {

// Whether a file name matches a mask the way a Windows file search does: "*"
// and "?" wildcards, no regard to case, and a mask ending in ".*" also takes
// names without any dot.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// True when folder holds at least one file (not a folder) that matches mask,
// whose name does not begin with "." and that is not THUMBS.DB nor resting;
// false also when the folder cannot be searched.
bool VerifyExportDirs(const std::filesystem::path& folder, std::string_view mask,
                      const std::function<bool(const std::string&)>& resting = {});

// The sub-folder of folder with this name, whatever the case of its letters on
// disk ("BadFiles" and "Badfiles" are one folder for the shop's Windows habits);
// folder / name when there is none yet.
std::filesystem::path SubfolderNoCase(const std::filesystem::path& folder, std::string_view name);

// Whole days from a file's creation to now, the fraction cut off; a missing file is new.
long long AgeInDays(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

// Files of ExportDir that the service could not delete or move aside. Each is
// left alone while it stays unchanged, so that a read-only folder or a failing
// disk does not load it into the scales again every interval.
class StuckFiles {
 public:
  void Remember(const platform::FileStamp& stamp);
  bool Holds(const platform::FileStamp& stamp) const;

 private:
  mutable std::mutex lock_;
  std::vector<platform::FileStamp> stamps_;
};

// A new GUID in braces, 38 characters, as put in front of kept files.
std::string NewGuidText();

// name with a GUID in braces in front, its beginning cut off where the whole
// would be too long for the file system; the end, which gives the device and
// the extension, stays.
std::string WithGuidPrefix(std::string_view guid, std::string_view name);

}  // namespace runtime
