/*
 * Decides whether a configured folder may be a working folder, and returns the refusal as log text
 * or an empty string. WhyNotOwnFolder tries the name itself, then the path its links lead to, then
 * the state on disk through WhyNotOnDisk, and reports the first refusal with the key and folder in
 * front.
 */
#include "service/runtime/WorkingFolders.h"

#include "common/ServiceFolders.h"
#include "platform/RegularFile.h"
#include "platform/System.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

std::string WhyNotOnDisk(const fs::path& folder) {
  std::error_code error;
  auto status = fs::symlink_status(folder, error);
  // symlink_status does not follow links, so any link is refused, wherever it points.
  if (fs::is_symlink(status)) return "is a symbolic link";
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return "is not a folder";
    auto stamp = platform::StampOf(folder);
    // A folder whose stamp cannot be read is refused too.
    if (!stamp || stamp->owner != platform::CurrentUserId()) {
      return "belongs to another user than the service's";
    }
    if (!platform::MayWriteInFolder(folder)) return "is not writable by the service";
    return {};
  }
  // Missing: made by the service in the nearest folder that exists.
  auto parent = folder.parent_path();
  // Climbs to the nearest ancestor that exists; the root is its own parent, which ends the loop.
  // For /a/b/c with only /a present, parent becomes /a.
  while (!fs::exists(fs::symlink_status(parent, error)) && parent != parent.parent_path()) {
    parent = parent.parent_path();
  }
  // A file in the way fails the creation, which says so itself.
  if (fs::is_directory(parent, error) && !platform::MayWriteInFolder(parent)) {
    return "cannot be created: the service may not write in " + parent.string();
  }
  return {};
}

}  // namespace

std::string WhyNotOwnFolder(std::string_view key, const fs::path& folder) {
  const std::string named = std::string(key) + " \"" + folder.string() + "\" ";
  if (auto why = common::WhyNotServiceFolder(folder); !why.empty()) return named + why;
  std::error_code error;
  auto resolved = fs::weakly_canonical(folder, error);
  if (auto why = common::WhyNotServiceFolder(resolved); !error && !why.empty()) {
    return named + "leads to " + resolved.string() + ", which " + why;
  }
  if (auto why = WhyNotOnDisk(folder); !why.empty()) return named + why;
  return {};
}

}  // namespace runtime
