/*
 * Runs TConverter over a temporary ImportDir filled with fixture files or generated bytes. Tests
 * then check the reported results, the outputs in ExportDir, what was moved into
 * ImportDir/Badfiles, and which inputs remain. Outputs are read back with the import reader and
 * parsed line by line, so a test compares the fields a scale receives rather than the converter's
 * text. Layout 0 is the fixed PLU file, layout 1 the record files named in IPLookupTable, and
 * layout 2 the plu_data/texte_data pair. StartAfresh lets one test loop over a table of cases.
 */
#include "service/converter/Converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "service/import/ImportRecord.h"
#include "service/import/UploadRecordsReader.h"
#include "tools/testsupport/TestSupport.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::SourceFile;
using testsupport::W;
using testsupport::WriteFileBytes;
using Fields = std::vector<std::string>;
using Reports = std::vector<std::pair<std::string, ConversionResult>>;

// Files written as the chains' back offices write them.
const fs::path kFixtures = "service/converter/tests/data";

// An import file as the batch and the scale thread read it (ImportType 1, ";").
struct ReadBack {
  // Set from ReadUploadRecords, so a test can assert the file was read at all before looking at
  // its lines.
  bool read = false;
  importfile::UploadRecords lists;
  // PluNumber, ItemCode, Price, PieceFlag, ShelfLife, Name, Price2, Tare of each PLU line.
  std::vector<Fields> plus;
};

// One PluLineState is reused for every line, so each parsed record is copied out before the next
// parse overwrites it.
ReadBack ReadImportFile(const fs::path& path, bool loadPrice2 = false) {
  ReadBack back;
  back.read = importfile::ReadUploadRecords(path, importfile::ImportFormat{1, ';'}, back.lists);
  importfile::PluLineSettings settings;
  settings.loadPrice2 = loadPrice2;
  importfile::PluLineState state;
  // The lines are copied because ParsePluLine is also given back.lists to write into while the
  // loop runs.
  auto lines = back.lists.PluLines;
  for (const auto& line : lines) {
    EXPECT_TRUE(importfile::ParsePluLine(line, settings, state, back.lists)) << line;
    const auto& r = state.Record;
    back.plus.push_back({r.PluNumber, r.ItemCode, r.Price, std::string(1, r.PieceFlag), r.ShelfLife,
                         r.Name, r.Price2, r.Tare});
  }
  return back;
}

std::vector<importfile::NamedValues::Entry> EntriesOf(const importfile::NamedValues& values) {
  return {values.begin(), values.end()};
}

class ConverterTest : public ::testing::Test {
 protected:
  // Only ImportDir is made here. Tests that put a plain file at temp_/export therefore see the
  // converter fail to make ExportDir.
  ConverterTest() {
    settings_.importDir = temp_ / "import";
    fs::create_directories(settings_.importDir);
    settings_.exportDir = temp_ / "export";
    settings_.logDir = temp_ / "log";
    settings_.pluFileName = "scale.plu";
    settings_.exportFileName = "digiscale.dat";
  }

  void Fixture(const std::string& name) {
    fs::copy_file(SourceFile(kFixtures / name), settings_.importDir / name);
  }

  ConversionResult Convert() {
    // Each call is one cycle with a fresh TConverter on the same ini path, as the host builds one
    // per tick. Reports from all calls accumulate until StartAfresh clears them.
    TConverter converter(settings_, platform::IniFile(temp_ / "ZEVRASMD.ini"));
    converter.OnConverted = [this](std::string_view file, ConversionResult result) {
      reports_.emplace_back(file, result);
    };
    return converter.Convert();
  }

  // An empty ImportDir and no reports, for the next case of a table.
  void StartAfresh(int layout) {
    // Badfiles lies inside ImportDir, so this also clears what an earlier case moved aside.
    fs::remove_all(settings_.importDir);
    fs::create_directories(settings_.importDir);
    reports_.clear();
    settings_.importFileType = layout;
  }

