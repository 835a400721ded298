#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/CodePages.h"

// The record that tells an SM 700/800 where a picture it received by FTP lies.
namespace scalelink {

inline constexpr uint8_t kFilePicturePaths = 0x37;
inline constexpr std::string_view kPicturePathFolder = "/opt/pcscale/files/img/plu/";

// The hex record: the number, L = 7 + the path's length, 00, then the folder
// and the file name (Windows-1251) converted by conversion (a number of
// ConvertCyrillic; the scale stores names in ISO 8859-5). Nothing when the
// number or the path does not fit the record.
std::optional<std::string> PicturePathRecord(int32_t recordNumber, std::string_view fileName,
                                             int conversion = common::kWin1251ToIso);

}  // namespace scalelink
