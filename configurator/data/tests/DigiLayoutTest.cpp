/*
 * Checks one keyboard layout: the keys each layout type starts with, and the text form of its
 * keys, which is one fixed-width hex record per key. KeyRecord renders one key, and KeysToText
 * joins the records for keys 1 up to the type's key count. KeysFromText parses such text back,
 * setting the keys it names and sorting malformed input into incomplete or unreadable. The helpers
 * build records in the same form, so tests can cut or corrupt single fields.
 */
#include "configurator/data/DigiLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

// 32 text bytes as 64 hex digits, all zero for a key without text.
const std::string kNoText(64, '0');

std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// A record as a scale file holds it: number, length, code and kind in hex.
std::string Record(int number, uint32_t code, int kind, int length = kKeyRecordBytes) {
  char head[64];
  // The fields are 8 decimal digits of key number, 4 hex digits of length in bytes, 8 of code and
  // 2 of kind, 22 characters in all. Zeros fill up to twice the length, so a 44-byte record (hex
  // 2c) gives 88 characters and length 11 gives the bare 22.
  std::snprintf(head, sizeof head, "%08d%04x%08x%02x", number, length, code, kind);
  return std::string(head) + std::string(2 * static_cast<size_t>(length) - 22, '0');
}

TEST(DigiLayoutTest, ANewLayoutHoldsItsTypesInitialKeys) {
  const struct {
    int type;
    bool longBarcode4600;
    int keys;
    bool totalKeys;  // key keys-1 is function 16 and key keys is function 17
  } cases[] = {
      {0, false, 56, true},   {1, false, 56, true}, {2, false, 32, true}, {3, false, 120, false},
      {4, false, 120, false}, {0, true, 56, false}, {2, true, 32, false}, {4, true, 120, false},
  };
  // Types 0 and 1 have 56 keys, type 2 has 32, and types 3 and 4 have 120. Only the first three
  // types end in the two function keys, and the long-barcode mode leaves those keys out.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " 4600 " << c.longBarcode4600);
    TDigiLayout layout(static_cast<uint8_t>(c.type), c.longBarcode4600);
    EXPECT_EQ(layout.id, 0);
    EXPECT_EQ(layout.bindkey, 0);
    EXPECT_EQ(layout.name, "");
    ASSERT_EQ(layout.keys.Count(), c.keys);
    for (int n = 1; n <= c.keys; ++n) {
      const TDigiButton* key = layout.keys.FindKey(static_cast<uint8_t>(n));
      ASSERT_NE(key, nullptr) << n;
      if (c.totalKeys && n == c.keys - 1) {
        EXPECT_EQ(key->kind, kFunctionKey) << n;
        EXPECT_EQ(key->code, 16) << n;
      } else if (c.totalKeys && n == c.keys) {
        EXPECT_EQ(key->kind, kFunctionKey) << n;
        EXPECT_EQ(key->code, 17) << n;
      } else {
        EXPECT_EQ(key->kind, kPluKey) << n;
        EXPECT_EQ(key->code, 0) << n;
      }
    }
  }
}

TEST(DigiLayoutTest, InitKeysStartsAgainFromTheTypesKeys) {
  TDigiLayout layout(0, false);
  layout.keys.GetOrAddKey(3).code = 1234;
  // Key 57 lies outside a type 0 keyboard, but GetOrAddKey adds it anyway.
  layout.keys.GetOrAddKey(57).code = 5;
  layout.type = 2;
  // InitKeys drops every earlier key, even one inside the new count, and builds the 32 keys of
  // type 2.
  layout.InitKeys(false);
  EXPECT_EQ(layout.keys.Count(), 32);
  EXPECT_EQ(layout.keys.FindKey(3)->code, 0);
  EXPECT_EQ(layout.keys.FindKey(57), nullptr);
  EXPECT_EQ(layout.keys.FindKey(32)->code, 17);
}

TEST(DigiLayoutTest, TheLongBarcodeModeIsLongBarcodesInThe4600Format) {
  const struct {
    bool longBarcode;
    int importFileFormat;
    bool expected;
  } cases[] = {{true, 3, true}, {true, 2, false}, {false, 3, false}, {true, 0, false}};
  for (const auto& c : cases) {
    CommonSettings settings;
    settings.longBarcode = c.longBarcode;
    settings.importFileFormat = c.importFileFormat;
    EXPECT_EQ(LongBarcode4600(settings), c.expected) << c.longBarcode << c.importFileFormat;
  }
}