  // The files moved aside into ImportDir/Badfiles, by their names without the GUID, with
  // what each holds (the target of a link).
  std::map<std::string, std::string> SetAside() const {
    std::map<std::string, std::string> files;
    std::error_code none;
    // The error_code overload makes a missing Badfiles give an empty map instead of throwing.
    for (const auto& entry : fs::directory_iterator(settings_.importDir / "Badfiles", none)) {
      std::string name = entry.path().filename().string();
      EXPECT_EQ(name.front(), '{') << name;
      // A braced GUID is 38 characters, so substr(38) leaves the input's own name. A link's target
      // is recorded, not read, which shows the link itself was moved; a FIFO records "".
      files[name.substr(38)] = entry.is_symlink()        ? fs::read_symlink(entry.path()).string()
                               : entry.is_regular_file() ? ReadFileBytes(entry.path())
                                                         : "";
    }
    return files;
  }

  testsupport::TempDir temp_;
  ConverterSettings settings_;
  Reports reports_;
};

// Bytes that are no text of any layout, as a disk or a transfer gone wrong leaves them.
std::string RandomBytes(size_t size) {
  std::string bytes(size, '\0');
  // A fixed seed makes the bytes the same on every run, and each byte takes bits 16 to 23 of the
  // state.
  uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

// An input of which not one record can be read fails, gives no output, and is
// kept aside once: the next cycle neither reports it again nor finds it.
TEST_F(ConverterTest, AnInputWithoutARecordFailsOnceAndIsKeptAside) {
  const std::string text = "Dear shop,\r\nthe prices follow next week.\r\n";
  struct Case {
    int layout;
    std::string input;
    std::string bytes;
    std::string output;  // the output that must not appear
  };
  const Case cases[] = {
      {0, "scale.plu", RandomBytes(300'000), "digiscale.dat"},
      {0, "scale.plu", text, "digiscale.dat"},
      {1, "plu7.txt", RandomBytes(300'000), "digiscale007.dat"},
      {1, "plu7.txt", text, "digiscale007.dat"},
      {2, "plu_data.01", RandomBytes(300'000), "smimport005.dat"},
      {2, "plu_data.01", text, "smimport005.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout) + " " + c.bytes.substr(0, 10));
    StartAfresh(c.layout);
    // Layout 1 maps the input's name to device 7, giving digiscale007.dat. The other layouts map
    // number 1 to device 5, giving smimport005.dat for layout 2.
    settings_.ipLookupTable = c.layout == 1 ? "plu7.txt=7" : "1=5";
    settings_.deleteAfterTransform = true;
    if (c.layout == 2) Fixture("texte_data.02");
    WriteFileBytes(settings_.importDir / c.input, c.bytes);
    if (c.layout == 2) {
      fs::last_write_time(settings_.importDir / c.input,
                          fs::last_write_time(settings_.importDir / "texte_data.02"));
    }
    // Layouts 0 and 2 report under "scale.plu"; layout 1 reports under the input's own name.
    const std::string logged = c.layout == 1 ? c.input : "scale.plu";

    EXPECT_EQ(Convert(), ConversionResult::kFailed);
    // The input was moved out of ImportDir, so the second cycle finds nothing and reports nothing.
    EXPECT_EQ(Convert(), ConversionResult::kNothing);
    EXPECT_EQ(reports_, (Reports{{logged, ConversionResult::kFailed}}));
    EXPECT_FALSE(fs::exists(settings_.exportDir / c.output));
    EXPECT_FALSE(fs::exists(settings_.importDir / c.input));
    EXPECT_EQ(SetAside(), (std::map<std::string, std::string>{{c.input, c.bytes}}));
  }
}

// What can never be read as it stands (a FIFO, a link, a file above the size
// bound) is moved aside at once and reported once; a link is moved itself and
// what it points at is left alone.
TEST_F(ConverterTest, InputsThatAreNoFileToReadAreMovedAsideOnce) {
  // A size bound of 1000 puts the 1001-byte file above it.
  settings_.reading.maxBytes = 1000;
  const fs::path outside = temp_ / "outside.txt";
  WriteFileBytes(outside, "the file a link points at");
  struct Case {
    int layout;
    std::string input;
    std::function<void(const fs::path&)> make;
    std::string setAside;  // what Badfiles holds under the input's name
  };
  auto fifo = [](const fs::path& path) {
    // The FIFO is made through the shell's mkfifo command, which needs a system that has it.
    ASSERT_EQ(std::system(("mkfifo '" + path.string() + "'").c_str()), 0);
  };
  auto link = [&](const fs::path& path) { fs::create_symlink(outside, path); };
  auto large = [](const fs::path& path) { WriteFileBytes(path, std::string(1001, 'x')); };
  const Case cases[] = {
      {0, "scale.plu", fifo, ""},
      {0, "scale.plu", link, outside.string()},
      {0, "scale.plu", large, std::string(1001, 'x')},
      {1, "plu7.txt", fifo, ""},
      {1, "plu7.txt", link, outside.string()},
      {1, "plu7.txt", large, std::string(1001, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout) + " " + c.setAside.substr(0, 20));
    StartAfresh(c.layout);
    settings_.ipLookupTable = "plu7.txt=7";
    c.make(settings_.importDir / c.input);

    EXPECT_EQ(Convert(), ConversionResult::kFailed);
    EXPECT_EQ(Convert(), ConversionResult::kNothing);
    EXPECT_EQ(reports_, (Reports{{c.input, ConversionResult::kFailed}}));
    EXPECT_EQ(SetAside(), (std::map<std::string, std::string>{{c.input, c.setAside}}));
    EXPECT_EQ(ReadFileBytes(outside), "the file a link points at");
  }
}

TEST_F(ConverterTest, FixedPluFileRoundTrip) {
  settings_.importFileType = 0;
  Fixture("scale.plu");
  Fixture("sostav.msg");
  Fixture("zz.msg");
  // Blocks come from the two .msg files.
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"scale.plu", ConversionResult::kConverted}}));

  auto back = ReadImportFile(settings_.exportDir / "digiscale.dat");
  ASSERT_TRUE(back.read);
  EXPECT_EQ(back.plus,
            (std::vector<Fields>{
                {"12", "211234500000", "12,05", "0", "10", W("Колбаса докторская"), "", ""},
                {"13", "210001300000", "0,05", "0", " 5", W("Сыр российский"), "", ""}}));
  // The first block numbered 7 wins over the one of zz.msg.
  EXPECT_EQ(EntriesOf(back.lists.Ingredients),
            (std::vector<importfile::NamedValues::Entry>{
                {"12", W("Состав: свинина, говядина,;соль, специи.;Хранить при 0..+6;")}}));
  EXPECT_TRUE(back.lists.DeletedList.empty());
  // The input stays: every cycle writes the output again while it is there.
  EXPECT_TRUE(fs::exists(settings_.importDir / "scale.plu"));
  // The output is removed to show the next cycle rebuilds it from the input still in ImportDir.
  fs::remove(settings_.exportDir / "digiscale.dat");
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_TRUE(fs::exists(settings_.exportDir / "digiscale.dat"));
}

TEST_F(ConverterTest, FixedPluFileFailures) {
  settings_.importFileType = 0;
  EXPECT_EQ(Convert(), ConversionResult::kNothing);  // no input, no report

  Fixture("scale.plu");
  // A number line reading "seven" makes the block read fail, and with it the whole cycle. The
  // upper-case .MSG extension is still read.
  WriteFileBytes(settings_.importDir / "bad.MSG", "seven\r\n");
  EXPECT_EQ(Convert(), ConversionResult::kFailed);
  fs::remove(settings_.importDir / "bad.MSG");

  // An export folder that cannot be made: nothing half-written anywhere.
  WriteFileBytes(temp_ / "export", "a file where the folder should be");
  // A plain file at the ExportDir path makes the folder impossible to create.
  EXPECT_EQ(Convert(), ConversionResult::kFailed);
  // Both failures are reported under the input's name.
  EXPECT_EQ(reports_, (Reports{{"scale.plu", ConversionResult::kFailed},
                               {"scale.plu", ConversionResult::kFailed}}));
}

TEST_F(ConverterTest, RecordFilesRoundTripAndExportDir2) {
  settings_.importFileType = 1;
  settings_.exportDir2 = temp_ / "second" / "deeper";
  // Blanks around names and numbers are trimmed. An entry whose file is missing, one without "=",
  // and one with a non-numeric device are all skipped without failing the cycle.
  settings_.ipLookupTable = " plu7.txt = 7 ;missing.txt=8;broken;x.txt=seven";
  // Only device 7 is read from this table (see EntriesAndDevices), so device 7 writes to
  // ExportDir2, whose missing parent folder is made too.
  settings_.dirIPTable = "7;263;x";
  Fixture("plu7.txt");
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"plu7.txt", ConversionResult::kConverted}}));

  // Once its output is written, the layout 1 input is gone from ImportDir.
  EXPECT_FALSE(fs::exists(settings_.importDir / "plu7.txt"));
  EXPECT_FALSE(fs::exists(settings_.exportDir / "digiscale007.dat"));
  auto back = ReadImportFile(settings_.exportDir2 / "digiscale007.dat");
  ASSERT_TRUE(back.read);
  EXPECT_EQ(back.plus,
            (std::vector<Fields>{
                {"7", "230077700000", "89,9", "0", "5", W("Молоко пастеризованное"), "", ""},
                {"9", "230099900000", "1,505", "0", "10", W("Йогурт"), "", ""}}));
}

