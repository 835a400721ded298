#include "configurator/data/ServiceFolderPath.h"

#include <algorithm>

namespace configurator {

std::string WhyNotServiceFolderPath(const std::filesystem::path& path) {
  if (!path.is_absolute()) return "путь должен начинаться от корня (с \"/\")";
  if (std::ranges::any_of(path, [](const std::filesystem::path& part) { return part == ".."; }))
    return "путь не должен содержать \"..\"";
  if (path.relative_path().empty()) return "это корневая папка";
  return {};
}

}  // namespace configurator
