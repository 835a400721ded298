#pragma once

#include <filesystem>
#include <string>

namespace common {

// What makes a folder unfit to be one of the service's working folders
// (ExportDir, LogoDir), judged by its name alone. The service moves, deletes
// and appends to files there, so it must be an absolute path without "..",
// and neither the root nor a folder the system or another user keeps. The
// service checks the folder itself on disk besides.
enum class FolderFault {
  kNone,
  kNotAbsolute,
  kClimbsUp,
  kRoot,
  kSystemFolder,
  kSharedFolder,  // holds the folders of others, such as /var/lib or /home
};

FolderFault ServiceFolderFault(const std::filesystem::path& folder);

// The fault of the folder in words for the service's log; empty when it may be used.
std::string WhyNotServiceFolder(const std::filesystem::path& folder);

}  // namespace common