TEST_F(ConverterTest, RecordFilesOfOneDeviceShareItsOutput) {
  settings_.importFileType = 1;
  // The fixture holds two PLUs, so two files feeding device 5 give 4 lines when appended. The
  // duplicate plu7.txt=5 entry adds none.
  settings_.ipLookupTable = "plu7.txt=5;more.txt=5;plu7.txt=5";
  Fixture("plu7.txt");
  fs::copy_file(settings_.importDir / "plu7.txt", settings_.importDir / "more.txt");
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"plu7.txt", ConversionResult::kConverted},
                               {"more.txt", ConversionResult::kConverted}}));
  // Neither file replaced the other, and a pair named twice counts once.
  auto back = ReadImportFile(settings_.exportDir / "digiscale005.dat");
  EXPECT_EQ(back.plus.size(), 4u);
}

TEST_F(ConverterTest, RecordFileInputsWaitForTheirOutput) {
  settings_.importFileType = 1;
  settings_.ipLookupTable = "plu7.txt=7";
  Fixture("plu7.txt");
  {
    // Still being written by the chain: left alone.
    std::ofstream writer(settings_.importDir / "plu7.txt", std::ios::app);
    // While a stream holds the file open for append, the converter neither reads nor reports it.
    EXPECT_EQ(Convert(), ConversionResult::kNothing);
  }
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(fs::exists(settings_.exportDir / "digiscale007.dat"));

  WriteFileBytes(temp_ / "export", "a file where the folder should be");
  EXPECT_EQ(Convert(), ConversionResult::kFailed);
  // A failed output leaves the input in place for the next cycle.
  EXPECT_TRUE(fs::exists(settings_.importDir / "plu7.txt"));
  fs::remove(temp_ / "export");
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"plu7.txt", ConversionResult::kFailed},
                               {"plu7.txt", ConversionResult::kConverted}}));
  EXPECT_FALSE(fs::exists(settings_.importDir / "plu7.txt"));
}

