/*
 * Turns one framed packet into a readable transcript line. DescribePacket picks the command by its
 * first byte and sends a write to DescribeWrite. DescribeWrite handles the date and time record,
 * prints the BCD record number and the length, and decodes a few files further, the PLU file 25
 * through PluDescriber. PluDescriber walks the record with a Cursor and reads each optional field
 * only when its status bit is set, in the order the record lays them out. Running out of bytes
 * ends the walk with a note instead of a read past the packet, and texts pass through TextOf into
 * UTF-8.
 */
#include "tools/scalesim/Transcript.h"

#include <cstdio>
#include <string_view>

#include "common/Cp1251.h"
#include "tools/scalesim/PacketFramer.h"

namespace scalesim {
namespace {

// Gives upper-case hex with a space between bytes: F1 25 gives "F1 25". pair holds the space, two
// digits and the terminator.
std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  char pair[4];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%s%02X", text.empty() ? "" : " ", b);
    text += pair;
  }
  return text;
}

// Packed BCD as its digits, e.g. 00 00 01 23 -> "00000123".
std::string BcdDigits(std::span<const uint8_t> bytes) {
  std::string digits;
  for (uint8_t b : bytes) {
    digits += static_cast<char>('0' + (b >> 4));
    digits += static_cast<char>('0' + (b & 0x0F));
  }
  return digits;
}

long BcdValue(std::span<const uint8_t> bytes) {
  long value = 0;
  // Each byte adds two decimal digits, so 00 00 01 23 gives 123; four bytes reach at most
  // 99999999.
  for (uint8_t b : bytes) value = value * 100 + (b >> 4) * 10 + (b & 0x0F);
  return value;
}

std::string TextOf(std::span<const uint8_t> bytes, TextCodePage codePage) {
  std::string utf8;
  for (uint8_t b : bytes) {
    char32_t c = b;
    if (b >= 0x80) {
      switch (codePage) {
        case TextCodePage::kCp1251:
          c = common::Cp1251ToUnicode(b);
          break;
        case TextCodePage::kCp866:
          // In cp866, 80 gives U+0410 and E0 gives U+0440; bytes B0 to DF and F2 to FF have no
          // letter here and become U+FFFD.
          if (b <= 0xAF)
            c = 0x0410 + (b - 0x80);  // А..Я, а..п
          else if (b >= 0xE0 && b <= 0xEF)
            c = 0x0440 + (b - 0xE0);  // р..я
          else if (b == 0xF0)
            c = 0x0401;  // Ё
          else if (b == 0xF1)
            c = 0x0451;  // ё
          else
            c = 0xFFFD;
          break;
        case TextCodePage::kIso8859_5:
          c = b >= 0xA1 ? 0x0401 + (b - 0xA1) : 0xFFFD;  // Ё.., А..я from B0
          break;
      }
    }
    // Control characters come out as "\x0D" and the like, so a text's line breaks stay inside one
    // transcript line.
    if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      utf8 += escape;
      continue;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

// Reads the fields of a record one after another; running past the end marks
// the record as short instead of reading beyond it.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  std::span<const uint8_t> Take(size_t count) {
    if (count > data_.size() - position_) {
      shortRecord_ = true;
      // After this jump to the end, every later Take of one or more bytes fails too and returns an
      // empty span, and Byte and Peek give -1.
      position_ = data_.size();
      return {};
    }
    auto bytes = data_.subspan(position_, count);
    position_ += count;
    return bytes;
  }
  int Byte() {
    auto b = Take(1);
    return b.empty() ? -1 : b[0];
  }
  int Peek(size_t offset) const {
    return position_ + offset < data_.size() ? data_[position_ + offset] : -1;
  }
  size_t Left() const { return data_.size() - position_; }
  bool Short() const { return shortRecord_; }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
  bool shortRecord_ = false;
};

bool Bit(uint8_t byte, int bit) {
  return (byte >> bit) & 1;
}

class PluDescriber {
 public:
  PluDescriber(std::span<const uint8_t> data, TextCodePage codePage)
      : in_(data), codePage_(codePage) {}

