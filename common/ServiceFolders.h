#pragma once

#include <filesystem>
#include <string>

namespace common {

// Why the folder may not be one of the service's working folders (ExportDir,
// LogoDir), judged by its name alone; empty when it may. The service moves,
// deletes and appends to files there, so it must be an absolute path without
// "..", and neither the root nor a folder the system or another user keeps.
// The service checks the folder itself on disk besides.
std::string WhyNotServiceFolder(const std::filesystem::path& folder);

}  // namespace common