class GorvikTest : public ConverterTest {
 protected:
  GorvikTest() {
    settings_.importFileType = 2;
    // Number 1 feeds devices 5 and 6, and number 2 feeds device 5. The repeated 1=5 adds nothing.
    settings_.ipLookupTable = "1=5,6;2=5;1=5";
    settings_.loadPrice2 = true;
    Fixture("plu_data.01");
    Fixture("texte_data.02");
  }
};

TEST_F(GorvikTest, RoundTripPerDevice) {
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"scale.plu", ConversionResult::kConverted}}));

  auto five = ReadImportFile(settings_.exportDir / "smimport005.dat", true);
  ASSERT_TRUE(five.read);
  EXPECT_EQ(
      five.plus,
      (std::vector<Fields>{
          {"101", "200000000101", "125,5", "0", "5", W("Сельдь слабосолёная"), "0", "10"},
          {"102", "200000000102", "45", "1", "30", W("Пельмени домашние 100 г."), "0", "0"}}));
  // Deletion records go to DeletedList, here only PLU 201, and only for device 5.
  ASSERT_EQ(five.lists.DeletedList.size(), 1u);
  EXPECT_EQ(five.lists.DeletedList[0].substr(0, 5), ";201;");
  EXPECT_EQ(EntriesOf(five.lists.Glaze),
            (std::vector<importfile::NamedValues::Entry>{{"101", "12,5"}}));
  EXPECT_EQ(EntriesOf(five.lists.Ingredients),
            (std::vector<importfile::NamedValues::Entry>{
                {"101", W("Состав: сельдь, соль;Хранить при 0..+4;")},
                {"201", W("Творог 9%;Хранить при +2..+6;")}}));

  auto six = ReadImportFile(settings_.exportDir / "smimport006.dat", true);
  EXPECT_EQ(six.plus.size(), 2u);
  EXPECT_TRUE(six.lists.DeletedList.empty());
  // No output is written for a device absent from the table.
  EXPECT_FALSE(fs::exists(settings_.exportDir / "smimport003.dat"));
}