  std::string Describe() {
    // Status bytes 3 to 5 choose which fields follow; a record without all five status bytes is
    // not read further.
    auto status = in_.Take(5);
    if (status.size() < 5) return "\n    (record ends early)";
    Field("status", HexBytes(status));
    uint8_t s3 = status[2], s4 = status[3], s5 = status[4];
    // The price is four BCD bytes of hundredths: 00 00 12 34 reads as 12.34.
    Price("price", in_.Take(4));
    if (Bit(s3, 0)) Field("label format", std::to_string(in_.Byte()));
    int format = in_.Byte();
    // A format byte, then 14 barcode digits from seven BCD bytes.
    Field("barcode", std::to_string(format) + " " + BcdDigits(in_.Take(7)));
    if (Bit(s3, 4)) Number("group", 2);
    if (Bit(s5, 0)) Number("shelf life", 2);
    if (Bit(s5, 1)) Number("shelf life 2", 2);
    if (Bit(s5, 2)) Number("used by", 2);
    if (Bit(s5, 3)) Number("date 4", 2);
    if (Bit(s5, 4)) Number("date 5", 2);
    if (Bit(s3, 6)) Number("tare", 2);
    if (Bit(s3, 7)) Number("net value", 2);
    if (Bit(s4, 0)) Number("byte 96", 1);
    if (Bit(s4, 1)) Number("byte 98", 1);
    if (Bit(s4, 2)) Number("byte 100", 1);
    if (Bit(s5, 5)) in_.Take(1);
    if (Bit(s5, 6)) Field("pictures", BcdDigits(in_.Take(10)));
    bool price2 = Bit(s4, 3);
    if (price2) Price2Block();
    if (!price2 && Bit(s5, 7)) {
      // A packing date without a second price puts its block before the Extra block.
      if (in_.Peek(11) == 0x14 || in_.Peek(11) == 0x04)
        Field("packing block", HexBytes(in_.Take(12)));
      auto extra = in_.Take(12);
      Field("extra", HexBytes(extra));
      if (extra.size() == 12 && Bit(extra[5], 4)) Number("glaze percent x100", 2);
    }
    // Name, ingredient and message are read in this order, which is not the order of their bits 5,
    // 7 and 6.
    if (Bit(s4, 5)) Lines("name");
    if (Bit(s4, 7)) Lines("ingredient");
    if (Bit(s4, 6)) Lines("message");
    // When more than one byte is left, the first is skipped and the rest is shown as the tail; a
    // single leftover byte is not shown.
    if (in_.Left() > 1) {
      in_.Take(1);
      Field("tail", HexBytes(in_.Take(in_.Left())));
    }
    if (in_.Short()) text_ += "\n    (record ends early)";
    return text_;
  }

 private:
  void Field(std::string_view name, const std::string& value) {
    text_ += "\n    ";
    text_ += name;
    text_ += ": ";
    text_ += value;
  }
  void Number(std::string_view name, size_t bytes) {
    Field(name, std::to_string(BcdValue(in_.Take(bytes))));
  }
  void Price(std::string_view name, std::span<const uint8_t> bcd) {
    long cents = BcdValue(bcd);
    char value[32];
    std::snprintf(value, sizeof value, "%ld.%02ld", cents / 100, cents % 100);
    Field(name, value);
  }
  void Price2Block() {
    // SM-80/300/500/5000: 16 zero bytes; the other models: constants, marker and glaze.
    bool zeroBlock = in_.Peek(1) == 0;
    // Peek(1) gives -1 past the end, which picks the 31-byte form and marks the record short when
    // the bytes run out.
    Field("price 2 block", HexBytes(in_.Take(zeroBlock ? 16 : 31)));
    Price("price 2", in_.Take(4));
    in_.Take(10);
  }
  // Lines of font, length, text and terminator; 0D says another line follows.
  void Lines(std::string_view name) {
    // Reads at most 100 lines, each needing a font byte and a length byte: 01 03 41 42 43 0D 01 01
    // 44 0C gives two lines, "ABC" and "D".
    for (int line = 1; line <= 100 && in_.Left() >= 2; ++line) {
      int font = in_.Byte();
      int length = in_.Byte();
      std::string value = "font " + std::to_string(font) + " \"" +
                          TextOf(in_.Take(static_cast<size_t>(length)), codePage_) + "\"";
      Field(std::string(name) + " " + std::to_string(line), value);
      int terminator = in_.Peek(0);
      // A terminator other than 0D or 0C is left in place for the next block.
      if (terminator == 0x0D || terminator == 0x0C) in_.Take(1);
      if (terminator != 0x0D) break;
    }
  }

