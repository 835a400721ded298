/*
 * Tests the hex record parser on two sample records. It covers splitting one record into its
 * fields, walking a line of records with an action, where a walk stops, how non-hex digits are
 * read, how an action's change or exception shows in the returned text, and the hex pair decoder.
 */
#include "common/HexRecordParser.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace common {
namespace {

// Record 1, L = 21: field 3 "0000" and 13 data bytes.
const std::string kRecord =
    "000000010015"
    "0000"
    "030A91938C8C802C20509381"
    "0C";
// Record 2, L = 10: field 3 "0000" and 2 data bytes.
const std::string kSecond =
    "00000002000A"
    "0000"
    "4142";

// Collects field 0's text from each record the walk hands to the action, in the order given, and
// passes the rebuilt text back through text when it is asked for.
std::vector<std::string> Numbers(std::string_view line, EmptyData empty,
                                 std::string* text = nullptr) {
  std::vector<std::string> seen;
  std::string result = ParseHexRecords(
      line, [&](TRecord38& record) { seen.push_back(record.fields[0].text); }, empty);
  if (text) *text = result;
  return seen;
}

TEST(HexRecordParserTest, TheExampleRecordSplitsIntoItsFourFields) {
  size_t position = 0;
  auto record = ParseHexRecord(kRecord, position, EmptyData::kRejected);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->start, 0u);
  EXPECT_EQ(position, kRecord.size());
  // 0x15 = 21 is half the record's 42 characters: 16 for the header and the "0000" field, and 26
  // for the 13 data bytes; kSecond's 0x0A = 10 works the same way with 2 data bytes.
  EXPECT_EQ(record->length, 21u);
  EXPECT_EQ(record->fields[0].value, 1);
  EXPECT_EQ(record->fields[1].text, "0015");
  EXPECT_EQ(record->fields[2].text, "0000");
  EXPECT_EQ(record->fields[3].kind, HexFieldKind::kData);
  EXPECT_EQ(record->fields[3].bytes, (std::vector<uint8_t>{0x03, 0x0A, 0x91, 0x93, 0x8C, 0x8C, 0x80,
                                                           0x2C, 0x20, 0x50, 0x93, 0x81, 0x0C}));
  EXPECT_EQ(RecordText(*record), kRecord);
}

// The trailing CR LF reaches the action as no record and is absent from the result, which holds
// only the two records rebuilt.
TEST(HexRecordParserTest, RecordsBackToBackReachTheActionInOrderAndTheLineBreakIsNoRecord) {
  std::string text;
  EXPECT_EQ(Numbers(kRecord + kSecond + "\r\n", EmptyData::kRejected, &text),
            (std::vector<std::string>{"00000001", "00000002"}));
  EXPECT_EQ(text, kRecord + kSecond);
}

TEST(HexRecordParserTest, TheWalkEndsSilentlyAtTheFirstRecordThatDoesNotParse) {
  const std::string empty =
      "000000030008"
      "0000";  // L = 8: no data bytes
  struct Case {
    const char* name;
    std::string tail;
    EmptyData empty;
    size_t kept;  // records passed on, the first being kRecord
  };
  // Each tail follows a good kRecord. In the first case the length 0x30 asks for 96 characters
  // where only 20 remain. In the "not decimal" case the 'A' sits in the record number. The empty
  // record has L = 8, the header alone.
  const Case cases[] = {
      {"length past the end of the line",
       "000000020030"
       "0000"
       "4142",
       EmptyData::kRejected, 1},
      {"line cut inside the header", "0000000200", EmptyData::kRejected, 1},
      {"length 0",
       "000000020000"
       "0000"
       "4142",
       EmptyData::kRejected, 1},
      {"length shorter than the header",
       "000000020004"
       "0000"
       "4142",
       EmptyData::kRejected, 1},
      {"record number not decimal",
       "0000000A000A"
       "0000"
       "4142",
       EmptyData::kRejected, 1},
      {"no data, service", empty + kSecond, EmptyData::kRejected, 1},
      {"no data, configurator", empty + kSecond, EmptyData::kAccepted, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    auto seen = Numbers(kRecord + c.tail, c.empty, &text);
    // Only under kAccepted does the empty record reach the action, and the walk then goes on to
    // kSecond, giving 3 records instead of 1.
    EXPECT_EQ(seen.size(), c.kept);
    EXPECT_EQ(text.substr(0, kRecord.size()), kRecord);
    // The text keeps every record before the bad one and never grows past the input.
    EXPECT_LE(text.size(), kRecord.size() + c.tail.size());
  }
}

TEST(HexRecordParserTest, ANonHexDigitCountsAsZero) {
  size_t position = 0;
  // The 'G' reads as 0, so the pair "4G" becomes 0x40.
  auto record = ParseHexRecord(
      "000000010009"
      "0000"
      "4G",
      position, EmptyData::kRejected);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->fields[3].bytes, std::vector<uint8_t>{0x40});
  position = 0;
  // The 'X' in the length field also reads as 0, so L = 0x0000 and the record is refused.
  record = ParseHexRecord(
      "00000001000X"
      "0000"
      "41",
      position, EmptyData::kRejected);
  EXPECT_FALSE(record) << "L = 0x0000: nothing to parse";
}

TEST(HexRecordParserTest, AnActionKeepsTheHeaderOrLeavesItsErrorInTheText) {
  auto upper = ParseHexRecords(
      kSecond + kSecond, [](TRecord38& record) { record.fields[3].text = "6162"; },
      EmptyData::kRejected);
  EXPECT_EQ(upper,
            "00000002000A"
            "0000"
            "6162"
            "00000002000A"
            "0000"
            "6162");

  // The throw on the second call keeps the first record's text, appends "Error:" and the message,
  // and ends the walk, so the third record never appears.
  int calls = 0;
  auto failed = ParseHexRecords(
      kRecord + kSecond + kSecond,
      [&](TRecord38&) {
        if (++calls == 2) throw std::runtime_error("no letter");
      },
      EmptyData::kRejected);
  EXPECT_EQ(failed, kRecord + "Error:no letter");
}

TEST(HexRecordParserTest, HexToBytesTakesPairsOnly) {
  EXPECT_EQ(HexToBytes("0aFf"), (std::vector<uint8_t>{0x0A, 0xFF}));
  // "zz" is a whole pair of non-hex digits and gives one zero byte; an empty or odd-length text
  // gives no value at all.
  EXPECT_EQ(HexToBytes("zz"), std::vector<uint8_t>{0x00});
  EXPECT_FALSE(HexToBytes(""));
  EXPECT_FALSE(HexToBytes("ABC"));
}

}  // namespace
}  // namespace common