TEST_F(GorvikTest, TareReachesItsFieldWithoutSecondPrices) {
  // Without second prices, Price2 reads back empty while Tare still holds 10.
  settings_.loadPrice2 = false;
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  auto six = ReadImportFile(settings_.exportDir / "smimport006.dat");
  ASSERT_EQ(six.plus.size(), 2u);
  EXPECT_EQ(six.plus[0],
            (Fields{"101", "200000000101", "125,5", "0", "5", W("Сельдь слабосолёная"), "", "10"}));
}

TEST_F(GorvikTest, StampsKeepAVersionFromBeingConvertedTwice) {
  settings_.deleteAfterTransform = false;
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  fs::remove(settings_.exportDir / "smimport005.dat");
  // With the inputs kept, the same version is not converted again even after its output is
  // removed.
  EXPECT_EQ(Convert(), ConversionResult::kNothing);
  EXPECT_FALSE(fs::exists(settings_.exportDir / "smimport005.dat"));

  // A new version of the pair, written a minute later.
  for (auto name : {"plu_data.01", "texte_data.02"}) {
    auto path = settings_.importDir / name;
    // Moving both write times forward by a minute makes a new version, which is converted again.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::minutes(1));
  }
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_TRUE(fs::exists(settings_.exportDir / "smimport005.dat"));
}

TEST_F(GorvikTest, APairWrittenFarApartIsNoPair) {
  auto path = settings_.importDir / "texte_data.02";
  fs::last_write_time(
      path, fs::last_write_time(settings_.importDir / "plu_data.01") + std::chrono::minutes(4));
  // Four minutes apart is no pair and two minutes is, so the limit lies between them.
  EXPECT_EQ(Convert(), ConversionResult::kNothing);
  fs::last_write_time(
      path, fs::last_write_time(settings_.importDir / "plu_data.01") + std::chrono::minutes(2));
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
}

TEST_F(GorvikTest, FlagFilesBackupAndDelete) {
  settings_.byFlag = true;
  settings_.deleteAfterTransform = true;
  settings_.backupAfterTransform = true;
  settings_.backupDir = temp_ / "backup" / "chain";
  WriteFileBytes(settings_.importDir / "texte_flag.02", "");
  // With byFlag, the pair waits until both flag files exist.
  EXPECT_EQ(Convert(), ConversionResult::kNothing);  // plu_flag.01 missing
  EXPECT_TRUE(reports_.empty());

  WriteFileBytes(settings_.importDir / "plu_flag.01", "");
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  for (auto name : {"plu_data.01", "plu_flag.01", "texte_data.02", "texte_flag.02"}) {
    EXPECT_FALSE(fs::exists(settings_.importDir / name)) << name;
  }
  // Each copy is named after its file and the time of the copy.
  const std::regex copyName(R"((plu_data\.01|texte_data\.02)\.\d\d\.\d\d\.\d{4} \d\d\.\d\d\.\d\d)");
  std::vector<std::string> copied;
  for (const auto& entry : fs::directory_iterator(settings_.backupDir)) {
    std::smatch name;
    std::string fileName = entry.path().filename().string();
    ASSERT_TRUE(std::regex_match(fileName, name, copyName)) << fileName;
    EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(SourceFile(kFixtures / name[1].str())));
    copied.push_back(name[1]);
  }
  std::sort(copied.begin(), copied.end());
  // Flag files are deleted but not copied, so only the two data files appear.
  EXPECT_EQ(copied, (std::vector<std::string>{"plu_data.01", "texte_data.02"}));
}

