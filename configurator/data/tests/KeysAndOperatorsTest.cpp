// Key and operator records byte for byte, worked out by hand.
#include "configurator/data/KeysAndOperators.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using testsupport::W;

const std::string kNoKeyText(64, '0');

std::vector<int32_t> RecordNumbers(const std::vector<KeyToSend>& keys) {
  std::vector<int32_t> numbers;
  for (const KeyToSend& key : keys) numbers.push_back(key.recordNumber);
  return numbers;
}

std::vector<int32_t> OneTo(int32_t count) {
  std::vector<int32_t> numbers;
  for (int32_t n = 1; n <= count; ++n) numbers.push_back(n);
  return numbers;
}

// A new layout keeps its type's last two keys for the totals; the SM 100 with
// keyboard (type 6) numbers keys 1 to 32 by its table, and keys above 32 as they are.
TEST(KeysToSendTest, EveryKeyOfTheTypeWithTheRecordNumbersOfTheDevice) {
  const std::vector<int32_t> sm100Keys{13, 14, 15, 16, 17, 18, 9,  10, 26, 27, 28,
                                       29, 11, 12, 19, 20, 38, 39, 21, 22, 23, 24,
                                       25, 26, 31, 32, 33, 34, 35, 36, 37, 40};
  struct Case {
    uint8_t layoutType;
    int deviceType;
    std::vector<int32_t> records;
  };
  std::vector<int32_t> sm100With56 = sm100Keys;
  for (int32_t n = 33; n <= 56; ++n) sm100With56.push_back(n);
  std::vector<int32_t> sm100With120 = sm100With56;
  for (int32_t n = 57; n <= 120; ++n) sm100With120.push_back(n);
  const Case cases[] = {
      {2, 0, OneTo(32)},  {2, 6, sm100Keys},    {0, 0, OneTo(56)},   {0, 6, sm100With56},
      {3, 0, OneTo(120)}, {3, 6, sm100With120}, {4, 10, OneTo(120)}, {1, 12, OneTo(56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "layout type " << int{c.layoutType} << " on device type " << c.deviceType);
    TDigiLayout layout(c.layoutType, false);
    layout.keys.GetOrAddKey(1).code = 123;
    const std::vector<KeyToSend> keys = KeysToSend(layout, c.deviceType);
    EXPECT_EQ(RecordNumbers(keys), c.records);
    EXPECT_EQ(keys.front().code, 123);
    EXPECT_EQ(keys.front().kind, kPluKey);
    const bool totals = c.layoutType < 3;
    const size_t n = keys.size();
    EXPECT_EQ(keys[n - 2].code, totals ? 16 : 0);
    EXPECT_EQ(keys[n - 2].kind, totals ? kFunctionKey : kPluKey);
    EXPECT_EQ(keys[n - 1].code, totals ? 17 : 0);
  }
}

// The bound operator key replaces whatever the layout holds there; a key the
// layout lacks goes unassigned.
TEST(KeysToSendTest, TheOperatorKeyIsTheThirdFromTheEnd) {
  struct Case {
    uint8_t layoutType;
    size_t operatorKey;
  };
  for (const Case& c : {Case{0, 54}, Case{2, 30}, Case{3, 118}}) {
    SCOPED_TRACE(c.operatorKey);
    TDigiLayout layout(c.layoutType, false);
    layout.keys.GetOrAddKey(static_cast<uint8_t>(c.operatorKey)).code = 999;
    layout.bindkey = 1;
    const std::vector<KeyToSend> keys = KeysToSend(layout, 0);
    EXPECT_EQ(keys.at(c.operatorKey - 1),
              (KeyToSend{static_cast<int32_t>(c.operatorKey), 75, kFunctionKey}));
    EXPECT_EQ(keys.at(c.operatorKey - 2).code, 0);
    layout.bindkey = 0;
    EXPECT_EQ(KeysToSend(layout, 0).at(c.operatorKey - 1).code, 999);
  }
  TDigiLayout sparse(2, false);
  sparse.keys.Clear();
  sparse.keys.GetOrAddKey(7) = {.number = 7, .code = 5, .kind = kFunctionKey, .text = {}};
  const std::vector<KeyToSend> keys = KeysToSend(sparse, 0);
  ASSERT_EQ(keys.size(), 32u);
  EXPECT_EQ(keys[6], (KeyToSend{7, 5, kFunctionKey}));
  EXPECT_EQ(keys[31], (KeyToSend{32, 0, kPluKey}));
}

// A PLU's code in BCD, a function's in binary; a code that would spill out of
// its three bytes is refused rather than shifting the record.
TEST(KeyRecordTest, TheCodeIsBcdForAPluAndBinaryForAFunction) {
  struct Case {
    KeyToSend key;
    std::optional<std::string> record;
  };
  const Case cases[] = {
      {{3, 1234, kPluKey},
       "00000003002C00"
       "001234"
       "00"
       "00" +
           kNoKeyText},
      {{3, 1234, kFunctionKey},
       "00000003002C00"
       "0004D2"
       "01"
       "00" +
           kNoKeyText},
      {{54, 75, kFunctionKey},
       "00000054002C00"
       "00004B"
       "01"
       "00" +
           kNoKeyText},
      {{13, 123, kPluKey},
       "00000013002C00"
       "000123"
       "00"
       "00" +
           kNoKeyText},
      {{120, 999999, kPluKey},
       "00000120002C00"
       "999999"
       "00"
       "00" +
           kNoKeyText},
      {{1, 0xFFFFFF, kFunctionKey},
       "00000001002C00"
       "FFFFFF"
       "01"
       "00" +
           kNoKeyText},
      {{1, 1000000, kPluKey}, std::nullopt},
      {{1, 0x1000000, kFunctionKey}, std::nullopt},
      {{1, -1, kPluKey}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.code << " kind " << int{c.key.kind});
    const std::optional<std::string> record = KeyRecord(c.key);
    EXPECT_EQ(record, c.record);
  }
}

TEST(KeyRecordTest, TheSm120TakesEachKeyAsAText) {
  EXPECT_EQ(KeyTextRecord({5, 77, kPluKey}),
            "000000050013"
            "0,5,0,77,0,\r\n");
  EXPECT_EQ(KeyTextRecord({120, 16, kFunctionKey}),
            "000001200015"
            "0,120,0,16,1,\r\n");
}

// Record 150000 + ID; the name in cp866 filled with blanks to 16; then 00 06,
// zero, the password, 00 00 and the PLU range, all numbers in BCD.
TEST(OperatorRecordTest, NamePasswordAndRangeInTheirBytes) {
  const std::string tail =
      "0006"
      "00000000";
  struct Case {
    TOperator op;
    std::optional<std::string> record;
  };
  const Case cases[] = {
      {{.id = 3, .name = W("Иванов"), .pwd = "4321", .minplu = 1, .maxplu = 500},
       "00150003002A"
       "88A2A0ADAEA2"
       "20202020202020202020" +
           tail +
           "00004321"
           "0000"
           "00000001"
           "00000500"},
      {{.id = 1, .name = W("Ёж ab"), .pwd = "007", .minplu = 100, .maxplu = 999999},
       "00150001002A"
       "F0A6206162"
       "2020202020202020202020" +
           tail +
           "00000007"
           "0000"
           "00000100"
           "00999999"},
      // Cut to 16 characters before the code page turns it.
      {{.id = 9999, .name = W("Абвгдежзийклмнопрст"), .pwd = "123456", .minplu = 1, .maxplu = 1},
       "00159999002A"
       "80A1A2A3A4A5A6A7A8A9AAABACADAEAF" +
           tail +
           "00123456"
           "0000"
           "00000001"
           "00000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op.id);
    const std::optional<std::string> record = OperatorRecord(c.op);
    EXPECT_EQ(record, c.record);
  }
}

// A password that is not a decimal number, or a number that does not fit its
// digits, leaves the operator without a record.
TEST(OperatorRecordTest, WhatCannotBeSentGivesNoRecord) {
  const TOperator good{.id = 2, .name = "AB", .pwd = "12", .minplu = 1, .maxplu = 2};
  ASSERT_TRUE(OperatorRecord(good));
  struct Case {
    const char* what;
    void (*spoil)(TOperator&);
  };
  const Case cases[] = {
      {"empty password", [](TOperator& op) { op.pwd.clear(); }},
      {"letter in the password", [](TOperator& op) { op.pwd = "12a"; }},
      {"signed password", [](TOperator& op) { op.pwd = "-12"; }},
      {"blank in the password", [](TOperator& op) { op.pwd = " 12"; }},
      {"nine digits", [](TOperator& op) { op.pwd = "123456789"; }},
      {"ID above four digits", [](TOperator& op) { op.id = 10000; }},
      {"negative ID", [](TOperator& op) { op.id = -1; }},
      {"negative PLU", [](TOperator& op) { op.minplu = -1; }},
      {"PLU of nine digits", [](TOperator& op) { op.maxplu = 123456789; }},
  };
  for (const Case& c : cases) {
    TOperator op = good;
    c.spoil(op);
    EXPECT_EQ(OperatorRecord(op), std::nullopt) << c.what;
  }
}

}  // namespace
}  // namespace configurator