TEST(DigiLayoutTest, KeyRecords) {
  const struct {
    TDigiButton key;
    std::string record;
  } cases[] = {
      {{.number = 3, .code = 1234, .kind = kPluKey, .text = ""},
       "00000003002c000004d20000" + kNoText},
      {{.number = 56, .code = 17, .kind = kFunctionKey, .text = ""},
       "00000056002c000000110100" + kNoText},
      {{.number = 255, .code = 999999, .kind = 0, .text = ""},
       "00000255002c000f423f0000" + kNoText},
      {{.number = 1, .code = -1, .kind = 0, .text = ""}, "00000001002cffffffff0000" + kNoText},
      {{.number = 1, .code = 0, .kind = 0, .text = "AB"},
       "00000001002c000000000000"
       "4142" +
           std::string(60, '0')},
      {{.number = 1, .code = 0, .kind = 0, .text = testsupport::W("Яё")},
       "00000001002c000000000000"
       "dfb8" +
           std::string(60, '0')},
      {{.number = 1, .code = 0, .kind = 0, .text = std::string(32, 'a') + "cut"},
       "00000001002c000000000000" + Repeated("61", 32)},
  };
  // The fields are number, "002c", the code as 8 hex digits in two's complement (-1 is ffffffff),
  // kind then "00", then up to 32 text bytes as hex, zero-filled; text beyond 32 bytes is cut.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(c.key.KeyRecord().size(), 88u);
    EXPECT_EQ(c.key.KeyRecord(), c.record);
  }
}

TEST(DigiLayoutTest, KeysToTextWritesTheTypesKeysInNumberOrder) {
  TDigiLayout layout(2, false);
  layout.keys.GetOrAddKey(3).code = 1234;
  layout.keys.GetOrAddKey(40).code = 7;  // above the type's count: not written
  std::string text = layout.KeysToText();
  // 32 keys of 88 characters each make 2816 characters.
  ASSERT_EQ(text.size(), 32u * 88u);
  for (int n = 1; n <= 32; ++n) {
    // Only the 8-digit number of each record is compared, which is enough to show the order.
    EXPECT_EQ(text.substr(static_cast<size_t>(n - 1) * 88, 8), Record(n, 0, 0).substr(0, 8));
  }
  EXPECT_EQ(text.substr(2 * 88, 88), "00000003002c000004d20000" + kNoText);
  EXPECT_EQ(text.substr(31 * 88, 88), "00000032002c000000110100" + kNoText);

  // A type changed without new keys: the missing keys are written unassigned.
  layout.type = 0;
  text = layout.KeysToText();
  ASSERT_EQ(text.size(), 56u * 88u);
  // Key 40, set earlier but outside type 2, now lies within 56 keys and is written. Keys 33 to 56,
  // never added, come out with code and kind 0.
  EXPECT_EQ(text.substr(39 * 88, 88), "00000040002c000000070000" + kNoText);
  EXPECT_EQ(text.substr(55 * 88, 88), "00000056002c000000000000" + kNoText);
}

