/*
 * Recodes each label text record of a line through the hex record parser, replacing field 3 with
 * the upper-case hex of its bytes converted from cp866.
 */
#include "scaleproto/LabelTexts.h"

#include "common/CodePages.h"
#include "scaleproto/HexRecord.h"

namespace scalelink {

std::optional<std::string> RecodeLabelTextLine(std::string_view line, common::EmptyData empty) {
  auto recode = [](common::TRecord38& record) {
    common::HexField& data = record.fields[3];
    const std::string_view bytes(reinterpret_cast<const char*>(data.bytes.data()),
                                 data.bytes.size());
    data.text = StrToHex(common::ConvertCyrillic(bytes, common::kCp866ToIso));
  };
  std::string recoded = common::ParseHexRecords(line, recode, empty);
  // Any change of length refuses the whole line.
  if (recoded.size() != line.size()) return std::nullopt;
  return recoded;
}

}  // namespace scalelink
