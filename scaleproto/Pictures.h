#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/RegularFile.h"

namespace media {

// The picture size the scales show: 150 wide, 180 high.
inline constexpr int kScalePictureWidth = 150;
inline constexpr int kScalePictureHeight = 180;

// A new 150 x 180 bitmap of the source's pixel format, white, with the source
// drawn unscaled at its top left corner (a larger one is cut off).
platform::Bitmap FitPicture(const platform::Bitmap& source);

// Decodes a picture (JPEG when its name holds ".jp" or ".JP", falling back to
// BMP; BMP otherwise), fits it when asked and encodes it as JPEG of quality
// 100. Nothing, with the reason, when it cannot be decoded.
std::optional<std::vector<uint8_t>> ConvertPicture(std::span<const uint8_t> bytes,
                                                   std::string_view name, bool fit,
                                                   std::string& error);

// Why a picture of the export folder cannot go to the scales.
enum class PictureFault {
  kNone,
  kMissing,  // gone since it was listed
  kNotNow,   // cannot be read now (still written, no descriptor left): another batch tries again
  kRefused,  // never will: a name no scale takes, no regular file, too large, or no picture
};

// A picture of the export folder, read and converted once for all the scales of a batch.
struct ExportPicture {
  std::string name;  // as listed in the folder, Windows-1251
  std::vector<uint8_t> jpeg;
  PictureFault fault = PictureFault::kNone;

  // The result code of a scale that was to get it: 0, 9 when it is missing, else 3001.
  int32_t Code() const;
};

// Reads and converts the pictures of folder, each under the name it was listed
// with; every fault is logged at level 1.
std::vector<ExportPicture> PrepareExportPictures(const std::vector<std::string>& names,
                                                 const std::filesystem::path& folder, bool fit,
                                                 const platform::ReadRules& rules);

// A picture file as it is, when it is a regular file within the rules' size;
// nothing, with the reason, otherwise.
std::optional<std::vector<uint8_t>> ReadPictureFile(const std::filesystem::path& file,
                                                    const platform::ReadRules& rules,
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

}  // namespace media
