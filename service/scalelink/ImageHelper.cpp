/*
 * Turns numbered BMP files into image records and uploads them to the scale. PictureNumberOf takes
 * the number from the file name, ImageRecordOf checks the BMP headers and wraps the pixel bytes
 * behind a seven-byte header, and TImageHelper reads each named file from the export folder and
 * collects the records. All records then go in one UploadObject call to kFileImage. Refused files
 * are logged and remembered in refused_, so the upload still runs but reports the picture error
 * code.
 */
#include "service/scalelink/ImageHelper.h"

#include <algorithm>

#include "common/Cp1251.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoPaletteSize = 8;  // two colours of 4 bytes
constexpr size_t kCorePaletteSize = 6;  // two colours of 3 bytes
constexpr size_t kImageHeaderSize = 7;  // number, length, 08
constexpr uint8_t kImageRecordKind = 0x08;
constexpr int kLastPictureNumber = 9999;

// Least significant byte first: bytes 28 00 00 00 give 40.
uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// Packs two decimal digits into one byte: 42 becomes 0x42; the value is expected to be 0-99.
uint8_t Bcd(int value) {
  return static_cast<uint8_t>(value / 10 << 4 | value % 10);
}

}  // namespace

// "img12.bmp" gives 12 and "img0012" gives 12; "img", "img0", "Img5" and "img10000" give nothing,
// the last because the running value passes 9999.
std::optional<int> PictureNumberOf(std::string_view name) {
  constexpr std::string_view kPrefix = "img";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  int number = 0;
  size_t digits = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > kLastPictureNumber) return std::nullopt;
    ++digits;
  }
  if (digits == 0 || number == 0) return std::nullopt;
  return number;
}

// A 1-bit count at offset 14 and compression 0 at offset 16 of the info header mean a 40-byte
// header with an 8-byte palette; otherwise a 12-byte core header with a 6-byte palette. Pixels are
// taken to start right after the palette. A core-header file shorter than 54 bytes still ends as
// kShortHeader.
ImageRecordResult ImageRecordOf(int number, std::span<const uint8_t> bmp) {
  using Outcome = ImageRecordResult::Outcome;
  ImageRecordResult result;
  const size_t info = kFileHeaderSize;
  if (bmp.size() < kFileHeaderSize + kInfoHeaderSize) {
    result.outcome = Outcome::kShortHeader;
    return result;
  }
  size_t pixels = 0;
  if (LittleEndian(bmp, info + 14, 2) == 1 && LittleEndian(bmp, info + 16, 4) == 0) {
    pixels = info + kInfoHeaderSize + kInfoPaletteSize;
  } else if (LittleEndian(bmp, info, 4) == kCoreHeaderSize) {
    pixels = info + kCoreHeaderSize + kCorePaletteSize;
  } else {
    result.reason = "not a 1-bit uncompressed BMP";
    return result;
  }
  if (bmp.size() <= pixels) {
    result.reason = "no pixel data";
    return result;
  }
  // Example: a 1000-byte file with a 40-byte header has pixels from byte 62, giving 938 pixel
  // bytes and a record length of 945.
  const size_t length = kImageHeaderSize + (bmp.size() - pixels);
  // Cutting the pixels would leave part of the picture blank on the scale.
  if (length > kMaxMediaRecordSize) {
    result.reason = std::to_string(bmp.size() - pixels) +
                    " pixel bytes, more than one record takes (" +
                    std::to_string(kMaxMediaRecordSize - kImageHeaderSize) + ")";
    return result;
  }
  result.outcome = Outcome::kRecord;
  DataRecord& record = result.record;
  record.assign(length, 0);
  // Picture 1234 gives bytes 0x12 and 0x34; bytes 2 and 3 stay zero and the length follows high
  // byte first.
  record[0] = Bcd(number / 100);
  record[1] = Bcd(number % 100);
  record[4] = static_cast<uint8_t>(length >> 8);
  record[5] = static_cast<uint8_t>(length & 0xFF);
  record[6] = kImageRecordKind;
  std::copy(bmp.begin() + static_cast<ptrdiff_t>(pixels), bmp.end(),
            record.begin() + kImageHeaderSize);
  return result;
}

TImageHelper::TImageHelper(ScaleConnection& link, std::filesystem::path exportDir,
                           platform::ReadRules rules)
    : link_(link), exportDir_(std::move(exportDir)), rules_(rules) {}

// A bad name ends the upload before any send; after a successful send, refused_ decides between
// the picture error and kResultOk.
StepResult TImageHelper::UploadImages(const std::vector<std::string>& imageFiles) {
  if (StepResult prepared = PrepareImageRecords(imageFiles); !prepared) return prepared;
  StepResult sent = UploadObject(link_, kFileImage, records_,
                                 {"TImageHelper.UploadObject", "TImageHelper.UploadObject(2)",
                                  "TImageHelper.UploadObject(3)"});
  if (!sent) return sent;
  return StepResult::Of(refused_ ? runtime::kResultPictureError : runtime::kResultOk);
}

// records_ and refused_ are reset on each call. Unreadable and refused files set refused_ and are
// skipped; files with a short header are skipped without it.
StepResult TImageHelper::PrepareImageRecords(const std::vector<std::string>& imageFiles) {
  records_.clear();
  refused_ = false;
  for (const auto& name : imageFiles) {
    auto number = PictureNumberOf(name);
    if (!number) {
      link_.Log(" picture " + common::Cp1251ToUtf8(name) + " carries no picture number 1-9999",
                runtime::kLogError);
      return StepResult::Failed(runtime::kResultPictureNumber);
    }
    auto file = platform::ReadRegularFile(exportDir_ / name, rules_);
    if (file.status != platform::ReadStatus::kRead) {
      Refuse(name, file.error.empty() ? "cannot be read" : file.error);
      continue;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.bytes.data());
    ImageRecordResult image = ImageRecordOf(*number, {bytes, file.bytes.size()});
    switch (image.outcome) {
      case ImageRecordResult::Outcome::kRecord:
        records_.push_back(std::move(image.record));
        break;
      case ImageRecordResult::Outcome::kShortHeader:
        break;
      case ImageRecordResult::Outcome::kRefused:
        Refuse(name, image.reason);
        break;
    }
  }
  return StepResult::Done();
}

void TImageHelper::Refuse(const std::string& name, const std::string& reason) {
  link_.Log(" picture " + common::Cp1251ToUtf8(name) + " is not sent: " + reason,
            runtime::kLogError);
  refused_ = true;
}

}  // namespace scalelink
