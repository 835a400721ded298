#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace importfile {

// What a file found in ExportDir is, by its name.
enum class ExportFileKind {
  kData,            // an import data file
  kLabelFormat,     // "f34", "f38" or "f35" + the rest of the group's name
  kPictureTcp,      // "img..."
  kKeyboardLayout,  // "*.xml"
  kIgnored,         // THUMBS.DB in any case
};
ExportFileKind KindOfExportFile(std::string_view name);
// A picture for FTP scales in ExportDir/Pictures: .jpg, .JPG, .bmp or .BMP.
bool IsFtpPictureFile(std::string_view name);

// Whom a file is for: key "all", a device number (USEPREFIX on) or the last
// octet of the address (off). address is set only with USEPREFIX off.
struct DeviceKey {
  std::string key;
  std::string address;
};
inline constexpr std::string_view kAllDevices = "all";
// name: the file name without directory; namePrefix: the prefix of FileMask.
DeviceKey DeviceKeyOf(std::string_view name, std::string_view namePrefix, bool usePrefix);

// The three files of one label format group, in the order they are uploaded.
struct LabelFormatGroup {
  std::string f34;
  std::string f38;
  std::string f35;
};
// The group of a label format file when it is complete in exportDir (the f34
// and the f38 file are there); nothing for an incomplete group or a name that
// is no label format file.
std::optional<LabelFormatGroup> CompleteLabelFormatGroup(std::string_view name,
                                                         const std::filesystem::path& exportDir);

}  // namespace importfile
