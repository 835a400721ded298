/*
 * Turns the shared service-folder check's fault into a Russian reason for the technician, with an
 * empty text when the path has no fault.
 */
#include "configurator/data/ServiceFolderPath.h"

#include "common/ServiceFolders.h"

namespace configurator {

std::string WhyNotServiceFolderPath(const std::filesystem::path& path) {
  switch (common::ServiceFolderFault(path)) {
    case common::FolderFault::kNone:
      return {};
    case common::FolderFault::kNotAbsolute:
      return "путь должен начинаться от корня (с \"/\")";
    case common::FolderFault::kClimbsUp:
      return "путь не должен содержать \"..\"";
    case common::FolderFault::kRoot:
      return "это корневая папка";
    case common::FolderFault::kSystemFolder:
      return "это системная папка";
    case common::FolderFault::kSharedFolder:
      return "в этой папке держат свои папки другие программы и пользователи; укажите отдельную "
             "папку внутри неё";
  }
  // A fault value outside the cases above also gives an empty text, meaning accepted.
  return {};
}

}  // namespace configurator
