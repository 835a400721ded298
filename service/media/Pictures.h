#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"

namespace media {

// The picture size the scales show: 150 wide, 180 high.
inline constexpr int kScalePictureWidth = 150;
inline constexpr int kScalePictureHeight = 180;

// A new 150 x 180 bitmap of the source's pixel format, white, with the source
// drawn unscaled at its top left corner (a larger one is cut off).
platform::Bitmap FitPicture(const platform::Bitmap& source);

// Reads a picture file (JPEG when its name holds ".jp" or ".JP", falling back
// to BMP; BMP otherwise), fits it when asked and encodes it as JPEG of quality
// 100. Nothing, with the reason, when the file cannot be read or decoded.
std::optional<std::vector<uint8_t>> ConvertPicture(const std::filesystem::path& file, bool fit,
                                                   std::string& error);

// A BMP with the text (Windows-1251) drawn in bold near black on white in its bottom left
// corner, 25 pixels above the bottom; written again as BMP of the same depth.
std::optional<std::vector<uint8_t>> DrawButtonNumber(const std::vector<uint8_t>& bmp,
                                                     std::string_view text, int points,
                                                     std::string& error);

// A Windows-1251 file name as the scales store it: Cyrillic letters in ISO 8859-5.
std::string ScaleFileName(std::string_view name);

// Only A..Z become a..z; Cyrillic and other bytes stay.
std::string AsciiLower(std::string_view text);

// A bare file name: picture names come from import files and must not lead
// out of their folder.
bool IsPlainFileName(std::string_view name);

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file);

}  // namespace media