TEST(DigiLayoutTest, KeysFromTextReadsTheRecords) {
  const struct {
    const char* what;
    std::string text;
    KeyTextReading reading;
  } cases[] = {
      {"empty", "", KeyTextReading::kIncomplete},
      {"one record", Record(3, 1234, 0), KeyTextReading::kRead},
      {"upper-case hex", "00000003002C000004D20000" + kNoText, KeyTextReading::kRead},
      {"the shortest record", Record(3, 1234, 0, 11), KeyTextReading::kRead},
      {"a last record cut after its kind", Record(3, 1234, 0).substr(0, 30), KeyTextReading::kRead},
      {"11 characters", Record(3, 1234, 0).substr(0, 11), KeyTextReading::kIncomplete},
      {"11 characters after a record", Record(4, 1, 0) + Record(3, 1234, 0).substr(0, 11),
       KeyTextReading::kIncomplete},
      {"a last record cut inside its code", Record(3, 1234, 0).substr(0, 16),
       KeyTextReading::kIncomplete},
      {"length 0", "000000030000000004d20000" + kNoText, KeyTextReading::kIncomplete},
      {"length 10", Record(3, 1234, 0).replace(8, 4, "000a"), KeyTextReading::kIncomplete},
      {"length not hex", Record(3, 1234, 0).replace(8, 4, "00zz"),
       KeyTextReading::kUnreadableNumber},
      {"code not hex", Record(3, 1234, 0).replace(12, 8, "0000x4d2"),
       KeyTextReading::kUnreadableNumber},
      {"kind not hex", Record(3, 1234, 0).replace(20, 2, "g0"), KeyTextReading::kUnreadableNumber},
      {"number not decimal", Record(3, 1234, 0).replace(0, 8, "0000000a"),
       KeyTextReading::kUnreadableNumber},
      {"number with a sign", Record(3, 1234, 0).replace(0, 8, "+0000003"),
       KeyTextReading::kUnreadableNumber},
      {"number with a blank", Record(3, 1234, 0).replace(0, 8, " 0000003"),
       KeyTextReading::kUnreadableNumber},
      {"key 0", Record(0, 1234, 0), KeyTextReading::kUnreadableNumber},
      {"key 256", Record(256, 1234, 0), KeyTextReading::kUnreadableNumber},
      {"a bad record after a good one", Record(4, 1, 0) + Record(0, 1234, 0),
       KeyTextReading::kUnreadableNumber},
  };
  // A last record may be cut once its kind is read (30 characters suffice), but a shorter cut, a
  // length below 11 or empty text is incomplete. A field that is not hex, a number that is not 8
  // plain decimal digits, or a key outside 1 to 255 is unreadable, even after a good record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDigiLayout layout(0, false);
    EXPECT_EQ(layout.KeysFromText(c.text), c.reading);
    if (c.reading == KeyTextReading::kRead) {
      EXPECT_EQ(layout.keys.FindKey(3)->code, 1234);
      EXPECT_EQ(layout.keys.FindKey(3)->kind, kPluKey);
      // Keys the text does not name keep the type's initial keys, so the count stays 56.
      EXPECT_EQ(layout.keys.Count(), 56);
    }
  }
}

TEST(DigiLayoutTest, KeysFromTextSetsTheKeysItNamesAndAddsMissingOnes) {
  TDigiLayout layout(0, false);
  // Records may come in any order and may repeat; keys above the keyboard are kept, and kind is
  // stored as given, even 7.
  ASSERT_EQ(layout.KeysFromText(Record(56, 121, 1) + Record(1, 0xffffffff, 0) + Record(57, 99, 0) +
                                Record(255, 5, 7) + Record(1, 42, 0)),
            KeyTextReading::kRead);
  EXPECT_EQ(layout.keys.FindKey(56)->code, 121);
  EXPECT_EQ(layout.keys.FindKey(56)->kind, kFunctionKey);
  EXPECT_EQ(layout.keys.FindKey(1)->code, 42);  // the later record wins
  EXPECT_EQ(layout.keys.FindKey(255)->kind, 7);
  EXPECT_EQ(layout.keys.FindKey(55)->code, 16);  // untouched
  // The 56 initial keys plus the added keys 57 and 255.
  EXPECT_EQ(layout.keys.Count(), 58);
  // Key 57 is above a 56-key keyboard: kept, but never written.
  EXPECT_EQ(layout.keys.FindKey(57)->code, 99);
  EXPECT_EQ(layout.KeysToText().size(), 56u * 88u);
  EXPECT_EQ(layout.KeysToText().find("00000057"), std::string::npos);
}

TEST(DigiLayoutTest, WrittenKeysReadBackAsTheyWere) {
  TDigiLayout written(3, false);
  for (int n = 1; n <= 120; ++n) {
    TDigiButton& key = written.keys.GetOrAddKey(static_cast<uint8_t>(n));
    // Negative codes on every third key, large ones elsewhere and alternating kinds exercise every
    // field; n * 1000003 stays within int32 up to n = 120, which gives 120000360.
    key.code = n % 3 == 0 ? -n : n * 1000003;
    key.kind = static_cast<uint8_t>(n % 2);
  }
  TDigiLayout read(3, false);
  ASSERT_EQ(read.KeysFromText(written.KeysToText()), KeyTextReading::kRead);
  // Comparing the two texts checks the code and kind of all 120 keys.
  EXPECT_EQ(read.KeysToText(), written.KeysToText());
}

}  // namespace
}  // namespace configurator
