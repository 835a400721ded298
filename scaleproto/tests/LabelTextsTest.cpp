/*
 * Tests RecodeLabelTextLine, which walks a line of hex label-text records and recodes each
 * record's text bytes. The result is either the whole recoded line or nullopt when any record
 * cannot be read. Each record is an 8-digit decimal number, a 4-hex-digit byte length, the field
 * 0000 and then the text. The test cases show the text going from cp866 to ISO 8859-5, and
 * EmptyData decides whether a record without text is allowed.
 */
#include "scaleproto/LabelTexts.h"

#include <gtest/gtest.h>

namespace scalelink {
namespace {

using common::EmptyData;

// Records of label texts: number, length, the field 0000, then the text bytes.
TEST(LabelTextsTest, TextsGoToIso8859AndEveryRecordKeepsItsPlace) {
  struct Case {
    const char* what;
    std::string line;
    // Says whether a record of length 0008 is accepted. Such a record holds only the number,
    // length and zero field, with no text byte.
    EmptyData empty;
    // The expected line, or nullopt when the line as a whole is refused.
    std::optional<std::string> recoded;
  };
  // The length counts the whole record. 000A is 10 bytes: 4 for the number, 2 for the length, 2
  // for the zero field and 2 text bytes. 0009 leaves one text byte. In "a length past the line"
  // the second record claims 0x0C = 12 bytes, but only 9 follow. 0000000A carries a hex digit in
  // the decimal number field. The trailing \r\n cannot form a record.
  const Case cases[] = {
      // П А, then Latin A and small а; hex digits come back in upper case.
      {"two records",
       "00000001000A00008F80"
       "00000002000A000041a0",
       EmptyData::kRejected,
       "00000001000A0000BFB0"
       "00000002000A000041D0"},
      {"С",
       "0000000100090000"
       "91",
       EmptyData::kAccepted,
       "0000000100090000"
       "C1"},
      {"a record without text, accepted",
       "0000000300080000"
       "0000000100090000"
       "91",
       EmptyData::kAccepted,
       "0000000300080000"
       "0000000100090000"
       "C1"},
      {"a record without text, rejected",
       "0000000300080000"
       "0000000100090000"
       "91",
       EmptyData::kRejected, std::nullopt},
      {"a length past the line",
       "0000000100090000"
       "91"
       "00000002000C0000"
       "91",
       EmptyData::kAccepted, std::nullopt},
      {"a number that is not decimal",
       "0000000A00090000"
       "91",
       EmptyData::kAccepted, std::nullopt},
      {"a line end left in the line",
       "0000000100090000"
       "91"
       "\r\n",
       EmptyData::kAccepted, std::nullopt},
  };
  // The comparison covers the whole returned line, so one bad record refuses the entire line
  // rather than being skipped.
  for (const auto& c : cases) {
    EXPECT_EQ(RecodeLabelTextLine(c.line, c.empty), c.recoded) << c.what;
  }
}

}  // namespace
}  // namespace scalelink
