#pragma once

#include <filesystem>
#include <string>

namespace configurator {

// Why the service would refuse path as one of its folders, judged by its
// name alone as the service judges it; empty when it would take it. The
// reason is Russian, for the technician.
std::string WhyNotServiceFolderPath(const std::filesystem::path& path);

}  // namespace configurator