TEST_F(GorvikTest, InputsStayUntilTheOutputsAreWritten) {
  settings_.deleteAfterTransform = true;
  WriteFileBytes(temp_ / "export", "a file where the folder should be");
  // The failed output keeps both inputs despite deleteAfterTransform.
  EXPECT_EQ(Convert(), ConversionResult::kFailed);
  EXPECT_TRUE(fs::exists(settings_.importDir / "plu_data.01"));
  EXPECT_TRUE(fs::exists(settings_.importDir / "texte_data.02"));
  // Not recorded as converted: the next cycle takes the pair again.
  fs::remove(temp_ / "export");
  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"scale.plu", ConversionResult::kFailed},
                               {"scale.plu", ConversionResult::kConverted}}));
  EXPECT_FALSE(fs::exists(settings_.importDir / "plu_data.01"));
}

TEST_F(ConverterTest, LookupEntriesThatNameAFolderAreRefused) {
  settings_.importFileType = 1;
  fs::create_directories(settings_.importDir / "sub");
  for (auto name : {"sub/plu7.txt", "plu8.txt"}) {
    fs::copy_file(SourceFile(kFixtures / "plu7.txt"), settings_.importDir / name);
  }
  fs::copy_file(SourceFile(kFixtures / "plu7.txt"), temp_ / "chain.txt");
  // Refused entries include a parent path, an absolute path, paths with a forward or back slash,
  // and "..". Each is listed as written, leading blank included.
  settings_.ipLookupTable = "../chain.txt=5;" + (temp_ / "chain.txt").string() +
                            "=5;sub/plu7.txt=5; sub\\plu7.txt=5;..=5;plu8.txt=8";

  std::vector<std::string> refused;
  // Only plu8.txt=8 survives, so nothing outside ImportDir or in sub is read or removed, and
  // device 5 gets no output.
  EXPECT_EQ(ParseLookupTable(settings_.ipLookupTable, 1, ';', &refused),
            (std::vector<LookupEntry>{{"plu8.txt", 8}}));
  EXPECT_EQ(refused,
            (std::vector<std::string>{"../chain.txt=5", (temp_ / "chain.txt").string() + "=5",
                                      "sub/plu7.txt=5", " sub\\plu7.txt=5", "..=5"}));

  EXPECT_EQ(Convert(), ConversionResult::kConverted);
  EXPECT_EQ(reports_, (Reports{{"plu8.txt", ConversionResult::kConverted}}));
  EXPECT_TRUE(fs::exists(temp_ / "chain.txt"));
  EXPECT_TRUE(fs::exists(settings_.importDir / "sub" / "plu7.txt"));
  EXPECT_FALSE(fs::exists(settings_.exportDir / "digiscale005.dat"));
}

TEST(LookupTablesTest, EntriesAndDevices) {
  using Entries = std::vector<LookupEntry>;
  // A device above 255 keeps its low byte: 261 gives 5 (261 − 256). "b.txt" has no device and
  // "c.txt=x" an unreadable one, so both are skipped.
  EXPECT_EQ(ParseLookupTable(" a.txt = 5 ;b.txt;c.txt=x;d.txt=261", 1, ';'),
            (Entries{{"a.txt", 5}, {"d.txt", 5}}));
  EXPECT_EQ(ParseLookupTable("a.txt=5,b.txt=6", 1, ','), (Entries{{"a.txt", 5}, {"b.txt", 6}}));
  // In layout 2, ";" separates entries and the given separator separates devices. Empty and
  // unreadable devices are skipped.
  EXPECT_EQ(ParseLookupTable(" 1 = 5, 6 ,,x;2=5;3", 2, ','),
            (Entries{{"1", 5}, {"1", 6}, {"2", 5}}));
  // Layout 0 takes no lookup entries.
  EXPECT_TRUE(ParseLookupTable("a.txt=5", 0, ';').empty());
  // "263" yields 7 by the same low-byte rule, matching the first entry, and "x" is skipped.
  EXPECT_EQ(ParseDirTable("7; 263 ;x;", ';'), (std::set<uint8_t>{7}));
}

}  // namespace
}  // namespace converter
