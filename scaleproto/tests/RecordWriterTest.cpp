#include "scaleproto/RecordWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scaleproto/HexRecord.h"
#include "tools/testsupport/LinkTestSupport.h"

namespace scalelink {
namespace {

using testing::Hex;
using Bytes = std::vector<uint8_t>;

// One field of a record, as the hex text writes it and as the writer writes it.
struct Field {
  enum Kind { kDecimal, kHex, kText, kDigits } kind;
  int64_t value = 0;
  int digits = 0;
  std::string text;
};

Field Decimal(int64_t value, int digits) {
  return {Field::kDecimal, value, digits, {}};
}
Field HexNumber(int64_t value, int digits) {
  return {Field::kHex, value, digits, {}};
}
Field Text(std::string bytes) {
  return {Field::kText, 0, 0, std::move(bytes)};
}
Field Digits(std::string digits) {
  return {Field::kDigits, 0, 0, std::move(digits)};
}

// The bytes a hex text record gave once turned into a packet, and whether it fitted.
std::pair<Bytes, bool> ThroughHexText(const std::vector<Field>& fields) {
  HexRecordText text;
  for (const auto& f : fields) {
    switch (f.kind) {
      case Field::kDecimal: text.Decimal(f.value, f.digits); break;
      case Field::kHex: text.Hex(f.value, f.digits); break;
      case Field::kText: text.Text(f.text); break;
      case Field::kDigits: text.Digits(f.text); break;
    }
  }
  Bytes bytes(text.Str().size() / 2);
  HexToBytes(text.Str(), bytes);
  return {bytes, text.Fits()};
}

std::pair<Bytes, bool> Written(RecordWriter& out, const std::vector<Field>& fields) {
  out.Clear();
  for (const auto& f : fields) {
    switch (f.kind) {
      case Field::kDecimal: out.Bcd(f.value, f.digits); break;
      case Field::kHex: out.Binary(f.value, f.digits / 2); break;
      case Field::kText: out.Text(f.text); break;
      case Field::kDigits: out.Digits(f.text); break;
    }
  }
  return {Bytes(out.Bytes().begin(), out.Bytes().end()), out.Fits()};
}

TEST(RecordWriterTest, WritesTheBytesThatTheHexTextGave) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    const char* bytes;
    bool fits;
  };
  const Case cases[] = {
      {"record header",
       {Decimal(123, 8), HexNumber(71, 4), HexNumber(0x8D, 2)},
       "00 00 01 23 00 47 8D",
       true},
      {"widest numbers", {Decimal(99999999, 8), HexNumber(0xFFFF, 4)}, "99 99 99 99 FF FF", true},
      {"too many decimal digits keep the width",
       {Decimal(12000, 4), HexNumber(0xAB, 2)},
       "20 00 AB",
       false},
      {"a negative number is zeros", {Decimal(-5, 4), HexNumber(0xAB, 2)}, "00 00 AB", false},
      {"too many hex digits", {HexNumber(0x100, 2), HexNumber(0x1ABCD, 4)}, "00 AB CD", false},
      {"texts as they stand",
       {HexNumber(3, 2), Text(std::string("\x8F\x00\xFF", 3)), Text("")},
       "03 8F 00 FF",
       true},
      {"digits in either case, others count as 0", {Digits("2a1Z0F")}, "2A 10 0F", true},
      {"an odd count shifts what follows by half a byte",
       {Digits("123"), HexNumber(0xAB, 2), Digits("4"), Decimal(56, 2)},
       "12 3A B4 56",
       true},
      {"texts after an odd count",
       {Digits("1"), Text("\xC8\x01"), Digits("5"), Digits("")},
       "1C 80 15",
       true},
      {"a last digit without its partner is not sent", {Digits("12345")}, "12 34", true},
      {"nothing", {}, "", true},
  };
  RecordWriter out;  // one writer for all, as a load keeps it
  for (const auto& c : cases) {
    EXPECT_EQ(ThroughHexText(c.fields), std::pair(Hex(c.bytes), c.fits)) << c.what;
    EXPECT_EQ(Written(out, c.fields), std::pair(Hex(c.bytes), c.fits)) << c.what;
  }
}

TEST(RecordWriterTest, FitToCutsOrCompletesWithZeroBytes) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    size_t length;
    const char* bytes;
  };
  const Case cases[] = {
      {"longer than its length", {Digits("00000123000754AB")}, 7, "00 00 01 23 00 07 54"},
      {"shorter than its length", {Digits("00000001000A54")}, 10, "00 00 00 01 00 0A 54 00 00 00"},
      {"a half byte at the end is dropped first", {Digits("123")}, 3, "12 00 00"},
  };
  RecordWriter out;
  for (const auto& c : cases) {
    Written(out, c.fields);
    out.FitTo(c.length);
    EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().end()), Hex(c.bytes)) << c.what;
  }
  // A record written after a longer one holds nothing of it.
  Written(out, {Digits("AB")});
  EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().end()), Hex("AB"));
}

}  // namespace
}  // namespace scalelink
