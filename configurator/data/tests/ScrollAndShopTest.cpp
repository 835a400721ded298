// The scroll row, shop name and time texts byte for byte, worked out by hand.
#include "configurator/data/ScrollAndShop.h"

#include "configurator/data/OperationFiles.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::W;
using testsupport::WriteFileBytes;

// Акции and Скидка in cp866.
constexpr const char* kSaleOem = "\x80\xAA\xE6\xA8\xA8";
constexpr const char* kDiscountOem = "\x91\xAA\xA8\xA4\xAA\xA0";

ScrollRows FiveEmptySix() {
  ScrollRows rows;
  rows.rows = {W("Акции"), "", W("Скидка")};
  rows.types = {0, 0, 4};
  rows.speeds = {2, 2, 1};
  return rows;
}

TEST(ScrollRecordsTest, RowsAndSettingsAsRecordsOfFiles3FAnd40) {
  const ScrollPlan plan = PlanScrollRows(FiveEmptySix());
  EXPECT_TRUE(plan.unknownTypeRows.empty());
  // Record number, L = n + 8, n, the text, 00; the empty row is one blank.
  EXPECT_EQ(ScrollRowRecord(1, plan.rows[0]), "00000001000D0580AAE6A8A800");
  EXPECT_EQ(ScrollRowRecord(2, plan.rows[1]),
            "0000000200090120"
            "00");
  EXPECT_EQ(ScrollRowRecord(3, plan.rows[2]), "00000003000E0691AAA8A4AAA000");
  // The blank row is shown as row 0; type 4 stands still (mode 1) and is off.
  EXPECT_EQ(ScrollSettingsRecord(plan),
            "000000010015"
            "0001000102"
            "0000000102"
            "0003010001");
}

TEST(ScrollRecordsTest, TheTextFormsOfTheSm120AndTheRm5800) {
  const ScrollPlan plan = PlanScrollRows(FiveEmptySix());
  // The settings text leaves the enabled flag out.
  const std::string settings = "0000000100231,0,0,1,0,2,0,0,0,2,0,3,1,1\r\n";
  EXPECT_EQ(ScrollTextRecords(plan, TextForm::kSm120),
            (std::vector<std::string>{
                "0000000100121,0," + std::string(kSaleOem) + ",\r\n", "00000002000e2,0, ,\r\n",
                "0000000300133,0," + std::string(kDiscountOem) + ",\r\n", settings}));
  EXPECT_EQ(ScrollTextRecords(plan, TextForm::kRm5800),
            (std::vector<std::string>{
                "0000000100111,," + std::string(kSaleOem) + ",\r\n", "00000002000d2,, ,\r\n",
                "0000000300123,," + std::string(kDiscountOem) + ",\r\n", settings}));
}

