/*
 * Reads, checks and converts picture files for the scales. PrepareExportPictures refuses names
 * that could leave the folder, reads each one under the read rules, converts it to JPEG and
 * records a fault that ExportPicture::Code turns into a result code, logging every fault. The
 * other functions serve single pictures and file names.
 */
#include "scaleproto/Pictures.h"

#include "common/CodePages.h"
#include "common/Cp1251.h"
#include "scaleproto/LogSink.h"
#include "scaleproto/ResultCode.h"

namespace media {

platform::Bitmap FitPicture(const platform::Bitmap& source) {
  platform::Bitmap fitted(kScalePictureWidth, kScalePictureHeight, source.Format());
  // Only non-RGB formats get the source palette and an explicit white fill before the source is
  // drawn at the top left; the RGB bitmap is drawn into as created.
  if (source.Format() != platform::PixelFormat::Rgb24) {
    fitted.SetPalette(source.Palette());
    fitted.Fill({255, 255, 255});
  }
  fitted.Draw(source, 0, 0);
  return fitted;
}

std::optional<std::vector<uint8_t>> ConvertPicture(std::span<const uint8_t> bytes,
                                                   std::string_view name, bool fit,
                                                   std::string& error) {
  std::optional<platform::Bitmap> picture;
  std::string jpegError;
  // The test is by substring and two cases only: "a.jpeg" and "B.JPG" are decoded as JPEG, while
  // "c.Jpg" goes straight to BMP.
  if (name.find(".jp") != std::string_view::npos || name.find(".JP") != std::string_view::npos) {
    picture = platform::DecodeJpeg(bytes, jpegError);
  }
  // A file named as JPEG that failed to decode is still tried as BMP.
  if (!picture) picture = platform::ReadBmp(bytes, error);
  if (!picture) {
    // A JPEG that failed is no BMP either: its own reason says more.
    if (!jpegError.empty()) error = jpegError;
    return std::nullopt;
  }
  return platform::EncodeJpeg(fit ? FitPicture(*picture) : *picture, 100);
}

namespace {

std::string WhyNotRead(const platform::RegularFileRead& read, uint64_t maxBytes) {
  switch (read.status) {
    case platform::ReadStatus::kMissing:
      return "no such file";
    case platform::ReadStatus::kNotRegular:
      return "not a regular file";
    case platform::ReadStatus::kTooLarge:
      return "larger than " + std::to_string(maxBytes) + " bytes";
    case platform::ReadStatus::kBeingWritten:
      return "still being written";
    default:
      return read.error;
  }
}

// Being written, and every status not listed here, become kNotNow, which a later batch retries; a
// non-regular or too large file is refused for good.
PictureFault FaultOf(platform::ReadStatus status) {
  switch (status) {
    case platform::ReadStatus::kRead:
      return PictureFault::kNone;
    case platform::ReadStatus::kMissing:
      return PictureFault::kMissing;
    case platform::ReadStatus::kNotRegular:
    case platform::ReadStatus::kTooLarge:
      return PictureFault::kRefused;
    default:
      return PictureFault::kNotNow;
  }
}

ExportPicture PrepareExportPicture(const std::string& name, const std::filesystem::path& folder,
                                   bool fit, const platform::ReadRules& rules) {
  ExportPicture picture;
  picture.name = name;
  const auto path = folder / name;
  // Stays the reason only when the name is refused; a read or a conversion overwrites it.
  std::string error = "a name no scale takes";
  if (!IsPlainFileName(name)) {
    picture.fault = PictureFault::kRefused;
  } else {
    auto read = platform::ReadRegularFile(path, rules);
    picture.fault = FaultOf(read.status);
    error = WhyNotRead(read, rules.maxBytes);
    if (picture.fault == PictureFault::kNone) {
      auto bytes =
          std::span(reinterpret_cast<const uint8_t*>(read.bytes.data()), read.bytes.size());
      auto jpeg = ConvertPicture(bytes, name, fit, error);
      // A successful read whose bytes do not decode counts as refused, not retried.
      if (!jpeg) picture.fault = PictureFault::kRefused;
      if (jpeg) picture.jpeg = std::move(*jpeg);
    }
  }
  // The path is converted from Windows-1251 to UTF-8 for the log line; a picture without a fault
  // logs nothing.
  const std::string shown = common::Cp1251ToUtf8(path.string());
  if (picture.fault == PictureFault::kMissing) {
    scalelink::WriteLog("Файл не найден:" + shown, scalelink::kLogError);
  } else if (picture.fault != PictureFault::kNone) {
    scalelink::WriteLog("Ошибка обработки картинки " + shown + " : " + error, scalelink::kLogError);
  }
  return picture;
}

}  // namespace

// Unlike the export pictures, there is no name check and no conversion: the bytes are returned as
// read.
std::optional<std::vector<uint8_t>> ReadPictureFile(const std::filesystem::path& file,
                                                    const platform::ReadRules& rules,
                                                    std::string& error) {
  auto read = platform::ReadRegularFile(file, rules);
  if (read.status == platform::ReadStatus::kRead) {
    return std::vector<uint8_t>(read.bytes.begin(), read.bytes.end());
  }
  error = WhyNotRead(read, rules.maxBytes);
  return std::nullopt;
}

// kNotNow and kRefused both give kResultPictureError.
int32_t ExportPicture::Code() const {
  switch (fault) {
    case PictureFault::kNone:
      return scalelink::kResultOk;
    case PictureFault::kMissing:
      return scalelink::kResultBmpNotFound;
    default:
      return scalelink::kResultPictureError;
  }
}

std::vector<ExportPicture> PrepareExportPictures(const std::vector<std::string>& names,
                                                 const std::filesystem::path& folder, bool fit,
                                                 const platform::ReadRules& rules) {
  std::vector<ExportPicture> pictures;
  // One entry per name, in the order given; a name listed twice is read and converted twice.
  for (const auto& name : names) pictures.push_back(PrepareExportPicture(name, folder, fit, rules));
  return pictures;
}

std::optional<std::vector<uint8_t>> DrawButtonNumber(const std::vector<uint8_t>& bmp,
                                                     std::string_view text, int points,
                                                     std::string& error) {
  auto picture = platform::ReadBmp(bmp, error);
  if (!picture) return std::nullopt;
  constexpr platform::Rgb kInk{3, 3, 3};
  constexpr platform::Rgb kPaper{255, 255, 255};
  // The text starts at the left edge, 25 pixels above the bottom; a failed read or draw returns
  // nothing, with the reason in error.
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
  // Refuses empty, "." and "..", any slash or backslash, and control bytes below 0x20; "a..b.jpg"
  // passes, "..\a.bmp" does not.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Bytes outside A..Z, such as Cyrillic letters in Windows-1251, are left as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace media
