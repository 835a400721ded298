/*
 * Tests the result-code table and what is built on it. ResultText gives a code's fixed text,
 * ResultRowOf finds the row whose range holds a code, and FileFateOf and UnloadedFate decide what
 * becomes of a loaded file under FateSettings. ResultLog writes result and status lines to
 * sclogo.csv in Windows-1251. Codes without a row get an empty text and are kept for retry. The
 * file tests strip the date and time, which a separate test checks by pattern.
 */
#include "service/runtime/ResultCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "common/Cp1251.h"
#include "platform/Iconv.h"
#include "service/runtime/ResultLog.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

TEST(ResultTextTest, CodesGiveTheirFixedTexts) {
  // One text covers the whole range 10000 to 59999; 60000 and negative codes have none.
  const std::string configurator = "Ошибка загрузки данных программой CZevraSimple.exe. ";
  const std::pair<int32_t, std::string> cases[] = {
      {0, "Успешная загрузка"},
      {5, "TERMINATE"},
      {11, ""},
      {18, " Выход plu за диапазон  1...420 "},
      {20, "Импорт завершен не полностью: недостаточно памяти на весах"},
      {21, " Выход plu  за диапазон  1000...1200 "},
      {1012, ""},
      {1015, "Ошибка ftp.Не удается открыть папку на весах (картинки,plu)"},
      {2002, "HRES_LABELOAD_ERRFILENAME"},
      {3003, "Ошибка обработки картинки. Ошибочный номер картинки"},
      {9999, ""},
      {10000, configurator},
      {15000, configurator},
      {45000, configurator},
      {59999, configurator},
      {60000, ""},
      {-1, ""},
  };
  // Codes outside every row, such as 11, 1012 and 9999, give an empty text.
  for (const auto& [code, text] : cases) EXPECT_EQ(ResultText(code), text) << code;
}

TEST(ResultTextTest, EveryRowHasATextAndCoversOnlyItsOwnCodes) {
  // Each row must map its first code and, when lastCode is set, its last code back to itself, but
  // not the code just past its range.
  for (const auto& row : ResultCodes()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_FALSE(row.text.empty());
    EXPECT_EQ(ResultRowOf(row.code), &row);
    if (row.lastCode != 0) {
      EXPECT_EQ(ResultRowOf(row.lastCode), &row);
    }
    EXPECT_NE(ResultRowOf(std::max(row.code, row.lastCode) + 1), &row);
  }
  // The codes that once had no text.
  for (int32_t code : {23, 24, 26, 5000}) EXPECT_FALSE(ResultText(code).empty()) << code;
}

TEST(FileFateTest, SettingsTurnTheFateOfFailedFilesOnly) {
  using enum FileFate;
  struct Case {
    int32_t code;
    FateSettings settings;
    FileFate fate;
  };
  // Success is always deleted. Code 3 is kept by default, deleted with delUnloadedFiles and sent
  // to bad files with allUnloadedToBad. Code 10 always goes to bad files, and 7 and 20 go to
  // unsent. Code 20 still goes to unsent with delUnloadedFiles, but to bad files with
  // allUnloadedToBad. Codes without a row, and 20003, are kept.
  const Case cases[] = {
      {0, {}, kDeleted},
      {0, {.allUnloadedToBad = true, .delUnloadedFiles = true}, kDeleted},
      {3, {}, kKeptForRetry},
      {11, {}, kKeptForRetry},  // no row
      {3, {.delUnloadedFiles = true}, kDeleted},
      {3, {.allUnloadedToBad = true}, kBadfiles},
      {10, {}, kBadfiles},
      {10, {.delUnloadedFiles = true}, kBadfiles},
      {7, {}, kUnsent},
      {20, {.delUnloadedFiles = true}, kUnsent},
      {20, {.allUnloadedToBad = true}, kBadfiles},
      {20003, {}, kKeptForRetry},
  };
  for (const auto& c : cases) EXPECT_EQ(FileFateOf(c.code, c.settings), c.fate) << c.code;
  // With no code at all, only delUnloadedFiles decides: keep, or delete.
  EXPECT_EQ(UnloadedFate({}), kKeptForRetry);
  EXPECT_EQ(UnloadedFate({.delUnloadedFiles = true}), kDeleted);
}

TEST(ResultLogTest, LinesAreWindows1251WithTheCodeAsUnsigned16Bits) {
  testsupport::TempDir dir;
  ResultLog results(dir.Path());
  ASSERT_TRUE(results.WriteResultLine("127.0.0.91", 0, "smimport091.dat"));
  // 70000 is written as 70000 - 65536 = 4464, and gets no text.
  ASSERT_TRUE(results.WriteResultLine("127.0.0.92", 70000, "all.dat"));
  ASSERT_TRUE(results.WriteStatusLine("Service stopped"));
  auto bytes = testsupport::ReadFileBytes(dir / "sclogo.csv");

  // Strip the date and time, which the format tests check.
  std::vector<std::string> tails;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    // The 19 bytes skipped are the date (10), a comma and the time (8).
    tails.push_back(bytes.substr(start + 19, end - start - 19));
    start = end + 2;
  }
  auto success = *platform::SystemConvert("UTF-8", "CP1251", "Успешная загрузка");
  // A result line holds address, code, file name and text, comma-separated; a status line starts
  // with a bar.
  EXPECT_EQ(tails, (std::vector<std::string>{",127.0.0.91,0,smimport091.dat," + success,
                                             ",127.0.0.92,4464,all.dat,", "|Service stopped"}));
}

TEST(ResultLogTest, DateAndTimeUseTheShopsShortDateAndLongTime) {
  auto moment = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  auto line = ResultLog::FormatStatusLine(moment, "x");
  // Date and time are separated by a comma, and the text follows a bar.
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d\d\.\d\d\.\d{4},\d\d:\d\d:\d\d\|x)"))) << line;
}

TEST(ResultLogTest, ALineThatCannotBeWrittenIsReported) {
  testsupport::TempDir dir;
  // The directory does not exist, so the write reports false.
  ResultLog results(dir / "missing");
  EXPECT_FALSE(results.WriteStatusLine("Service stopped"));
}

}  // namespace
}  // namespace runtime