TEST(ScrollRecordsTest, TypesGiveModeAndFlagAndAnUnknownTypeStandsStill) {
  struct Case {
    int type;
    int mode;
    int enabled;
    bool unknown;
  };
  const Case cases[] = {{0, 0, 1, false}, {1, 1, 1, false}, {2, 2, 1, false}, {3, 3, 1, false},
                        {4, 1, 0, false}, {5, 1, 1, true},  {-1, 1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ScrollRows rows;
    rows.types = {0, c.type, 0};
    const ScrollPlan plan = PlanScrollRows(rows);
    EXPECT_EQ(plan.rows[1].mode, c.mode);
    EXPECT_EQ(plan.rows[1].enabled, c.enabled);
    EXPECT_EQ(plan.unknownTypeRows, c.unknown ? std::vector<int>{2} : std::vector<int>{});
  }
}

TEST(ShopNameTextsTest, RecordByModelWithTheAlignmentFontByte) {
  struct Case {
    int deviceType;
    int alignment;
    std::string record;
  };
  ShopNames names;
  names.lines[0] = W("Хлеб");
  names.fonts[0] = 3;
  // L = 8 + 4 + 3; the only line ends the record with 0C.
  const Case cases[] = {
      {0, 1,
       "00000001000F0011"
       "43"
       "04"
       "95ABA5A1"
       "0C"},
      {0, 0,
       "00000001000F0011"
       "03"
       "04"
       "95ABA5A1"
       "0C"},
      // The SM 100/5100 is never asked to align.
      {1, 1,
       "00000001000F0011"
       "03"
       "04"
       "95ABA5A1"
       "0C"},
      // The SM 700/800 reads ISO 8859-5.
      {5, 1,
       "00000001000F0011"
       "43"
       "04"
       "C5DBD5D1"
       "0C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceType);
    names.alignment = c.alignment;
    EXPECT_EQ(ShopNameRecordFor(names, c.deviceType), c.record);
  }
  // An empty first line is one blank, ended by 0D since line 2 follows.
  ShopNames second;
  second.lines[1] = "AB";
  second.fonts = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(ShopNameRecordFor(second, 0),
            "000000010011"
            "0011"
            "01"
            "01"
            "20"
            "0D"
            "02"
            "02"
            "4142"
            "0C");
}

TEST(ShopNameTextsTest, TheTextFormSkipsBlankLinesAndDoublesQuotes) {
  ShopNames names;
  names.lines[1] = "Say \"hi\"";
  names.lines[2] = "   ";
  names.lines[4] = W("Хлеб");
  names.fonts = {9, 5, 6, 7, 10, 0, 0, 0};
  using Texts = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(ShopNameTexts(names), (Texts{{1, "1,1,2\r\n"},
                                         {2, "1,2,0,5,\"Say \"\"hi\"\"\"\r\n"},
                                         {5, "1,5,0,10,\"\x95\xAB\xA5\xA1\"\r\n"}}));
}

// The files of one scale carry its address locally and keep their names on the
// scale; an operation's files are written afresh and only those written go.
TEST(OperationFilesTest, FilesAreNamedPerScaleAndWrittenAfresh) {
  testsupport::TempDir dir;
  const OperationFiles rm5800(dir.Path(), "127.0.0.6", media::kFtpFactsRm5800);
  const fs::path rows = dir / "127.0.0.6_SCM0UALL.CSV";
  const fs::path settings = dir / "127.0.0.6_SCS0UALL.CSV";
  const fs::path shop = dir / "127.0.0.6_SHP0UALL.CSV";
  WriteFileBytes(rows, "left over by an earlier operation, longer than the new rows");
  WriteFileBytes(shop, "left over by an earlier operation, longer than the new shop name");

  const ScrollPlan plan = PlanScrollRows(FiveEmptySix());
  auto scroll = rm5800.WriteScrollFiles(plan, TextForm::kRm5800, false);
  ASSERT_TRUE(scroll);
  ASSERT_EQ(scroll->size(), 2U);
  EXPECT_EQ((*scroll)[0].remote, "SCM0UALL.CSV");
  EXPECT_EQ((*scroll)[0].local, rows);
  EXPECT_EQ((*scroll)[1].remote, "SCS0UALL.CSV");
  const auto records = ScrollTextRecords(plan, TextForm::kRm5800);
  EXPECT_EQ(ReadFileBytes(rows), records[0] + records[1] + records[2]);
  EXPECT_EQ(ReadFileBytes(settings), records[3]);

  ShopNames names;
  names.lines[1] = "Shop";
  names.fonts[1] = 4;
  auto shopFile = rm5800.WriteShopNameFile(names);
  ASSERT_TRUE(shopFile);
  EXPECT_EQ(shopFile->remote, "SHP0UALL.CSV");
  EXPECT_EQ(ReadFileBytes(shop), "1,1,2\r\n1,2,0,4,\"Shop\"\r\n");

  // No scroll messages: the old files go, and nothing is there to be put.
  auto none = rm5800.WriteScrollFiles(plan, TextForm::kRm5800, true);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(fs::exists(rows));
  EXPECT_FALSE(fs::exists(settings));

  // The SM 120 has names of its own.
  const OperationFiles sm120(dir.Path(), "127.0.0.7", media::kFtpFactsSm120);
  auto sm120Shop = sm120.WriteShopNameFile(names);
  ASSERT_TRUE(sm120Shop);
  EXPECT_EQ(sm120Shop->remote, "SHP0DALL.CSV");
  EXPECT_EQ(sm120Shop->local, dir / "127.0.0.7_SHP0DALL.CSV");
  auto sm120Scroll = sm120.WriteScrollFiles(plan, TextForm::kSm120, false);
  ASSERT_TRUE(sm120Scroll);
  EXPECT_EQ((*sm120Scroll)[1].local, dir / "127.0.0.7_SCS0DALL.CSV");

  // A file that cannot be written gives nothing.
  const OperationFiles nowhere(dir / "missing-folder", "127.0.0.6", media::kFtpFactsRm5800);
  EXPECT_FALSE(nowhere.WriteShopNameFile(names));
}

}  // namespace
}  // namespace configurator
