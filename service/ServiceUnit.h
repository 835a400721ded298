#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace service {

// The systemd unit that runs `program run --home home` as the user zevrasmd.
// The folders the service writes outside the home (ExportDir and LogoDir where
// the settings move them) are opened in the otherwise read-only system; the
// package ships the same text for its home. Nothing when a path cannot be
// written into a unit (white space); failure names it.
std::optional<std::string> ServiceUnitText(const std::filesystem::path& program,
                                           const std::filesystem::path& home,
                                           const std::vector<std::filesystem::path>& folders,
                                           std::string& failure);

// ExportDir and LogoDir as the settings in home name them, and the converter's
// folders, without writing anything.
std::vector<std::filesystem::path> WrittenFolders(const std::filesystem::path& home);

}  // namespace service
