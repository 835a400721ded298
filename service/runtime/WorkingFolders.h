#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

// Why the service may not take the folder as its working folder key (ExportDir,
// LogoDir), in words for the log naming both; empty when it may. Besides the
// rule on the name, the folder on disk must be the service's own: a real folder
// (no link) of the user the service runs as and writable by it, or, when
// missing, one that the service can create. A name that reaches a system folder
// through a link is refused too.
std::string WhyNotOwnFolder(std::string_view key, const std::filesystem::path& folder);

}  // namespace runtime
