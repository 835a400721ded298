/*
 * Tests ParseResultLogLine, which splits one decoded line of the service's result log into a kind,
 * scale address, code, file and text, and ReadResultLog, which reads a log file newest line first.
 * Result lines are split on commas, and status lines follow a '|' after the date and time.
 * Anything that does not match is kept whole as an unreadable row with no time. The reader tests
 * cover the byte bound that drops older lines, reading on from an earlier end offset, and refusing
 * anything but a regular file with an error that names the path.
 */
#include "configurator/data/ResultLogReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::W;
using Kind = ResultLogRow::Kind;
using Status = ResultLogRead::Status;

// Field values one parsed row should carry; the written time is checked separately by each test.
struct Expected {
  Kind kind;
  QString scale;
  std::optional<int> code;
  QString file;
  QString text;
};

// The raw line is streamed into each failure so a broken case can be found among many.
void ExpectRow(const ResultLogRow& row, const Expected& expected, const std::string& line) {
  EXPECT_EQ(row.kind, expected.kind) << line;
  EXPECT_EQ(row.scale, expected.scale) << line;
  EXPECT_EQ(row.code, expected.code) << line;
  EXPECT_EQ(row.file, expected.file) << line;
  EXPECT_EQ(row.text, expected.text) << line;
}

TEST(ResultLogLineTest, EveryLineTheServiceWritesSplitsIntoItsFields) {
  // A status text holding commas and parentheses must come back whole, not split like a result
  // line.
  const QString archived = QStringLiteral(
      "АРХИВАЦИЯ sclogo.csv (старше DaysForLog=30) ПРОИЗВЕДЕНА в C:\\SCALEUPLOAD\\LogArchive\\"
      "sclogo.csv");
  struct Case {
    std::string line;  // UTF-8 here, Windows-1251 in the file
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"01.12.2026,09:02:14,192.168.0.91,0,plu091.dat,Успешная загрузка",
       {Kind::kResult, "192.168.0.91", 0, "plu091.dat", "Успешная загрузка"}},
      // A file that could not be read has no device.
      {"01.12.2026,09:02:14,,6,Молочный отдел.dat,Ошибка чтения файла",
       {Kind::kResult, "", 6, "Молочный отдел.dat", "Ошибка чтения файла"}},
      // Pictures joined with commas, and a code text with commas of its own.
      {"01.12.2026,09:02:14,192.168.0.93,1013,93_1.jpg,93_2.jpg,Ошибка ftp.Не удается открыть "
       "папку на весах (картинки,группы,5800)",
       {Kind::kResult, "192.168.0.93", 1013, "93_1.jpg,93_2.jpg",
        "Ошибка ftp.Не удается открыть папку на весах (картинки,группы,5800)"}},
      // A code without a text (70000 written as 16 bits).
      {"01.12.2026,09:02:14,192.168.0.91,4464,plu091.dat,",
       {Kind::kResult, "192.168.0.91", 4464, "plu091.dat", ""}},
      {"01.12.2026,08:00:01|Service Started|ZevraSMD ver 1.4.2",
       {Kind::kStatus, "", std::nullopt, "", "Service Started|ZevraSMD ver 1.4.2"}},
      {"01.12.2026,08:00:01|Config Updated|CZevraSimple ver 1.4.2",
       {Kind::kStatus, "", std::nullopt, "", "Config Updated|CZevraSimple ver 1.4.2"}},
      {"01.12.2026,08:00:01|Service stopped",
       {Kind::kStatus, "", std::nullopt, "", "Service stopped"}},
      {"01.12.2026,09:02:11|192.168.0.91,StartImport,plu091.dat",
       {Kind::kStatus, "192.168.0.91", std::nullopt, "plu091.dat", "StartImport"}},
      {"01.12.2026,09:02:11||192.168.0.91,StartImport,91_3.bmp",
       {Kind::kStatus, "192.168.0.91", std::nullopt, "91_3.bmp", "StartImport"}},
      {"01.12.2026,09:02:11|" + archived.toStdString(),
       {Kind::kStatus, "", std::nullopt, "", archived}},
  };
  for (const auto& c : cases) {
    // W turns the UTF-8 literal into the bytes the file would hold before parsing.
    const ResultLogRow row = ParseResultLogLine(W(c.line));
    ExpectRow(row, c.expected, c.line);
    // The date is read day first: 01.12.2026 becomes the first of December 2026.
    EXPECT_EQ(row.written.date(), QDate(2026, 12, 1)) << c.line;
  }
}