  Cursor in_;
  TextCodePage codePage_;
  std::string text_;
};

std::string DescribeWrite(std::span<const uint8_t> packet, TextCodePage codePage) {
  uint8_t file = packet[1];
  std::string text = "write file " + HexBytes(packet.subspan(1, 1));
  // A time record shorter than 14 bytes, which the framer never yields, is described as an
  // ordinary write.
  if (PacketFramer::IsTimeRecord(packet) && packet.size() >= 14) {
    // F1 4E 00 00 00 FF 00 [00 0E 00] day month year 00 00 hour minute
    auto date = packet.subspan(packet.size() == 16 ? 9 : 7);
    // The 16-byte long form has three more bytes before the day, and both forms leave seven bytes
    // from date on: day, month and year at 0 to 2, hour and minute at 5 and 6. BCD bytes printed
    // as hex show their digits as sent.
    char when[64];
    std::snprintf(when, sizeof when, " date and time %02X.%02X.%02X %02X:%02X", date[0], date[1],
                  date[2], date[5], date[6]);
    return text + when;
  }
  text += " record " + std::to_string(BcdValue(packet.subspan(2, 4)));
  // The length counts the bytes after the command and file bytes.
  text += " length " + std::to_string(packet.size() - 2);
  auto data = packet.subspan(8);
  switch (file) {
    case 0x25:
      return text + PluDescriber(data, codePage).Describe();
    case 0x3A:
      // Thanks text: 00 00, 03 15, 21 dots, 0D 03, length, text...
      if (data.size() > 27) {
        // The text length is byte 27, and the text is clipped to the bytes actually present.
        size_t length = data[27];
        return text + "\n    text: \"" +
               TextOf(data.subspan(28, std::min(length, data.size() - 28)), codePage) + "\"";
      }
      // Each later case checks its own file, so a file whose check fails ends in the hex dump of
      // default.
      [[fallthrough]];
    case 0x41:
      // A group or key: its number, 20 for one that opens a group, 01, a name of 32 bytes.
      if (file == 0x41 && data.size() >= 38) {
        auto name = data.subspan(6, 32);
        while (!name.empty() && name.back() == 0) name = name.first(name.size() - 1);
        return text + (data[4] == 0x20 ? "\n    opens group " : "\n    PLU ") +
               std::to_string(BcdValue(data.first(4))) + " \"" + TextOf(name, codePage) + "\"";
      }
      [[fallthrough]];
    case 0x37:
      // A picture of its own: 08, then the pixel bytes of a 1-bit BMP.
      if (file == 0x37 && !data.empty() && data[0] == 0x08) {
        return text + "\n    image: " + std::to_string(data.size() - 1) + " pixel bytes";
      }
      // A key's picture: a zero byte, then its path on the scale.
      if (file == 0x37 && !data.empty()) {
        return text + "\n    picture: \"" + TextOf(data.subspan(1), codePage) + "\"";
      }
      [[fallthrough]];
    default:
      return text + "\n    data: " + HexBytes(data);
  }
}

}  // namespace

std::string DescribePacket(std::span<const uint8_t> packet, TextCodePage codePage) {
  if (packet.empty()) return "no bytes";
  if (packet.size() == 1) return "stray byte " + HexBytes(packet);
  switch (packet[0]) {
    case 0xF1:
      // A write under 8 bytes or a delete under 6 falls through to the plain hex dump.
      if (packet.size() < 8) break;
      return DescribeWrite(packet, codePage);
    case 0xF2:
      return "clear file " + HexBytes(packet.subspan(1, 1));
    case 0xF7:
      return "search query " + HexBytes(packet);
    case 0xF3:
      if (packet.size() < 6) break;
      // For a framed six-byte delete, this reads the four record-number bytes.
      return "delete from file " + HexBytes(packet.subspan(1, 1)) + " record " +
             std::to_string(BcdValue(packet.subspan(2)));
    default:
      break;
  }
  return "bytes " + HexBytes(packet);
}

}  // namespace scalesim
