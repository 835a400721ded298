#include "scaleproto/PicturePathRecord.h"

#include "scaleproto/HexRecord.h"

namespace scalelink {
namespace {

// Record number, length and a zero byte stand before the path.
constexpr size_t kPicturePathHeader = 7;

}  // namespace

std::optional<std::string> PicturePathRecord(int32_t recordNumber, std::string_view fileName,
                                             int conversion) {
  const std::string path =
      common::ConvertCyrillic(std::string(kPicturePathFolder) + std::string(fileName), conversion);
  HexRecordText hex;
  hex.Decimal(recordNumber, 8);
  hex.Hex(static_cast<int64_t>(kPicturePathHeader + path.size()), 4);
  hex.Hex(0, 2);
  hex.Text(path);
  if (!hex.Fits()) return std::nullopt;
  return hex.Str();
}

}  // namespace scalelink