TEST(ResultLogLineTest, ALineThatIsNotAsWrittenIsKeptWholeAsItsText) {
  for (const std::string line : {
           "01.12.2026,09:03:20,192.168.0.94,0",                 // cut after the code
           "01.12.2026,09:03:20,192.168.0.94,0,plu094.dat",      // cut before the text
           "01.12.2026,09:03:20,192.168.0.94,ошибка,plu.dat,т",  // no code
           "01.12.2026,09:03:20,192.168.0.94,70000,plu.dat,",    // above 16 bits
           "01.12.2026,09:03:20,192.168.0.94,-1,plu.dat,",
           "01.12.2026,09:03:20,192.168.0.94,-0,plu.dat,",
           "01.12.2026,09:03:20,192.168.0.94,+7,plu.dat,",
           "32.12.2026,09:03:20,192.168.0.94,0,plu.dat,т",  // no such day
           "01.12.2026,25:03:20|Service stopped",
           "01.12.2026 09:03:20|Service stopped",
           "01.12.2026,09:03:20 Service stopped",
           "Весы 91: загрузка",
           "01.12.2026,09:03:20",
       }) {
    const ResultLogRow row = ParseResultLogLine(W(line));
    // An unreadable row keeps the whole line as its text and leaves scale, code and file empty.
    ExpectRow(row, {Kind::kUnreadable, "", std::nullopt, "", QString::fromStdString(line)}, line);
    EXPECT_FALSE(row.written.isValid()) << line;
    // Unreadable rows never count as failed, whatever the line contains.
    EXPECT_FALSE(row.Failed()) << line;
  }
}

class ResultLogReaderTest : public ::testing::Test {
 protected:
  testsupport::TempDir temp_;
};

TEST_F(ResultLogReaderTest, TheFixtureReadsNewestFirstWithItsRussianTextsAndItsBrokenLine) {
  const ResultLogRead read =
      ReadResultLog(testsupport::SourceFile("configurator/data/tests/data/sclogo.csv"));
  // Any error text is printed if the fixture could not be read.
  ASSERT_EQ(read.status, Status::kRead) << read.error.toStdString();
  EXPECT_TRUE(read.error.isEmpty());
  EXPECT_FALSE(read.olderLeftOut);
  ASSERT_EQ(read.rows.size(), 9u);
  EXPECT_EQ(read.unreadable, 1);
  // The last line first, the first line last.
  ExpectRow(read.rows.front(),
            {Kind::kResult, "192.168.0.91", 0, "plu091.dat", "Успешная загрузка"}, "last");
  // The newest row carries both the date and the time of the file's last line.
  EXPECT_EQ(read.rows.front().written.date(), QDate(2026, 12, 1));
  EXPECT_EQ(read.rows.front().written.time(), QTime(9, 10, 0));
  EXPECT_EQ(read.rows.back().text, "Service Started|ZevraSMD ver 1.4.2");
  ExpectRow(read.rows[4],
            {Kind::kResult, "192.168.0.92", 2, "Молочный_отдел.dat", "Ошибка соединения"},
            "Cyrillic");
  // A result with a nonzero code, here 2, counts as failed.
  EXPECT_TRUE(read.rows[4].Failed());
  // The fixture's cut line stays in place among the rows and is the one row counted as unreadable.
  ExpectRow(read.rows[3],
            {Kind::kUnreadable, "", std::nullopt, "", "01.12.2026,09:03:20,192.168.0.94,0"},
            "broken");
}

TEST_F(ResultLogReaderTest, OfALongerFileOnlyTheNewestWholeLinesAreRead) {
  // About 20 MB of results, numbered so that the place of the cut shows.
  std::string bytes;
  int lines = 0;
  // Lines are added until the text reaches 20 MiB; lines ends as the count written, so the newest
  // is numbered lines - 1.
  for (; bytes.size() < 20u * 1024 * 1024; ++lines) {
    char line[96];
    std::snprintf(line, sizeof line, "01.12.2026,09:00:00,192.168.0.91,%d,plu%07d.dat,", lines % 3,
                  lines);
    // Each line ends in CRLF, like the fixture.
    bytes += line + W("Успешная загрузка") + "\r\n";
  }
  const fs::path path = temp_ / "sclogo.csv";
  testsupport::WriteFileBytes(path, bytes);

  const ResultLogRead read = ReadResultLog(path);
  ASSERT_EQ(read.status, Status::kRead);
  EXPECT_TRUE(read.olderLeftOut);
  EXPECT_EQ(read.unreadable, 0);  // the cut line is left out, not shown broken
  ASSERT_FALSE(read.rows.empty());
  // The newest line comes first, and its file name carries its number padded to seven digits.
  EXPECT_EQ(read.rows.front().file, QStringLiteral("plu%1.dat").arg(lines - 1, 7, 10, QChar('0')));
  // With lines of nearly equal size, the rows read should be about the read limit divided by the
  // average line length, give or take one.
  const size_t lineBytes = bytes.size() / static_cast<size_t>(lines);
  EXPECT_NEAR(static_cast<double>(read.rows.size()),
              static_cast<double>(kResultLogReadLimit) / static_cast<double>(lineBytes), 1.0);

  // At the bound exactly nothing is left out; one byte less drops the first line.
  const std::string twoLines = W("01.12.2026,09:00:00|Service stopped\r\n") +
                               W("01.12.2026,09:00:01|Service Started|ZevraSMD ver 1\r\n");
  testsupport::WriteFileBytes(path, twoLines);
  const auto size = static_cast<int64_t>(twoLines.size());
  // A bound equal to the file size reads both lines and leaves nothing out.
  EXPECT_EQ(ReadResultLog(path, size).rows.size(), 2u);
  EXPECT_FALSE(ReadResultLog(path, size).olderLeftOut);
  // One byte less cuts into the first line, which is dropped whole, so only the second line is
  // read and olderLeftOut is set.
  const ResultLogRead cut = ReadResultLog(path, size - 1);
  EXPECT_TRUE(cut.olderLeftOut);
  ASSERT_EQ(cut.rows.size(), 1u);
  EXPECT_EQ(cut.rows.front().text, "Service Started|ZevraSMD ver 1");
}

