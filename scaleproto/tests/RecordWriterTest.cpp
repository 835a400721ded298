/*
 * Checks that RecordWriter, which writes record fields straight into bytes, yields the same bytes
 * and fit flag as building a HexRecordText and converting it with HexToBytes. Each Field holds
 * both ways of writing one field. ThroughHexText and Written run a field list down each path, and
 * every case is checked against both. One writer is reused across cases, so Clear has to wipe it,
 * and FitTo cuts or zero-pads a record to a given length.
 */
#include "scaleproto/RecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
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
  // Adds the field to hex text.
  std::function<void(HexRecordText&)> asText;
  // Adds the same field through the writer.
  std::function<void(RecordWriter&)> asBytes;
};

// A Decimal field of n digits maps to n BCD digits on the writer.
Field Decimal(int64_t value, int digits) {
  return {[=](HexRecordText& t) { t.Decimal(value, digits); },
          [=](RecordWriter& w) { w.Bcd(value, digits); }};
}
// Hex digits map to bytes at two digits per byte, so 4 hex digits become Binary over 2 bytes.
Field HexNumber(int64_t value, int digits) {
  return {[=](HexRecordText& t) { t.Hex(value, digits); },
          [=](RecordWriter& w) { w.Binary(value, digits / 2); }};
}
Field Text(const std::string& bytes) {
  return {[=](HexRecordText& t) { t.Text(bytes); }, [=](RecordWriter& w) { w.Text(bytes); }};
}
Field Digits(const std::string& digits) {
  return {[=](HexRecordText& t) { t.Digits(digits); }, [=](RecordWriter& w) { w.Digits(digits); }};
}

// The bytes a hex text record gave once turned into a packet, and whether it fitted.
std::pair<Bytes, bool> ThroughHexText(const std::vector<Field>& fields) {
  HexRecordText text;
  for (const auto& field : fields) field.asText(text);
  // Two characters make one byte. An odd final digit falls away in the integer division, which
  // matches the writer dropping a last unpaired digit.
  Bytes bytes(text.Str().size() / 2);
  HexToBytes(text.Str(), bytes);
  return {bytes, text.Fits()};
}

std::pair<Bytes, bool> Written(RecordWriter& out, const std::vector<Field>& fields) {
  // Clear lets the shared writer start empty. The final check of FitToCutsOrCompletesWithZeroBytes
  // depends on it.
  out.Clear();
  for (const auto& field : fields) field.asBytes(out);
  return {Bytes(out.Bytes().begin(), out.Bytes().end()), out.Fits()};
}

TEST(RecordWriterTest, WritesTheBytesThatTheHexTextGave) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    const char* bytes;
    bool fits;
  };
  // Overflow keeps the low digits. 12000 in 4 BCD digits gives 20 00, and 0x1ABCD in 4 hex digits
  // gives AB CD. A negative number writes zeros. In Digits, 'Z' counts as 0, so "2a1Z0F" gives 2A
  // 10 0F. An odd count packs by nibble: "123", AB, "4", 56 give nibbles 1 2 3 A B 4 5 6, which is
  // 12 3A B4 56. Likewise "1", C8 01, "5" give 1C 80 15.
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
    // Both paths must give the expected bytes and flag, so the writer can stand in for the hex
    // text.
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
  // This follows a record padded to 3 bytes, yet only AB remains. Neither the old bytes nor their
  // padding carry over.
  EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().end()), Hex("AB"));
}

}  // namespace
}  // namespace scalelink
