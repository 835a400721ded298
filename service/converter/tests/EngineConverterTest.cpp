/*
 * Tests the converter host. It checks what the host's first start writes into the settings file's
 * converter section, and how later starts read that section and the common keys. It also checks
 * that the once-a-second timer converts an import file and appends a log line, and that a log
 * folder clashing with the import or export folder refuses the host so it never converts. Each
 * fixture test works in its own temporary folder, and the service paths point at that folder's
 * settings file.
 */
#include "service/converter/EngineConverter.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "tools/testsupport/TestSupport.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFileBytes;
using testsupport::SourceFile;
using testsupport::WriteFileBytes;

class EngineConverterTest : public ::testing::Test {
 protected:
  platform::IniFile Ini() const { return platform::IniFile(paths_.IniFile()); }
  // Settings that convert temp/in/plu7.txt into temp/out every second.
  void ConvertEverySecond(const fs::path& logDir) {
    // Only the import folder is made here; the export folder is not, so ARefusedHostNeverConverts
    // can check that it never appears.
    fs::create_directories(temp_ / "in");
    // Interval=1 lets the timer fire each second, and IPLookupTable maps plu7.txt to 7; the timer
    // test expects the output of plu7.txt as digiscale007.dat.
    WriteFileBytes(paths_.IniFile(),
                   "[TODIGI_CONVERTER]\r\nInterval=1\r\nImportFileType=1\r\n"
                   "IPLookupTable=plu7.txt=7\r\nImportDir=" +
                       (temp_ / "in").string() + "\r\nExportDir=" + (temp_ / "out").string() +
                       "\r\nLogDir=" + logDir.string() + "\r\n");
  }

  // temp_ is declared before paths_, so it is constructed first and its path is ready when paths_
  // is built from it.
  testsupport::TempDir temp_;
  runtime::ServicePaths paths_{temp_.Path()};
};

TEST_F(EngineConverterTest, FirstStartWritesTheSectionAndStaysIdle) {
  // Only the common section exists, so the host finds no converter section and must write one with
  // every default.
  WriteFileBytes(paths_.IniFile(), "[COMMON]\r\nListSeparator=,\r\n");
  TEngineConverter host(paths_);
  // The first start stays idle with interval 0, even though it writes 10 for the starts after it.
  EXPECT_EQ(host.Settings().interval, 0);
  auto ini = Ini();
  // Every key the first start writes, with its default; the size check below shows the section
  // holds these fifteen and nothing more.
  const std::pair<const char*, std::string> written[] = {
      {"ExportDir", (temp_ / "SCALEUPLOAD/ExportDir").string()},
      {"ImportDir", (temp_ / "SCALEUPLOAD/ImportDir").string()},
      {"LogDir", (temp_ / "SCALEUPLOAD/LogDir").string()},
      {"Interval", "10"},
      {"PLUFileName", "scale.plu"},
      {"ExportFileName", "digiscale.dat"},
      {"ImportFileType", "2"},
      {"IPLookupTable", ""},
      {"BarcodePrefix", "23"},
      {"ExportDir2", ""},
      {"DirIPTable", ""},
      {"DeleteAfterTransform", "0"},
      {"BackupAfterTransform", "0"},
      {"BackupDir", ""},
      {"ByFlag", "0"},
  };
  for (const auto& [key, value] : written) {
    EXPECT_TRUE(ini.ValueExists(kConverterSection, key)) << key;
    EXPECT_EQ(ini.ReadString(kConverterSection, key, "?"), value) << key;
  }
  EXPECT_EQ(ini.ReadSectionKeys(kConverterSection).size(), std::size(written));
  // The file spells this key IPLookuptable, yet the lookup above by IPLookupTable found it, so key
  // names match regardless of case.
  EXPECT_NE(ReadFileBytes(paths_.IniFile()).find("IPLookuptable="), std::string::npos);

  // The next start reads what the first one wrote.
  TEngineConverter next(paths_);
  EXPECT_EQ(next.Settings().interval, 10);
  EXPECT_EQ(next.Settings().importFileType, 2);
  // The separator comes from ListSeparator in the common section written before the first start.
  EXPECT_EQ(next.Settings().separator, ',');
  // Ing25Instead14 and OneLineFont were not among the first start's keys; they exist once the
  // second start has run.
  EXPECT_TRUE(ini.ReadBool(kConverterSection, "Ing25Instead14", false));
  EXPECT_EQ(ini.ReadString(kConverterSection, "OneLineFont", ""), "0");
}