TEST_F(ResultLogReaderTest, ReadingOnFromAnEarlierEndGivesTheAppendedLinesAlone) {
  const fs::path path = temp_ / "sclogo.csv";
  const std::string first = "01.12.2026,09:00:00|Service stopped\r\n";
  // The file ends in a line without CRLF, as if the service were still writing it.
  testsupport::WriteFileBytes(path, first + "01.12.2026,09:00:01|Service");
  const ResultLogRead half = ReadResultLog(path);
  // The end offset includes the unfinished tail: 10 for the date, one comma, 8 for the time, one
  // bar and 7 for "Service" make 27 bytes.
  EXPECT_EQ(half.end, static_cast<int64_t>(first.size() + 27));
  // Without a final line break the reader reports that the file does not end with a line.
  EXPECT_FALSE(half.endsWithLine);

  testsupport::WriteFileBytes(path, first +
                                        "01.12.2026,09:00:01|Service Started|ZevraSMD ver 1\r\n" +
                                        "01.12.2026,09:00:02|Service stopped\r\n");
  // Reading starts at the earlier offset, so only the two appended lines are parsed.
  const ResultLogRead appended = ReadResultLog(path, kResultLogReadLimit, first.size());
  ASSERT_EQ(appended.status, Status::kRead);
  EXPECT_FALSE(appended.olderLeftOut);
  EXPECT_TRUE(appended.endsWithLine);
  EXPECT_EQ(appended.end, static_cast<int64_t>(fs::file_size(path)));
  ASSERT_EQ(appended.rows.size(), 2u);
  // Newest first: rows[1] is the earlier of the two appended lines.
  EXPECT_EQ(appended.rows[1].text, "Service Started|ZevraSMD ver 1");
  // More appended than the bound: what lies between is left out, and said so.
  EXPECT_TRUE(ReadResultLog(path, 40, first.size()).olderLeftOut);
}

// Links to regular files are followed, while folders, FIFOs, links to FIFOs and links to devices
// are refused.
TEST_F(ResultLogReaderTest, OnlyARegularFileIsOpenedAndARefusalNamesThePath) {
  testsupport::WriteFileBytes(temp_ / "regular.csv", "01.12.2026,09:00:00|Service stopped\r\n");
  fs::create_symlink(temp_ / "regular.csv", temp_ / "link.csv");
  fs::create_directory(temp_ / "folder.csv");
  // The FIFO is made through the shell, and the test stops if mkfifo fails.
  ASSERT_EQ(std::system(("mkfifo '" + (temp_ / "fifo.csv").string() + "'").c_str()), 0);
  fs::create_symlink(temp_ / "fifo.csv", temp_ / "fifo-link.csv");
  fs::create_symlink("/dev/zero", temp_ / "device.csv");

  struct Case {
    const char* name;
    Status status;
  };
  for (const auto& c : std::vector<Case>{{"regular.csv", Status::kRead},
                                         {"link.csv", Status::kRead},
                                         {"missing.csv", Status::kMissing},
                                         {"folder.csv", Status::kNotRegular},
                                         {"fifo.csv", Status::kNotRegular},
                                         {"fifo-link.csv", Status::kNotRegular},
                                         {"device.csv", Status::kNotRegular}}) {
    const fs::path path = temp_ / c.name;
    const ResultLogRead read = ReadResultLog(path);
    EXPECT_EQ(read.status, c.status) << c.name;
    if (c.status == Status::kRead) {
      EXPECT_EQ(read.rows.size(), 1u) << c.name;
    } else {
      EXPECT_TRUE(read.rows.empty()) << c.name;
      // A refusal gives no rows, and its error text names the path that was refused.
      EXPECT_TRUE(read.error.contains(QString::fromStdString(path.string()))) << c.name;
    }
  }
}

}  // namespace
}  // namespace configurator
