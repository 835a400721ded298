/*
 * Tests for ReadUploadRecords (from a path) and ReadUploadRecordsText (from bytes in memory)
 * across ImportType 0 to 3. They check how each record letter sends a line into UploadRecords: PLU
 * lines, deletions, ingredients, glaze, messages, shop line, time lines and key lines. Fixture
 * files cover whole documents, and case tables pin one-line rules such as line ends, field counts
 * and code trimming. Other tests cover the success result, logging of a bad line, what stays from
 * one file to the next of a batch, unreadable paths, and lines longer than a read chunk.
 */
#include "service/import/UploadRecordsReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "service/runtime/Log.h"
#include "tools/testsupport/TestSupport.h"

namespace importfile {
namespace {

using Lines = std::vector<std::string>;
using Entries = std::vector<NamedValues::Entry>;
using testsupport::SourceFile;
using testsupport::W;

// Import files written as a back office writes them.
const std::filesystem::path kFixtures = "service/import/tests/data";

// Copies the entries in NamedValues' own iteration order, so a whole map compares with EXPECT_EQ
// against a literal vector.
Entries EntriesOf(const NamedValues& values) {
  return Entries(values.begin(), values.end());
}

// Always uses ';' as the separator, so the cases vary only the text and the ImportType.
bool ReadText(std::string_view text, int importType, UploadRecords& lists) {
  return ReadUploadRecordsText(text, ImportFormat{importType, ';'}, lists);
}

// In ImportType 0 no separator is expected, and codes stay 15 digits with their leading zeros,
// both as deletion entries and as ingredient keys.
TEST(UploadRecordsReaderTest, FixedWidthFile) {
  UploadRecords lists;
  ASSERT_TRUE(ReadUploadRecords(SourceFile(kFixtures / "type0.dat"), ImportFormat{0, ';'}, lists));
  // The A lines of 131 and 133 characters are left out; K is no record of this variant.
  ASSERT_EQ(lists.PluLines.size(), 2u);
  EXPECT_EQ(lists.PluLines[0].substr(0, 27), "2001234     000000000000123");
  // The record letter is gone from the stored PLU line, leaving 132 characters.
  EXPECT_EQ(lists.PluLines[0].size(), 132u);
  EXPECT_EQ(lists.DeletedList, Lines{"000000000000777"});
  EXPECT_EQ(EntriesOf(lists.Ingredients),
            (Entries{{"000000000000123", W("Состав: свинина, говядина, соль")}}));
  EXPECT_EQ(lists.TimeLines, Lines{"202401151030"});
  EXPECT_TRUE(lists.KeyLines.empty());
}

// In separated files the record letter is removed and the leading ';' stays. The PLU text is
// stored as written, including the decimal comma and trailing empty fields.
TEST(UploadRecordsReaderTest, SeparatedFile) {
  UploadRecords lists;
  ASSERT_TRUE(ReadUploadRecords(SourceFile(kFixtures / "type1.txt"), ImportFormat{1, ';'}, lists));
  EXPECT_EQ(lists.PluLines, (Lines{W(";123;2001234;12.50;0;0;5;Колбаса Докторская;;3;17;;50"),
                                   W(";124;2001240;0.00;1;0;3;Сыр «Российский»"),
                                   W(";125;2001250;45,90;1;0;10;Хлеб Бородинский")}));
  // The ingredient text keeps its separators: they break it into lines on the scale.
  EXPECT_EQ(EntriesOf(lists.Ingredients), (Entries{{"123", W("Состав: свинина;говядина;соль")}}));
  // Glaze is keyed by the code field, with the next field as its value.
  EXPECT_EQ(EntriesOf(lists.Glaze), (Entries{{"123", "20"}}));
  EXPECT_EQ(EntriesOf(lists.Messages), (Entries{{"123", W("Хранить при t от 0 до +6°C")}}));
  EXPECT_EQ(lists.ShopLine, W(";ООО Ромашка;ул. Ленина, 1"));
  // A deletion line keeps its separator and its code exactly as written.
  EXPECT_EQ(lists.DeletedList, Lines{";00000000000077"});
  EXPECT_EQ(lists.TimeLines, Lines{";2024;01;15;10;30"});
  EXPECT_EQ(lists.KeyLines, Lines{";1;1;123"});
}

// ImportType 2 drops time lines but still reads the shop line and messages.
TEST(UploadRecordsReaderTest, SeparatedFileWithoutTextRecords) {
  UploadRecords lists;
  ASSERT_TRUE(ReadUploadRecords(SourceFile(kFixtures / "type2.txt"), ImportFormat{2, ';'}, lists));
  EXPECT_EQ(lists.PluLines.size(), 2u);
  EXPECT_TRUE(lists.TimeLines.empty());
  EXPECT_EQ(lists.ShopLine, W(";ООО Ромашка"));
  EXPECT_EQ(EntriesOf(lists.Messages), (Entries{{"123", W("Хранить в холоде")}}));
}

// In ImportType 3, S lines carry messages (code, then text), while the shop line still comes out
// of the file.
TEST(UploadRecordsReaderTest, OneByOneFileExchangesMessagesAndShopName) {
  UploadRecords lists;
  ASSERT_TRUE(ReadUploadRecords(SourceFile(kFixtures / "type3.txt"), ImportFormat{3, ';'}, lists));
  EXPECT_EQ(lists.PluLines.size(), 2u);
  EXPECT_EQ(EntriesOf(lists.Messages), (Entries{{"12", W("Хранить при t от 0 до +6°C")}}));
  EXPECT_EQ(lists.ShopLine, W(";ООО Ромашка;ул. Ленина, 1"));
  EXPECT_EQ(lists.TimeLines, Lines{";2024;01;15;10;30"});
}

// Traces, for example: leading P letters are skipped, so "PA;1;2;3" is read as an A line giving
// ";1;2;3". "M;0012;a;b;text;more" skips two fields after the code, keeps the rest with its
// separators, and strips the code's zeros to "12". The 19-digit code is first cut to 15
// characters, 14 zeros and "1", which then trims to "1".
TEST(UploadRecordsReaderTest, RecordsOfOneLine) {
  struct Case {
    const char* what;
    int importType;
    std::string text;
    Lines pluLines;
    Entries messages;
    Entries glaze;
    std::string shopLine;
  };
  const Case cases[] = {
      {"P then A", 1, "PA;1;2;3\r\n", {";1;2;3"}, {}, {}, ""},
      {"two P records", 1, "PPA;1\r\n", {";1"}, {}, {}, ""},
      {"P alone", 1, "P\r\nA;1\r\n", {";1"}, {}, {}, ""},
      {"P is no record of ImportType 0", 0, "PA" + std::string(132, '1') + "\r\n", {}, {}, {}, ""},
      {"message, zeros off",
       2,
       "M;0012;a;b;text;more\r\nA;1\r\n",
       {";1"},
       {{"12", "text;more"}},
       {},
       ""},
      {"message with too few fields", 1, "M;0012;a;text\r\nA;1\r\n", {";1"}, {}, {}, ""},
      {"message without text", 1, "M;0012;a;b;\r\nA;1\r\n", {";1"}, {}, {}, ""},
      {"message code cut to 15, then zeros off",
       1,
       "M;0000000000000012345;a;b;t\r\nA;1\r\n",
       {";1"},
       {{"1", "t"}},
       {},
       ""},
      {"ImportType 3 message", 3, "S;0012;t;u\r\nA;1\r\n", {";1"}, {{"12", "t;u"}}, {}, ""},
      {"ImportType 3 message without text", 3, "S;0012\r\nA;1\r\n", {";1"}, {}, {}, ""},
      {"glaze without value",
       1,
       "G;5;\r\nG;;7\r\nG;6;2.5\r\nA;1\r\n",
       {";1"},
       {},
       {{"6", "2.5"}},
       ""},
      {"the last shop line wins", 1, "S;one\r\nS;two\r\n", {}, {}, {}, ";two"},
      {"unknown letters and empty lines", 1, "\r\nX;1\r\nа;1\r\nA;1\r\n", {";1"}, {}, {}, ""},
      {"LF alone ends a line too", 1, "A;1\nA;2\n", {";1", ";2"}, {}, {}, ""},
      {"no line end at the end", 1, "A;1\r\nA;2", {";1", ";2"}, {}, {}, ""},
      {"a lone CR stays in the line", 1, "A;1\r2\r\n", {";1\r2"}, {}, {}, ""},
      {"a NUL byte stays in the line",
       1,
       std::string("A;1\0002\r\n", 7),
       {std::string(";1\0002", 4)},
       {},
       {},
       ""},
  };
  // Each case gets a fresh UploadRecords, because messages carry over between reads into the same
  // one.
  for (const auto& c : cases) {
    UploadRecords lists;
    ReadText(c.text, c.importType, lists);
    EXPECT_EQ(lists.PluLines, c.pluLines) << c.what;
    EXPECT_EQ(EntriesOf(lists.Messages), c.messages) << c.what;
    EXPECT_EQ(EntriesOf(lists.Glaze), c.glaze) << c.what;
    EXPECT_EQ(lists.ShopLine, c.shopLine) << c.what;
  }
}

// Success needs something to send: PLU lines, a time line, a deletion, key lines or a shop name.
// Ingredients, glaze and messages alone give false, as do ImportType 4, an empty file and non-text
// bytes.
TEST(UploadRecordsReaderTest, SuccessNeedsSomethingToSend) {
  struct Case {
    const char* what;
    int importType;
    std::string text;
    bool success;
  };
  // ImportType 0 leaves out A lines of these lengths (see FixedWidthFile), so on their own they
  // give nothing to send.
  const std::string a131 = "A" + std::string(131, '1') + "\r\n";
  const std::string a133 = "A" + std::string(133, '1') + "\r\n";
  // The byte order mark sits before the letter, so the first line starts with no known letter and
  // its A record is lost.
  const Case cases[] = {
      {"A lines of 131 and 133 characters only", 0, a131 + a133, false},
      {"the same with a time line", 0, a131 + "T202401151030\r\n", true},
      {"the same with a deletion", 0, a133 + "D000000000000001\r\n", true},
      {"ingredients, glaze and messages are not enough", 1, "I;1;x\r\nG;1;2\r\nM;1;a;b;c\r\n",
       false},
      {"key lines", 1, "K;1\r\n", true},
      {"a shop name", 1, "S;Shop\r\n", true},
      {"a time line of ImportType 2 is ignored", 2, "T;2024;01;15;10;30\r\n", false},
      {"an empty file", 1, "", false},
      {"an ImportType that does not exist", 4, "A;1\r\n", false},
      {"UTF-8 text with its byte order mark loses the record it starts with", 1,
       "\xEF\xBB\xBF"
       "A;1\r\n",
       false},
      {"bytes that are no text", 1, std::string("\x00\xFF\x01\x80\xC0", 5), false},
  };
  for (const auto& c : cases) {
    UploadRecords lists;
    EXPECT_EQ(ReadText(c.text, c.importType, lists), c.success) << c.what;
  }
}

// One A line with no ';' fails the whole file even though the lines around it are good, and the
// log names the line's text.
TEST(UploadRecordsReaderTest, APluLineWithoutSeparatorFailsTheFileAndIsLogged) {
  testsupport::TempDir dir;
  runtime::LogWriter& log = runtime::LogWriter::Instance();
  log.Open(dir / "zevrasmd.log", true);
  UploadRecords lists;
  bool read = ReadText(W("A;1;2\r\nA123 Колбаса\r\nA;3\r\n"), 1, lists);
  // The log is closed before its file is read back below.
  log.Close(true);
  EXPECT_FALSE(read);
  std::string logged = testsupport::ReadFileBytes(dir / "zevrasmd.log");
  EXPECT_NE(logged.find("| 01 |Ошибка. В строке не найден разделитель полей ';' :A123 Колбаса\r\n"),
            std::string::npos)
      << logged;
}

// Two reads into one UploadRecords: messages pile up across files, each other list holds only the
// second file's records, and LabelFiles is left alone by the reader.
TEST(UploadRecordsReaderTest, MessagesStayForTheNextFileOfTheBatch) {
  UploadRecords lists;
  lists.LabelFiles = {"f34a.dat", "f38a.dat", "f35a.dat"};
  ASSERT_TRUE(ReadText("A;1\r\nM;7;a;b;seven\r\nS;shop\r\nK;k\r\nT;t\r\nD;1\r\nI;1;i\r\nG;1;2\r\n",
                       1, lists));
  ASSERT_TRUE(ReadText("A;2\r\nM;8;a;b;eight\r\n", 1, lists));
  EXPECT_EQ(lists.PluLines, Lines{";2"});
  EXPECT_EQ(EntriesOf(lists.Messages), (Entries{{"7", "seven"}, {"8", "eight"}}));
  EXPECT_TRUE(lists.ShopLine.empty());
  EXPECT_TRUE(lists.KeyLines.empty());
  EXPECT_TRUE(lists.TimeLines.empty());
  EXPECT_TRUE(lists.DeletedList.empty());
  EXPECT_TRUE(lists.Ingredients.empty());
  EXPECT_TRUE(lists.Glaze.empty());
  EXPECT_EQ(lists.LabelFiles.size(), 3u);  // the batch's, not the reader's
}

// A missing file and a folder both read as failure.
TEST(UploadRecordsReaderTest, FilesThatCannotBeRead) {
  testsupport::TempDir dir;
  UploadRecords lists;
  EXPECT_FALSE(ReadUploadRecords(dir / "missing.dat", ImportFormat{1, ';'}, lists));
  EXPECT_FALSE(ReadUploadRecords(dir.Path(), ImportFormat{1, ';'}, lists));  // a folder
}

// A 1 MB line between short ones checks that line parts join across reads, and that a last line
// with no line end is still a record.
TEST(UploadRecordsReaderTest, LongLinesAcrossReadChunks) {
  testsupport::TempDir dir;
  // A line of 1 MB between short ones, and no line end at the end of the file.
  std::string name(1 << 20, 'x');
  testsupport::WriteFileBytes(dir / "long.dat", "A;1\r\nA;2;" + name + "\r\nA;3");
  UploadRecords lists;
  ASSERT_TRUE(ReadUploadRecords(dir / "long.dat", ImportFormat{1, ';'}, lists));
  ASSERT_EQ(lists.PluLines.size(), 3u);
  EXPECT_EQ(lists.PluLines[1], ";2;" + name);
  EXPECT_EQ(lists.PluLines[2], ";3");
}

// Each fixture is read both by path and from its bytes; the two entry points must agree on
// success, PLU lines and messages.
TEST(UploadRecordsReaderTest, FileAndTextReadTheSame) {
  for (int importType = 0; importType <= 3; ++importType) {
    auto path = SourceFile(
        kFixtures / (importType == 0 ? "type0.dat" : "type" + std::to_string(importType) + ".txt"));
    UploadRecords fromFile, fromText;
    bool fileRead = ReadUploadRecords(path, ImportFormat{importType, ';'}, fromFile);
    bool textRead = ReadText(testsupport::ReadFileBytes(path), importType, fromText);
    EXPECT_EQ(fileRead, textRead);
    EXPECT_EQ(fromFile.PluLines, fromText.PluLines);
    EXPECT_EQ(EntriesOf(fromFile.Messages), EntriesOf(fromText.Messages));
  }
}

}  // namespace
}  // namespace importfile
