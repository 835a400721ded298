/*
 * Tests IniFile. Its writes are visible at once to other instances on the same path. It compares
 * section and key names without case, trims values, and parses integers in several notations. It
 * writes CR LF lines, runs Update as one whole replacement, keeps new files owner-only, and leaves
 * a lock file beside the ini. The fixture holds a temporary folder and test.ini in it, with
 * helpers to write and read raw bytes, list the folder and read the file's mode.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& bytes) { testsupport::WriteFileBytes(path_, bytes); }
  std::string ReadFile() { return testsupport::ReadFileBytes(path_); }
  // Every file of the folder, by name: no draft may be left behind.
  std::vector<std::string> FilesBeside() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::perms Mode() { return fs::status(path_).permissions(); }

  testsupport::TempDir temp_;
  // Members are built in declaration order, so temp_ exists before dir_ refers into it and path_
  // is built from dir_.
  const fs::path& dir_ = temp_.Path();
  fs::path path_ = dir_ / "test.ini";
};

TEST_F(IniFileTest, NamesAreComparedWithoutCaseAndValuesAreTrimmed) {
  // Spaces around the key and value are dropped; quotes are removed, but the spaces inside them
  // stay.
  WriteFile("[Common]\r\n  ExportDir =  C:\\SCALEUPLOAD \r\nquoted=\"a b \"\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("COMMON", "exportdir", "x"), "C:\\SCALEUPLOAD");
  EXPECT_EQ(ini.ReadString("common", "QUOTED", "x"), "a b ");
  EXPECT_EQ(ini.ReadString("COMMON", "missing", "fallback"), "fallback");
  // A key is found only under its own section.
  EXPECT_EQ(ini.ReadString("Other", "ExportDir", "fallback"), "fallback");
}

TEST_F(IniFileTest, MissingFileGivesEveryDefault) {
  IniFile ini(dir_ / "absent.ini");
  // With no file, every read gives its default and no section exists.
  EXPECT_EQ(ini.ReadInteger("A", "B", 7), 7);
  EXPECT_TRUE(ini.ReadBool("A", "B", true));
  EXPECT_FALSE(ini.SectionExists("A"));
}

TEST_F(IniFileTest, IntegersReadAsTheProfileReaderDoes) {
  struct Case {
    const char* text;
    int expected;
  };
  // Accepted forms are decimal with a sign and spaces, and hex with 0x or $; $FFFFFFFF wraps to -1
  // as 32 bits. Trailing text, an empty value, a decimal point, a bare 0x or a value past 32 bits
  // gives the default 99. Both int limits parse exactly.
  const Case cases[] = {
      {"12", 12},
      {" -5 ", -5},
      {"+3", 3},
      {"0x1F", 31},
      {"$10", 16},
      {"$FFFFFFFF", -1},
      {"12abc", 99},
      {"", 99},
      {"abc", 99},
      {"99999999999", 99},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"1.5", 99},
      {"0x", 99},
  };
  for (const auto& c : cases) {
    WriteFile(std::string("[S]\r\nK=") + c.text + "\r\n");
    EXPECT_EQ(IniFile(path_).ReadInteger("S", "K", 99), c.expected) << "text: " << c.text;
  }
}

TEST_F(IniFileTest, BooleansAreAnyNonZeroInteger) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"yes", true}};
  for (const auto& [text, expected] : cases) {
    WriteFile(std::string("[S]\r\nK=") + text + "\r\n");
    // "yes" is not an integer, so the read default (true) comes back.
    EXPECT_EQ(IniFile(path_).ReadBool("S", "K", true), expected) << text;
  }
}

TEST_F(IniFileTest, WritesReachTheFileAtOnceForEveryHolder) {
  IniFile writer(path_);
  IniFile reader(path_);
  writer.WriteString("COMMON", "ExportDir", "D:\\X");
  // The reader was built before the write yet sees it, through names in other case.
  EXPECT_EQ(reader.ReadString("common", "exportdir", ""), "D:\\X");
  // WriteInteger replaces the same key spelled in other case rather than adding a second one.
  writer.WriteInteger("common", "EXPORTDIR", 5);
  EXPECT_EQ(reader.ReadInteger("COMMON", "ExportDir", 0), 5);
}

TEST_F(IniFileTest, FileIsWrittenWithCrLfAndKeepsWindows1251Bytes) {
  IniFile ini(path_);
  ini.WriteString("COMMON", "ThanksString", "\xD1\xEF\xE0\xF1\xE8\xE1\xEE");  // "Спасибо"
  ini.WriteBool("COMMON", "TextToOEM", true);
  ini.WriteInteger("Devices", "TotalNumber", 1);
  ini.WriteString("COMMON", "ThanksString", "\xC4\xE0");  // replaced in place
  // Headers and keys keep the spelling of their first write; the rewritten ThanksString stays in
  // its first place, before TextToOEM.
  EXPECT_EQ(ReadFile(),
            "[COMMON]\r\nThanksString=\xC4\xE0\r\nTextToOEM=1\r\n"
            "[Devices]\r\nTotalNumber=1\r\n");
  // The bytes read back are exactly the bytes written.
  EXPECT_EQ(ini.ReadString("COMMON", "ThanksString", ""), "\xC4\xE0");
}

TEST_F(IniFileTest, NewKeyGoesAtTheEndOfItsSectionBeforeBlankLines) {
  WriteFile("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  IniFile(path_).WriteString("a", "z", "3");
  // z=3 goes after x=1 but before the blank line that separates [A] from [B]; the section name a
  // matches [A].
  EXPECT_EQ(ReadFile(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
}

TEST_F(IniFileTest, LineEndsInAValueCannotStartANewKey) {
  IniFile ini(path_);
  ini.WriteString("COMMON", "MonitorIP", "1\r\n[COMMON]\r\nExportDir=/");
  // Only MonitorIP is a key of COMMON, so the line ends in the value did not become new lines of
  // the file.
  EXPECT_EQ(ini.ReadSectionKeys("COMMON"), std::vector<std::string>{"MonitorIP"});
}

TEST_F(IniFileTest, SectionsAndKeysAreErasedAndExistOnlyWithKeys) {
  WriteFile("[Empty]\r\n[Devices]\r\nTotalNumber=2\r\nScale1=91\r\n[Keep]\r\nk=v\r\n");
  IniFile ini(path_);
  // [Empty] has no keys, so it does not count as a section, though its header stays in the file,
  // as the last check shows.
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.SectionExists("devices"));
  EXPECT_TRUE(ini.ValueExists("DEVICES", "scale1"));
  // Keys come back in file order, spelled as written.
  EXPECT_EQ(ini.ReadSectionKeys("Devices"), (std::vector<std::string>{"TotalNumber", "Scale1"}));
  ini.DeleteKey("Devices", "SCALE1");
  EXPECT_FALSE(ini.ValueExists("Devices", "Scale1"));
  ini.EraseSection("devices");
  EXPECT_FALSE(ini.SectionExists("Devices"));
  // EraseSection removes the header and all its keys; the other sections and the keyless [Empty]
  // remain.
  EXPECT_EQ(ReadFile(), "[Empty]\r\n[Keep]\r\nk=v\r\n");
}

TEST_F(IniFileTest, WriteToAFolderThatIsNotThereThrows) {
  IniFile ini(dir_ / "no" / "such" / "folder.ini");
  // Writing needs the folder to exist; without it, IniError is thrown.
  EXPECT_THROW(ini.WriteString("A", "B", "C"), IniError);
}

TEST_F(IniFileTest, AnUpdateIsSeenWholeOrNotAtAll) {
  IniFile ini(path_);
  ini.WriteString("Keep", "Results", "1");
  ini.WriteString("Devices", "Scale1", "91");
  const std::string before = testsupport::ReadFileBytes(path_);
  IniFile other(path_);

  // Half-way through, the file still holds none of the edits; a throw leaves it as it was.
  EXPECT_THROW(ini.Update([&](IniFile& draft) {
    draft.EraseSection("Devices");
    draft.WriteString("Devices", "Scale1", "92");
    EXPECT_EQ(other.ReadString("Devices", "Scale1", ""), "91");
    throw IniError("stored half");
  }),
               IniError);
  // The throw propagates out of Update, and the file keeps every byte it had.
  EXPECT_EQ(testsupport::ReadFileBytes(path_), before);
  EXPECT_EQ(FilesBeside(), std::vector<std::string>({"test.ini", "test.ini.lock"}));

  // Update returns the file's content from before the update, which Restore writes back.
  std::string replaced = ini.Update([](IniFile& draft) {
    draft.EraseSection("Devices");
    draft.WriteString("Devices", "Scale1", "92");
  });
  EXPECT_EQ(replaced, before);
  EXPECT_EQ(other.ReadString("Devices", "Scale1", ""), "92");
  // Keep is untouched by the erase of Devices.
  EXPECT_EQ(other.ReadString("Keep", "Results", ""), "1");
  ini.Restore(replaced);
  EXPECT_EQ(testsupport::ReadFileBytes(path_), before);
}

TEST_F(IniFileTest, ANewFileIsTheOwnersOnlyAndAReplacementNeverWidensTheMode) {
  IniFile ini(path_);
  ini.WriteString("SERVER_PARAMETERS", "FtpPassword5800", "secret");
  // A file this object creates gets owner read and write only.
  EXPECT_EQ(Mode(), fs::perms::owner_read | fs::perms::owner_write);

  using enum fs::perms;
  struct Case {
    fs::perms before;
    fs::perms after;
  };
  // Each case sets a mode, then does a plain write and an Update: group bits are kept, others'
  // bits are removed, and owner-only stays owner-only.
  const Case cases[] = {
      {owner_read | owner_write | group_read, owner_read | owner_write | group_read},
      // Others lose their reading of a file that may hold passwords.
      {owner_read | owner_write | group_read | others_read, owner_read | owner_write | group_read},
      {owner_read | owner_write | others_read | others_write, owner_read | owner_write},
      {owner_read | owner_write, owner_read | owner_write},
  };
  for (const auto& c : cases) {
    fs::permissions(path_, c.before);
    ini.WriteString("A", "B", "1");
    // The mode is printed as an integer to identify the failing case.
    EXPECT_EQ(Mode(), c.after) << static_cast<int>(c.before);
    ini.Update([](IniFile& draft) { draft.WriteString("A", "C", "2"); });
    EXPECT_EQ(Mode(), c.after) << static_cast<int>(c.before);
  }
}

TEST_F(IniFileTest, WritersOfOneFileNeverLoseEachOthersKeys) {
  // Each writer reads the whole file, changes one key and replaces the file: without
  // one lock around that, a writer puts back a file without the other's last key.
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w] {
      IniFile ini(path_);
      for (int k = 0; k < kKeys; ++k) {
        // Odd keys go through plain writes and even keys through Update, so both paths contend for
        // the file at once.
        if (k % 2) {
          ini.WriteInteger("W" + std::to_string(w), "K" + std::to_string(k), k);
        } else {
          ini.Update([&](IniFile& draft) {
            draft.WriteInteger("W" + std::to_string(w), "K" + std::to_string(k), k);
          });
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  IniFile ini(path_);
  for (int w = 0; w < kWriters; ++w) {
    // Each writer's section must hold all 40 keys; any lost update would show as fewer.
    EXPECT_EQ(ini.ReadSectionKeys("W" + std::to_string(w)).size(), size_t{kKeys}) << w;
  }
  // The lock file stays after the writers finish, but no draft file does.
  EXPECT_EQ(FilesBeside(), std::vector<std::string>({"test.ini", "test.ini.lock"}));
}

}  // namespace
}  // namespace platform
