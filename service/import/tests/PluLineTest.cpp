/*
 * Tests ParsePluLine for each ImportType, on fixture files read through ReadUploadRecords and on
 * single lines, and tests PriceValue. Each Case names only the fields it is about; Check parses
 * its line with a fresh state and fresh lists, then compares the result, those fields, what went
 * to DeletedList and the wrong-format flag. The fixture tests parse several lines into one state,
 * which shows which fields carry over from the line before and which are reset for each line.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "service/import/ImportRecord.h"
#include "service/import/UploadRecordsReader.h"
#include "service/runtime/Log.h"
#include "tools/testsupport/TestSupport.h"

namespace importfile {
namespace {

using Lines = std::vector<std::string>;
using Fields = std::map<std::string, std::string>;
using testsupport::SourceFile;
using testsupport::W;

// Import files written as a back office writes them.
const std::filesystem::path kFixtures = "service/import/tests/data";

// The record as field name -> value, so that a case names only the fields it is about.
Fields Describe(const ImportRecord& r) {
  // A flag of 0 shows as the empty string, so a case can tell an empty flag field from the
  // character '0'.
  auto character = [](char c) { return c == 0 ? std::string() : std::string(1, c); };
  // Every field is listed, so a fixture test that compares the whole map sees any field that
  // changed without being expected to.
  return {{"ItemCode", r.ItemCode},
          {"PluNumber", r.PluNumber},
          {"ExtraField1", r.ExtraField1},
          {"ExtraField2", r.ExtraField2},
          {"PieceFlag", character(r.PieceFlag)},
          {"Per100gFlag", character(r.Per100gFlag)},
          {"Price", r.Price},
          {"ShelfLife", r.ShelfLife},
          {"Tare", r.Tare},
          {"Name", r.Name},
          {"ExtraText", r.ExtraText},
          {"LabelNumber", std::to_string(r.LabelNumber)},
          {"FromType2", r.FromType2 ? "1" : "0"},
          {"Price2", r.Price2},
          {"ImageIndex", std::to_string(r.ImageIndex)},
          {"ImageNumber", std::to_string(r.ImageNumber)},
          {"ExtraNumber", std::to_string(r.ExtraNumber)},
          {"LabelFormat", std::to_string(r.LabelFormat)},
          {"HasLabelFormat", r.HasLabelFormat ? "1" : "0"}};
}

struct Case {
  const char* what;
  std::string line;
  bool accepted;
  Fields fields;       // only these are compared
  // Always compared, so a case that names no deletion expects DeletedList to stay empty.
  Lines deleted = {};  // what the line added to DeletedList
  bool wrongCsvFormat = false;
};

void Check(const Case& c, const PluLineSettings& settings) {
  // Fresh state and lists for each case: nothing carries over from an earlier case.
  PluLineState state;
  UploadRecords lists;
  EXPECT_EQ(ParsePluLine(c.line, settings, state, lists), c.accepted) << c.what;
  Fields actual = Describe(state.Record);
  for (const auto& [field, value] : c.fields)
    EXPECT_EQ(actual[field], value) << c.what << ": " << field;
  EXPECT_EQ(lists.DeletedList, c.deleted) << c.what;
  EXPECT_EQ(state.WrongCsvFormat, c.wrongCsvFormat) << c.what;
}

// Every switch stays off and the separator stays ';'; only the type is set.
PluLineSettings Settings(int importType) {
  PluLineSettings settings;
  settings.importType = importType;
  return settings;
}

// The PLU lines of a fixture file, read as the batch reads them.
Lines PluLinesOf(const std::string& fixture, int importType) {
  // The fixture is read with ';' as separator; a failed or empty read fails the test but still
  // returns what was read.
  UploadRecords lists;
  EXPECT_TRUE(
      ReadUploadRecords(SourceFile(kFixtures / fixture), ImportFormat{importType, ';'}, lists));
  // The shared lines convert to a plain vector, which is copied out.
  return lists.PluLines;
}

// A fixed-width line: the columns of ImportType 0 (12, 15, 4, 4, 1, 1, 8, 3, 4, 80).
std::string FixedLine(const std::string& plu, const std::string& price,
                      const std::string& name = "N") {
  // Columns in order: item code "2001234" padded to 12, the PLU (which must be 15 wide), "0000"
  // twice, flags '1' and '0', the price (8 wide), shelf life "005", tare "0000", then the name.
  std::string line = std::string("2001234").append(5, ' ') + plu + "00000000" + "10" + price +
                     "005" + "0000" + name;
  // Pads or cuts the name so the line is exactly 132 characters, the only A line length the
  // fixed-width reader keeps.
  line.resize(132, ' ');
  return line;
}

TEST(PluLineTest, FixedWidthFixture) {
  Lines lines = PluLinesOf("type0.dat", 0);
  ASSERT_EQ(lines.size(), 2u);
  PluLineState state;
  UploadRecords lists;
  ASSERT_TRUE(ParsePluLine(lines[0], Settings(0), state, lists));
  // Fixed-width fields keep their padding and leading zeros as they stand; only the name loses its
  // trailing blanks.
  EXPECT_EQ(Describe(state.Record), (Fields{{"ItemCode", "2001234     "},
                                            {"PluNumber", "000000000000123"},
                                            {"ExtraField1", "0000"},
                                            {"ExtraField2", "0000"},
                                            {"PieceFlag", "0"},
                                            {"Per100gFlag", "0"},
                                            {"Price", "00012.50"},
                                            {"ShelfLife", "005"},
                                            {"Tare", "0000"},
                                            {"Name", W("Колбаса Докторская")},
                                            {"ExtraText", ""},
                                            {"LabelNumber", "0"},
                                            {"FromType2", "0"},
                                            {"Price2", ""},
                                            {"ImageIndex", "0"},
                                            {"ImageNumber", "0"},
                                            {"ExtraNumber", "0"},
                                            {"LabelFormat", "0"},
                                            {"HasLabelFormat", "0"}}));
  // A price of 0: the PLU goes to the deleted list instead.
  EXPECT_FALSE(ParsePluLine(lines[1], Settings(0), state, lists));
  // The PLU goes to the list as written, all 15 characters with their zeros.
  EXPECT_EQ(lists.DeletedList, Lines{"000000000000124"});
}

TEST(PluLineTest, FixedWidthAcceptance) {
  // A price that is no number counts as 0 and deletes the PLU; a PLU of 0 or one that is no number
  // rejects the line with nothing deleted even when its price is 0, so the PLU rule wins over the
  // price rule. Blank-padded numbers are read, yet the fields keep the blanks; a line cut short
  // keeps what it has and is rejected.
  const Case cases[] = {
      {"priced",
       FixedLine("000000000000007", "00001.00"),
       true,
       {{"PluNumber", "000000000000007"}}},
      {"price 0", FixedLine("000000000000007", "00000000"), false, {}, {"000000000000007"}},
      {"price no number", FixedLine("000000000000007", "   abc  "), false, {}, {"000000000000007"}},
      {"PLU 0 is no PLU", FixedLine("000000000000000", "00001.00"), false, {}},
      {"PLU no number", FixedLine("0000000000000x7", "00000000"), false, {}},
      {"blank-padded numbers",
       FixedLine("            123", "   12.50"),
       true,
       {{"Price", "   12.50"}}},
      {"trailing blanks of the name go",
       FixedLine("000000000000007", "00001.00", "Сыр   "),
       true,
       {{"Name", "Сыр"}}},
      {"a line cut short", "2001234", false, {{"ItemCode", "2001234"}, {"PluNumber", ""}}},
  };
  for (const auto& c : cases) Check(c, Settings(0));
}

TEST(PluLineTest, SeparatedFixture) {
  Lines lines = PluLinesOf("type1.txt", 1);
  ASSERT_EQ(lines.size(), 3u);
  PluLineState state;
  UploadRecords lists;
  ASSERT_TRUE(ParsePluLine(lines[0], Settings(1), state, lists));
  // The fixture's first line gives picture index 3 and label format 17; the separated form trims
  // fields and keeps no zero padding here.
  EXPECT_EQ(Describe(state.Record), (Fields{{"ItemCode", "2001234"},
                                            {"PluNumber", "123"},
                                            {"ExtraField1", ""},
                                            {"ExtraField2", ""},
                                            {"PieceFlag", "0"},
                                            {"Per100gFlag", "0"},
                                            {"Price", "12.50"},
                                            {"ShelfLife", "5"},
                                            {"Tare", "50"},
                                            {"Name", W("Колбаса Докторская")},
                                            {"ExtraText", ""},
                                            {"LabelNumber", "0"},
                                            {"FromType2", "0"},
                                            {"Price2", ""},
                                            {"ImageIndex", "3"},
                                            {"ImageNumber", "0"},
                                            {"ExtraNumber", "0"},
                                            {"LabelFormat", "17"},
                                            {"HasLabelFormat", "0"}}));
  // The second line has a price of 0: rejected, with its PLU "124" added to DeletedList.
  EXPECT_FALSE(ParsePluLine(lines[1], Settings(1), state, lists));
  EXPECT_EQ(lists.DeletedList, Lines{"124"});
  // The label format stays from the line before; the tare and the picture do not.
  EXPECT_EQ(state.Record.LabelFormat, 17);
  EXPECT_EQ(state.Record.Tare, "");
  EXPECT_EQ(state.Record.ImageIndex, -1);
  ASSERT_TRUE(ParsePluLine(lines[2], Settings(1), state, lists));
  EXPECT_EQ(state.Record.Name, W("Хлеб Бородинский"));
  // 459000 is 45.90 in units of 1/10000.
  EXPECT_EQ(PriceValue(state.Record.Price), 459000);
}

// Fields by separator: PLU, item code, price, piece flag, per-100 g flag, shelf life, name, second
// price, picture index, label format, and with 12 separators the tare as the last field.
TEST(PluLineTest, SeparatedCurrentForm) {
  // 13 separators set WrongCsvFormat. Widths cut PLU to 15, item code to 12 and "123.4567890" to
  // "123.4567". A picture index ending the line is read by its first digit only ("12" gives 1) and
  // with no digit rejects the line, while an empty one gives -1. The label format keeps one byte:
  // 300 - 256 = 44. A line ending after the PLU has no price and deletes it.
  const Case cases[] = {
      {"13 separators", ";1;2;3;4;5;6;7;8;9;10;11;12;13", false, {}, {}, true},
      {"12 separators", ";1;2;3;0;0;5;N;;;;;77", true, {{"Tare", "77"}}},
      {"ends after the shelf life",
       ";1;2;3.00;0;1;5",
       true,
       {{"ShelfLife", "5"}, {"Name", ""}, {"Per100gFlag", "1"}, {"ImageIndex", "-1"}}},
      {"widths",
       ";1234567890123456789;12345678901234;123.4567890;0;0;5;N",
       true,
       {{"PluNumber", "123456789012345"}, {"ItemCode", "123456789012"}, {"Price", "123.4567"}}},
      {"name trimmed", W(";1;2;3;0;0;5;  Колбаса  ;"), true, {{"Name", W("Колбаса")}}},
      {"empty flags", ";1;2;3;;;5;N", true, {{"PieceFlag", ""}, {"Per100gFlag", ""}}},
      {"picture index followed by a field", ";1;2;3;0;0;5;N;; 12 ;", true, {{"ImageIndex", "12"}}},
      {"unreadable picture index followed by a field",
       ";1;2;3;0;0;5;N;;x;",
       true,
       {{"ImageIndex", "-1"}}},
      {"picture index as the last field: one digit",
       ";1;2;3;0;0;5;N;;12",
       true,
       {{"ImageIndex", "1"}}},
      {"picture index as the last field: no digit", ";1;2;3;0;0;5;N;;x", false, {}},
      {"picture index as the last field: empty", ";1;2;3;0;0;5;N;;", true, {{"ImageIndex", "-1"}}},
      {"label format is one byte", ";1;2;3;0;0;5;N;;;300", true, {{"LabelFormat", "44"}}},
      {"second price not read", ";1;2;3;0;0;5;N;2.50", true, {{"Price2", ""}}},
      {"price 0", ";0001;2;0.00;0;0;5;N", false, {}, {"0001"}},
      {"no price", ";0001;2", false, {}, {"0001"}},
      {"10 separators without the old form",
       ";123;2001234;12.50;0;0;5;N;7.00;4;9",
       true,
       {{"PluNumber", "123"}, {"ImageIndex", "4"}, {"LabelFormat", "9"}}},
  };
  for (const auto& c : cases) Check(c, Settings(1));
}

TEST(PluLineTest, SeparatedSwitches) {
  PluLineSettings price2 = Settings(1);
  price2.loadPrice2 = true;
  // With loadPrice2 the eighth field, trimmed, becomes Price2.
  Check({"second price", ";1;2;3;0;0;5;N; 2.50 ", true, {{"Price2", "2.50"}}}, price2);

  PluLineSettings deleteFirst = Settings(1);
  deleteFirst.deleteFirstFlag = true;
  // With deleteFirstFlag a price of 0 is accepted and nothing goes to DeletedList.
  Check({"price 0 is sent when all is deleted first", ";1;2;0.00;0;0;5;N", true, {}}, deleteFirst);

  PluLineSettings oldForm = Settings(1);
  oldForm.oldFormat11Fields = true;
  oldForm.deleteFirstFlag = true;
  // Old 11-field order: item code, PLU, two extra fields, the flags, price, shelf life cut to
  // three characters (0105 to 010), a field that does not reach Tare, then the name; values are
  // trimmed.
  Check({"old 11-field form",
         W("; 2001234 ; 123 ;x;y;1;0; 45.90 ;0105;z;Хлеб ржаной"),
         true,
         {{"ItemCode", "2001234"},
          {"PluNumber", "123"},
          {"PieceFlag", "1"},
          {"Per100gFlag", "0"},
          {"Price", "45.90"},
          {"ShelfLife", "010"},
          {"Tare", ""},
          {"Name", W("Хлеб ржаной")}}},
        oldForm);
  // Even with deleteFirstFlag on, an old-form line of price 0 is rejected and deletes its PLU.
  Check({"old form, price 0", "; 2001234 ; 123 ;x;y;1;0;0;010;z;N", false, {}, {"123"}}, oldForm);
  // With 12 separators the line is read in the current form despite the switch: PLU first, item
  // code second.
  Check({"old form needs exactly 10 separators",
         ";1;2;3.00;0;0;5;N;;;;;",
         true,
         {{"PluNumber", "1"}, {"ItemCode", "2"}}},
        oldForm);
}

// Price2 is reset for each line, unlike the fields that carry over from the line before.
TEST(PluLineTest, SecondPriceIsClearedBeforeEachLine) {
  PluLineSettings settings = Settings(1);
  settings.loadPrice2 = true;
  PluLineState state;
  UploadRecords lists;
  ASSERT_TRUE(ParsePluLine(";1;2;3;0;0;5;N;2.50", settings, state, lists));
  EXPECT_EQ(state.Record.Price2, "2.50");
  ASSERT_TRUE(ParsePluLine(";1;2;3;0;0;5;N", settings, state, lists));
  EXPECT_EQ(state.Record.Price2, "");
}

// Once for each file that has the old form, not for each of its lines.
TEST(PluLineTest, OldFormIsLoggedAsAWarningOncePerFile) {
  testsupport::TempDir dir;
  runtime::LogWriter& log = runtime::LogWriter::Instance();
  log.Open(dir / "zevrasmd.log", true);
  PluLineSettings settings = Settings(1);
  settings.oldFormat11Fields = true;
  UploadRecords lists;
  // Two files of three lines each; a fresh PluLineState for each file resets OldFormatLogged, so
  // the warning is expected twice, not six times.
  for (int file = 0; file < 2; ++file) {
    PluLineState state;
    for (int line = 0; line < 3; ++line) {
      ParsePluLine(";1;2;3;4;1;0;5.00;010;z;N", settings, state, lists);
    }
  }
  log.Close(true);
  const std::string text = testsupport::ReadFileBytes(dir / "zevrasmd.log");
  const std::string warning =
      "| 02 |Внимание! Используется устаревший формат файла импорта с 11 полями\r\n";
  size_t found = 0;
  // Each find starts one byte after the last match, counting every whole line of the warning in
  // the log.
  for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1)) {
    ++found;
  }
  EXPECT_EQ(found, 2u) << text;
}

TEST(PluLineTest, SeparatedWithoutTextRecordsFixture) {
  Lines lines = PluLinesOf("type2.txt", 2);
  ASSERT_EQ(lines.size(), 2u);
  PluLineState state;
  UploadRecords lists;
  ASSERT_TRUE(ParsePluLine(lines[0], Settings(2), state, lists));
  EXPECT_EQ(Describe(state.Record), (Fields{{"ItemCode", "2001234"},
                                            {"PluNumber", "123"},
                                            {"ExtraField1", "0001"},
                                            {"ExtraField2", "0002"},
                                            {"PieceFlag", "0"},
                                            {"Per100gFlag", "0"},
                                            {"Price", "12.50"},
                                            {"ShelfLife", "5"},
                                            {"Tare", "0050"},
                                            {"Name", W("Колбаса Докторская")},
                                            {"ExtraText", W("доп")},
                                            {"LabelNumber", "17"},
                                            {"FromType2", "1"},
                                            {"Price2", ""},
                                            {"ImageIndex", "0"},
                                            {"ImageNumber", "0"},
                                            {"ExtraNumber", "0"},
                                            {"LabelFormat", "0"},
                                            {"HasLabelFormat", "0"}}));
  // The type 2 line puts its ingredient text in Ingredients under the PLU number, keeping the ';'
  // inside it.
  ASSERT_NE(lists.Ingredients.Find("123"), nullptr);
  EXPECT_EQ(*lists.Ingredients.Find("123"), W("Состав: свинина;говядина"));
  EXPECT_FALSE(ParsePluLine(lines[1], Settings(2), state, lists));
  EXPECT_EQ(lists.DeletedList, Lines{"124"});
}

TEST(PluLineTest, SeparatedWithoutTextRecords) {
  // Fields by separator: item code, PLU, two extra fields, the flags, price, shelf life, tare,
  // extra text, label number, name. Fewer than 10 separators set WrongCsvFormat; 10 or 11 are read
  // but rejected for lack of a name. "000001.5000000" loses its zeros and is cut to 8: "1.500000".
  // A 16-digit PLU is cut to 15 digits, which no 32-bit number holds, so the line is rejected. A
  // price "000" leaves Price empty and deletes "0001".
  const Case cases[] = {
      {"9 separators", ";1;2;3;4;5;6;7;8;9", false, {}, {}, true},
      {"10 separators: no name", ";I;1;a;b;0;0;5.00;5;t;x", false, {{"FromType2", "1"}}},
      {"11 separators: no name", ";I;1;a;b;0;0;5.00;5;t;x;17", false, {{"LabelNumber", "17"}}},
      {"12 separators", ";I;1;a;b;0;0;5.00;5;t;x;17;Name", true, {{"Name", "Name"}}},
      {"widths; a PLU number beyond 32 bits is no number",
       ";1234567890123;1234567890123456;12345;12345;0;0;000001.5000000;5;12345;x;1;N",
       false,
       {{"ItemCode", "123456789012"},
        {"PluNumber", "123456789012345"},
        {"ExtraField1", "1234"},
        {"ExtraField2", "1234"},
        {"Price", "1.500000"},
        {"Tare", "1234"}}},
      {"unreadable label number", ";I;1;a;b;0;0;5.00;5;t;x;L;N", true, {{"LabelNumber", "0"}}},
      {"price 0", ";I;0001;a;b;0;0;000;5;t;x;17;N", false, {{"Price", ""}}, {"0001"}},
      {"PLU 0", ";I;0;a;b;0;0;5.00;5;t;x;17;N", false, {}},
  };
  for (const auto& c : cases) Check(c, Settings(2));
}

TEST(PluLineTest, OneByOneFixture) {
  Lines lines = PluLinesOf("type3.txt", 3);
  ASSERT_EQ(lines.size(), 2u);
  PluLineState state;
  UploadRecords lists;
  ASSERT_TRUE(ParsePluLine(lines[0], Settings(3), state, lists));
  // The first line's label format 17 sets HasLabelFormat; the type 3 line gives no picture index.
  EXPECT_EQ(Describe(state.Record), (Fields{{"ItemCode", "2001234"},
                                            {"PluNumber", "123"},
                                            {"ExtraField1", ""},
                                            {"ExtraField2", "0"},
                                            {"PieceFlag", "0"},
                                            {"Per100gFlag", "0"},
                                            {"Price", "12.50"},
                                            {"ShelfLife", "5"},
                                            {"Tare", ""},
                                            {"Name", W("Колбаса Докторская")},
                                            {"ExtraText", ""},
                                            {"LabelNumber", "0"},
                                            {"FromType2", "0"},
                                            {"Price2", ""},
                                            {"ImageIndex", "0"},
                                            {"ImageNumber", "0"},
                                            {"ExtraNumber", "0"},
                                            {"LabelFormat", "17"},
                                            {"HasLabelFormat", "1"}}));
  // No zero-price rule; without a label format the line has none.
  ASSERT_TRUE(ParsePluLine(lines[1], Settings(3), state, lists));
  EXPECT_EQ(state.Record.Price, "0");
  EXPECT_FALSE(state.Record.HasLabelFormat);
  // Unlike ImportType 1, where the label format stayed from the line before, a type 3 line without
  // one resets it to 0.
  EXPECT_EQ(state.Record.LabelFormat, 0);
  EXPECT_TRUE(lists.DeletedList.empty());
}

TEST(PluLineTest, OneByOne) {
  // Fields by separator: PLU, item code, price, the flags, shelf life, an extra number, the label
  // format, then the name as all the rest, separators included. A line must reach the shelf life;
  // an empty label format leaves HasLabelFormat off, and " 9 " is trimmed to 9.
  const Case cases[] = {
      {"no shelf life", ";1;2;3;0;0", false, {}},
      {"shelf life as the last field", ";1;2;3;0;0;5", true, {{"ShelfLife", "5"}, {"Name", ""}}},
      {"name keeps its separators",
       W(";1;2;3;0;0;5;0;17;Сыр; твёрдый"),
       true,
       {{"Name", W("Сыр; твёрдый")}}},
      {"empty label format",
       ";1;2;3;0;0;5;4;;N",
       true,
       {{"ExtraNumber", "4"}, {"HasLabelFormat", "0"}, {"Name", "N"}}},
      {"label format, no name",
       ";1;2;3;0;0;5;4; 9 ",
       true,
       {{"LabelFormat", "9"}, {"HasLabelFormat", "1"}, {"Name", ""}}},
      {"the comma stays without a decimal separator", ";1;2;3,5;0;0;5", true, {{"Price", "3,5"}}},
  };
  for (const auto& c : cases) Check(c, Settings(3));

  PluLineSettings comma = Settings(3);
  comma.decimalSeparator = ',';
  comma.loadPrice2 = true;
  // With loadPrice2 the second price comes right after the shelf life, before the extra number and
  // label format, so here 0 is the extra number and 1 the label format; ',' becomes '.' in both
  // prices.
  Check({"decimal separator",
         ";1;2;3,5;0;0;5;2,5;0;1;N",
         true,
         {{"Price", "3.5"}, {"Price2", "2.5"}}},
        comma);
  // The second price must be followed by a separator, or the line is rejected.
  Check({"second price not followed by a separator", ";1;2;3;0;0;5;2,5", false, {}}, comma);
  Check({"second price missing", ";1;2;3;0;0;5", false, {}}, comma);
}

TEST(PluLineTest, OneByOnePictureNumber) {
  PluLineSettings settings = Settings(3);
  settings.imageNumberEnabled = true;
  struct PictureCase {
    std::string line;
    bool accepted;
    int imageNumber;
    int32_t resultCode;
  };
  // With imageNumberEnabled the field after the shelf life is the picture number; an unreadable or
  // empty one rejects the line and sets ResultCode 6, while a number not followed by a separator
  // rejects it with ResultCode 0.
  const PictureCase cases[] = {
      {";1;2;3;0;0;5;12;0;17;N", true, 12, 0},
      {";1;2;3;0;0;5;12", false, 0, 0},  // no separator after the number
      {";1;2;3;0;0;5;x;0;17;N", false, 0, 6},
      {";1;2;3;0;0;5;;0;17;N", false, 0, 6},
  };
  for (const auto& c : cases) {
    PluLineState state;
    UploadRecords lists;
    EXPECT_EQ(ParsePluLine(c.line, settings, state, lists), c.accepted) << c.line;
    EXPECT_EQ(state.Record.ImageNumber, c.imageNumber) << c.line;
    EXPECT_EQ(state.ResultCode, c.resultCode) << c.line;
  }
}

TEST(PluLineTest, PriceValue) {
  struct PriceCase {
    std::string text;
    int64_t value;
  };
  // Units of 1/10000: "1.234" gives 12340, "0,07" gives 700, "-1.5" gives -15000. A second decimal
  // point, a comma beside a point, a trailing letter, "inf", "nan" and "1e300" all give 0.
  const PriceCase cases[] = {
      {"12.5", 125000}, {"12,50", 125000},    {"12", 120000},       {"1.234", 12340}, {"0.07", 700},
      {"0,07", 700},    {"00012.50", 125000}, {"  12.50 ", 125000}, {"0.00", 0},      {"0", 0},
      {"", 0},          {"abc", 0},           {"1.2.3", 0},         {"1,234.5", 0},   {"12.5x", 0},
      {"-1.5", -15000}, {"+2", 20000},        {"inf", 0},           {"nan", 0},       {"1e300", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PriceValue(c.text), c.value) << c.text;
}

TEST(PluLineTest, UnknownImportTypeReadsNothing) {
  PluLineState state;
  UploadRecords lists;
  // An unknown type rejects the line and leaves the record untouched.
  EXPECT_FALSE(ParsePluLine(";1;2;3;0;0;5;N", Settings(4), state, lists));
  EXPECT_EQ(state.Record.PluNumber, "");
}

}  // namespace
}  // namespace importfile
