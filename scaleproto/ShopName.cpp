/*
 * Builds the hex text of the shop-name record from up to eight lines, converting each line's code
 * page as the style says.
 */
#include "scaleproto/ShopName.h"

#include "common/CodePages.h"
#include "scaleproto/HexRecord.h"

namespace scalelink {

std::string ShopNameRecord(const ShopNameLines& source, const ShopNameStyle& style) {
  ShopNameLines lines = source;
  if (lines[0].empty()) lines[0].assign(1, ' ');
  // The length counts the 8 header bytes plus, for each non-empty line, its text and three more
  // bytes (font, length and terminator). For example, one 5-character line gives 8+5+3=16.
  int length = 8;
  for (const std::string& line : lines) {
    if (!line.empty()) length += static_cast<int>(line.size()) + 3;
  }
  HexRecordText record;
  record.Decimal(1, 8);
  record.Hex(length, 4);
  record.Hex(0x11, 4);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    std::string text = style.iso8859Texts ? common::ConvertCyrillic(lines[k], common::kWin1251ToIso)
                                          : common::AnsiToOem(lines[k]);
    bool last = k + 1 == lines.size() || lines[k + 1].empty();
    text += last ? '\x0C' : '\x0D';
    record.Hex(static_cast<uint8_t>(style.fonts[k] + (style.aligned ? 0x40 : 0)), 2);
    // The length written here is that of the unconverted line, without its terminator.
    record.Hex(static_cast<int64_t>(lines[k].size()), 2);
    record.Text(text);
  }
  return record.Str();
}

}  // namespace scalelink