TEST_F(EngineConverterTest, ReadsTheSectionAndTheServiceKeys) {
  // Checks that backslashes in ImportDir come back as forward slashes and that the lowercase key
  // name is still found. Unset keys take their defaults, and the separator falls back to ';' when
  // ListSeparator is absent.
  WriteFileBytes(paths_.IniFile(),
                 "[COMMON]\r\nLoadPrice2=1\r\nMaxImportFileSize=1\r\n"
                 "[TODIGI_CONVERTER]\r\nInterval=0\r\nImportDir=C:\\chain\\in\r\n"
                 "iplookuptable=a.txt=5\r\nIng25Instead14=0\r\nOneLineFont=m2\r\n");
  TEngineConverter host(paths_);
  const auto& s = host.Settings();
  EXPECT_EQ(s.importDir, "C:/chain/in");
  EXPECT_EQ(s.ipLookupTable, "a.txt=5");
  EXPECT_EQ(s.exportFileName, "digiscale.dat");
  EXPECT_EQ(s.separator, ';');
  EXPECT_TRUE(s.loadPrice2);
  EXPECT_FALSE(s.ing25Instead14);
  EXPECT_EQ(s.oneLineFont, "m2");
  // MaxImportFileSize counts mebibytes: 1 becomes 1 << 20 = 1048576 bytes.
  EXPECT_EQ(s.reading.maxBytes, 1u << 20);
}

TEST_F(EngineConverterTest, TimerConvertsAndLogs) {
  ConvertEverySecond(temp_ / "log");
  TEngineConverter host(paths_);
  fs::copy_file(SourceFile("service/converter/tests/data/plu7.txt"), temp_ / "in" / "plu7.txt");
  // Polls for at most 100 × 50 ms = 5 s until the first conversion has written its log file.
  for (int i = 0; i < 100 && !fs::exists(temp_ / "log" / "converterlog.csv"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  host.Stop();
  EXPECT_TRUE(fs::exists(temp_ / "out" / "digiscale007.dat"));
  // The whole file must be exactly one line: an empty first field, a dd.mm.yyyy hh:mm:ss time, the
  // file name and the two-digit result, ending in CRLF.
  const std::regex line(R"(;\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d;plu7\.txt;01\r\n)");
  EXPECT_TRUE(std::regex_match(ReadFileBytes(temp_ / "log" / "converterlog.csv"), line))
      << ReadFileBytes(temp_ / "log" / "converterlog.csv");

  // Exactly two lines are expected afterwards, so kNothing adds no line and kFailed adds one
  // ending in FF.
  host.WriteConverterLog("scale.plu", ConversionResult::kNothing);
  host.WriteConverterLog("scale.plu", ConversionResult::kFailed);
  const std::regex twoLines(R"((;[\d. :]{19};[^;]+;[0-9A-F]{2}\r\n){2})");
  std::string log = ReadFileBytes(temp_ / "log" / "converterlog.csv");
  EXPECT_TRUE(std::regex_match(log, twoLines)) << log;
  EXPECT_TRUE(log.ends_with(";scale.plu;FF\r\n")) << log;
}

TEST(ConverterSettingsTest, LogDirMayBeNeitherExportDirNorImportDir) {
  testsupport::TempDir temp;
  fs::create_directories(temp / "out");
  fs::create_directory_symlink(temp / "out", temp / "out-link");
  ConverterSettings settings;
  settings.exportDir = temp / "out";
  settings.importDir = temp / "in";
  struct Case {
    fs::path logDir;
    std::string refusedAs;  // empty: allowed
  };
  // temp/in and temp/x are never created, so the ImportDir cases match by the path's form
  // (trailing slash, ".." step). The out-link case matches only once the symlink is resolved to
  // out.
  const Case cases[] = {
      {temp / "log", ""},          {"", ""},
      {temp / "out", "ExportDir"}, {temp / "out-link", "ExportDir"},
      {temp / "in/", "ImportDir"}, {temp / "x" / ".." / "in", "ImportDir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logDir.string());
    settings.logDir = c.logDir;
    std::string why = WhyRefused(settings);
    if (c.refusedAs.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_TRUE(why.starts_with("TODIGI_CONVERTER.LogDir " + c.logDir.string() + " is its " +
                                  c.refusedAs + ":"))
          << why;
    }
  }
}

// With LogDir equal to ImportDir, the host is refused when built. Even after 1.5 s, past one timer
// interval, the import file is still there and no export folder appears.
TEST_F(EngineConverterTest, ARefusedHostNeverConverts) {
  ConvertEverySecond(temp_ / "in");
  fs::copy_file(SourceFile("service/converter/tests/data/plu7.txt"), temp_ / "in" / "plu7.txt");
  TEngineConverter host(paths_);
  EXPECT_NE(host.Refusal(), "");
  std::this_thread::sleep_for(1500ms);
  host.Stop();
  EXPECT_TRUE(fs::exists(temp_ / "in" / "plu7.txt"));
  EXPECT_FALSE(fs::exists(temp_ / "out"));
}

}  // namespace
}  // namespace converter
