/*
 * Turns picture files from import folders into the JPEG bytes the scales take, and draws button
 * numbers onto BMP key pictures. ConvertPicture reads the whole file through ReadWholeFile,
 * decodes it, and passes it through FitPicture when asked before encoding. The name helpers check
 * that a name from an import file stays a bare name, and give it the scale's code page.
 */
#include "service/media/Pictures.h"

#include <fstream>
#include <iterator>

#include "common/CodePages.h"
#include "common/Cp1251.h"

namespace media {

platform::Bitmap FitPicture(const platform::Bitmap& source) {
  platform::Bitmap fitted(kScalePictureWidth, kScalePictureHeight, source.Format());
  // A palette format gets the source's palette first, so the white fill and the copied pixels
  // index the same colours.
  if (source.Format() != platform::PixelFormat::Rgb24) {
    fitted.SetPalette(source.Palette());
    fitted.Fill({255, 255, 255});
  }
  fitted.Draw(source, 0, 0);
  return fitted;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // Only bad() counts as a failure: reaching the end is expected, and an empty file gives an empty
  // vector.
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<uint8_t>> ConvertPicture(const std::filesystem::path& file, bool fit,
                                                   std::string& error) {
  auto bytes = ReadWholeFile(file);
  if (!bytes) {
    error = "cannot read the file";
    return std::nullopt;
  }
  std::string name = file.filename().string();
  std::optional<platform::Bitmap> picture;
  // The name test looks anywhere in the name. When a JPEG decode fails, BMP is still tried, and
  // error then holds the BMP reason.
  if (name.find(".jp") != std::string::npos || name.find(".JP") != std::string::npos) {
    picture = platform::DecodeJpeg(*bytes, error);
  }
  if (!picture) picture = platform::ReadBmp(*bytes, error);
  if (!picture) return std::nullopt;
  return platform::EncodeJpeg(fit ? FitPicture(*picture) : *picture, 100);
}

std::optional<std::vector<uint8_t>> DrawButtonNumber(const std::vector<uint8_t>& bmp,
                                                     std::string_view text, int points,
                                                     std::string& error) {
  auto picture = platform::ReadBmp(bmp, error);
  if (!picture) return std::nullopt;
  constexpr platform::Rgb kInk{3, 3, 3};
  constexpr platform::Rgb kPaper{255, 255, 255};
  // The text starts at x 0, 25 pixels above the bottom edge. It is converted to UTF-8 from the
  // Windows-1251 it arrives in before DrawBoldText takes it.
  if (!platform::DrawBoldText(*picture, 0, picture->Height() - 25, common::Cp1251ToUtf8(text),
                              points, kInk, kPaper, error)) {
    return std::nullopt;
  }
  return platform::WriteBmp(*picture);
}

std::string ScaleFileName(std::string_view name) {
  return common::ConvertCyrillic(name, common::kWin1251ToIso);
}

bool IsPlainFileName(std::string_view name) {
  // Names such as "..." or "a..b" still pass. Only empty, ".", "..", slashes, backslashes and
  // bytes below 0x20 are refused.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace media
