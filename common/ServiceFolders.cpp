/*
 * Judges a service folder by its path text alone, checking in a fixed order: not absolute, "..",
 * root, system tree, shared parent. The first fault found is returned, and WhyNotServiceFolder
 * turns it into words for the log.
 */
#include "common/ServiceFolders.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace common {
namespace {

// Folders the system keeps, with everything under them.
constexpr std::array<std::string_view, 13> kSystemTrees = {
    "/etc", "/usr", "/bin",  "/sbin",    "/boot",     "/dev",  "/proc",
    "/sys", "/run", "/root", "/var/run", "/var/lock", "/snap",
};

// Folders that hold the folders of others: a folder of their own inside is fine.
constexpr std::array<std::string_view, 13> kSharedParents = {
    "/var", "/var/lib", "/var/log", "/var/cache", "/var/spool", "/var/tmp", "/var/mail",
    "/tmp", "/home",    "/opt",     "/srv",       "/mnt",       "/media",
};

bool Inside(const std::filesystem::path& path, std::string_view tree) {
  const std::filesystem::path top(tree);
  // True when every component of tree leads path: /var/log/x lies inside /var/log. /varx does not
  // lie inside /var, because whole components are compared, not characters.
  return std::mismatch(top.begin(), top.end(), path.begin(), path.end()).first == top.end();
}

}  // namespace

FolderFault ServiceFolderFault(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return FolderFault::kNotAbsolute;
  for (const auto& part : folder) {
    // Checked on the raw components, before lexically_normal folds the ".." away.
    if (part == "..") return FolderFault::kClimbsUp;
  }
  auto normal = folder.lexically_normal();
  // A trailing slash keeps an empty filename: /var/log/ stays /var/log/ after normalizing, and
  // parent_path turns it into /var/log so that the exact match below works.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  if (normal == normal.root_path()) return FolderFault::kRoot;
  // /lib, /lib32, /lib64, /libx32 and the like.
  auto top = (*std::next(normal.begin())).string();
  bool systemTree = top.starts_with("lib") ||
                    std::any_of(kSystemTrees.begin(), kSystemTrees.end(),
                                [&](std::string_view tree) { return Inside(normal, tree); });
  if (systemTree) return FolderFault::kSystemFolder;
  // Only the exact folder matches, so /var/lib/myservice passes.
  if (std::find(kSharedParents.begin(), kSharedParents.end(), normal.string()) !=
      kSharedParents.end()) {
    return FolderFault::kSharedFolder;
  }
  return FolderFault::kNone;
}

std::string WhyNotServiceFolder(const std::filesystem::path& folder) {
  switch (ServiceFolderFault(folder)) {
    case FolderFault::kNone:
      return {};
    case FolderFault::kNotAbsolute:
      return "is not an absolute path";
    case FolderFault::kClimbsUp:
      return "climbs up with \"..\"";
    case FolderFault::kRoot:
      return "is the root of the file system";
    case FolderFault::kSystemFolder:
      return "is a system folder";
    case FolderFault::kSharedFolder:
      return "is a folder the system shares out; name a folder of the service's own inside it";
  }
  return {};
}

}  // namespace common
