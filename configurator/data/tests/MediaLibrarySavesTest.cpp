// The media library's start-up repair, logo check and the saves of its pages,
// on a temporary program folder.
#include "configurator/data/MediaLibrarySaves.h"

#include <gtest/gtest.h>

#include "common/HexRecordParser.h"
#include "configurator/data/tests/RegistryFixture.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::BmpFile;
using testsupport::ReadFileBytes;
using testsupport::W;
using testsupport::WriteFileBytes;

// Views the bytes as a std::string of the same length, so zero bytes inside a bitmap survive;
// WriteFileBytes takes the file's content as a string.
std::string Text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Stores value little-endian in the four bytes from at onward, e.g. Put32(b, 10, 62) writes 3E 00
// 00 00 at offsets 10 to 13; at + 3 must lie inside the vector, since nothing checks it.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Lists only the direct entries of folder, with no recursion, and throws if the folder is missing.
std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the result independent of directory order; it compares bytes, so upper-case
  // names come first, e.g. "F38.DAT" before "f34.dat".
  std::ranges::sort(names);
  return names;
}

// The records of a one-line hex file, each with its number and data length;
// the walk must take the whole line.
std::vector<std::pair<int64_t, size_t>> Records(const std::string& file) {
  // Only the text before the first CRLF is walked; with no CRLF, find gives npos and the whole
  // file is taken.
  const std::string line = file.substr(0, file.find("\r\n"));
  std::vector<std::pair<int64_t, size_t>> records;
  // The returned text must equal the line itself; that is how the test checks that the walk
  // covered the whole line.
  const std::string rewritten = common::ParseHexRecords(
      line,
      [&records](common::TRecord38& record) {
        // Each record gives a pair: the value of field 0 as its number and the byte count of field
        // 3 as its data length.
        records.emplace_back(record.fields[0].value, record.fields[3].bytes.size());
      },
      common::EmptyData::kRejected);
  EXPECT_EQ(rewritten, line);
  return records;
}

// Builds on RegistryFixture's temporary program folder temp_. The library keeps its slots under
// Root(): PATTERN0 to PATTERN5, LOGO0 to LOGO5 and PICT0 to PICT9.
class MediaLibraryTest : public testing::RegistryFixture {
 protected:
  fs::path Root() const { return temp_ / "Pattern"; }
  fs::path Slot(int n) const { return Root() / ("PATTERN" + std::to_string(n)); }
  // A new MediaLibrary over the same folder on each call, so it sees whatever Load or a save has
  // written there.
  MediaLibrary Library() const { return MediaLibrary(temp_.Path()); }

  // A chosen label format in a folder of its own.
  fs::path Format(const std::string& folder, const std::vector<std::string>& files) {
    // Each file's content is its own relative path, so a later read shows which copy ended up in a
    // slot, e.g. "Pattern/PATTERN1/F34_A.dat".
    fs::path dir = temp_ / folder;
    fs::create_directories(dir);
    for (const auto& name : files) WriteFileBytes(dir / name, folder + "/" + name);
    return dir;
  }
};

TEST_F(MediaLibraryTest, AFirstStartMakesEveryFolderAndTheBuiltInContent) {
  // The program folder is empty here, so this Load is a first start.
  Load();
  for (int n = 0; n < 6; ++n) {
    // Each of the six pattern slots holds exactly the two built-in files.
    EXPECT_EQ(FileNames(Slot(n)), (std::vector<std::string>{"f34.dat", "f38.dat"})) << n;
  }
  // Picture folders are only created; a picture slot with no file reads as no image.
  for (int n = 0; n < 10; ++n) EXPECT_TRUE(fs::is_directory(Root() / ("PICT" + std::to_string(n))));
  // LOGO2 is created but left empty; only LOGO0 and LOGO1 get built-in logos.
  EXPECT_TRUE(fs::is_empty(Root() / "LOGO2"));

  // Label format and texts are hex records a scale loader walks whole.
  EXPECT_EQ(Records(ReadFileBytes(Slot(0) / "f34.dat")),
            (std::vector<std::pair<int64_t, size_t>>{{1, 40}}));
  // The texts file has two records: number 1 with 3 data bytes and number 2 with 4.
  EXPECT_EQ(Records(ReadFileBytes(Slot(0) / "f38.dat")),
            (std::vector<std::pair<int64_t, size_t>>{{1, 3}, {2, 4}}));

  // Two different 128 x 64 monochrome logos, pixels at offset 62.
  std::string first = ReadFileBytes(Root() / "LOGO0" / "Logo0.bmp");
  std::string second = ReadFileBytes(Root() / "LOGO1" / "Logo1.bmp");
  for (const std::string* logo : {&first, &second}) {
    // 1086 = 62 header bytes + 1024 pixel bytes: a 128-pixel one-bit row is 16 bytes, already a
    // multiple of four, and there are 64 rows.
    ASSERT_EQ(logo->size(), 1086u);
    // Bytes 10 to 13 hold the little-endian offset of the pixels, 0x3E = 62.
    EXPECT_EQ(logo->substr(10, 4), std::string("\x3E\0\0\0", 4));
  }
  EXPECT_NE(first, second);
  std::string readError;
  EXPECT_TRUE(IsLogoBitmap(Root() / "LOGO1" / "Logo1.bmp", readError));
  // The logo of slot 0 reads back through the library as an image.
  EXPECT_TRUE(LoadLogoImage(Library(), 0));
}

TEST_F(MediaLibraryTest, AtStartOnlySlotsWithoutAWholeFormatAreRefilled) {
  // Upper-case F34 still pairs with f38 of the same rest, so slot 1 counts as a whole format.
  Format("Pattern/PATTERN1", {"F34_A.dat", "f38_A.dat"});
  // f34.dat with no f38 is not a format, so slot 2 is refilled, and the stray notes.txt is gone
  // afterwards.
  Format("Pattern/PATTERN2", {"f34.dat", "notes.txt"});
  fs::create_directories(Root() / "LOGO0");
  // A logo file that is not a bitmap at all is still kept by the start.
  WriteFileBytes(Root() / "LOGO0" / "Logo0.bmp", "own logo");
  // A save cut between its renames: the old format beside the slot returns.
  Format("Pattern/PATTERN4.old", {"f34_B.dat", "f38_B.dat"});
  Load();
  // Slot 4 had no folder; its .old folder takes its place instead of the built-in pair.
  EXPECT_EQ(FileNames(Slot(4)), (std::vector<std::string>{"f34_B.dat", "f38_B.dat"}));
  // F34_A.dat with f38_A.dat is a format (rest "_A.dat"); f34.dat alone is not.
  EXPECT_EQ(FileNames(Slot(1)), (std::vector<std::string>{"F34_A.dat", "f38_A.dat"}));
  // The content proves the files were left where they were, not rewritten.
  EXPECT_EQ(ReadFileBytes(Slot(1) / "F34_A.dat"), "Pattern/PATTERN1/F34_A.dat");
  EXPECT_EQ(FileNames(Slot(2)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
  // A refilled slot gets the built-in format, the same text a first start writes.
  EXPECT_EQ(ReadFileBytes(Slot(2) / "f34.dat"), BuiltInLabelFormat());
  EXPECT_EQ(ReadFileBytes(Root() / "LOGO0" / "Logo0.bmp"), "own logo");
}

// Each case puts a plain file where one folder belongs; Load must fail with that folder's text.
// Logo slots are counted from 1 in the text (LOGO0 gives 1), picture slots from 0.
TEST_F(MediaLibraryTest, AFolderThatCannotBeMadeEndsTheStartWithItsText) {
  const struct {
    const char* inTheWay;
    const char* text;
  } cases[] = {
      {"Pattern", "Не удалось создать каталог для шаблонов."},
      {"Pattern/PATTERN2", "Не удалось создать каталог для шаблона"},
      {"Pattern/LOGO0", "Не удалось создать каталог для логотипа 1"},
      {"Pattern/PICT0", "Не удалось создать каталог для картинки 0."},
      {"Pattern/PICT9", "Не удалось создать каталог для картинки 9."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inTheWay);
    // Each case starts from an empty Pattern tree, so only its own blocking file is in the way.
    fs::remove_all(Root());
    fs::create_directories((temp_ / c.inTheWay).parent_path());
    WriteFileBytes(temp_ / c.inTheWay, "a file where a folder belongs");
    // A fresh TDevices per case, so the false result and the error text of its Load can be checked
    // directly.
    TDevices devices(temp_.Path(), log_, ServiceHome());
    std::string error;
    EXPECT_FALSE(devices.Load(error));
    EXPECT_EQ(error, c.text);
  }
}

TEST_F(MediaLibraryTest, OnlyA128By64OneBitHeaderIsALogo) {
  const auto oneBit = BmpFile(128, 64, 1);
  // Copies the one-bit reference and applies one change, so each case differs from a valid logo in
  // a single field.
  auto edited = [&](auto change) {
    auto bytes = oneBit;
    change(bytes);
    return bytes;
  };
  auto fourBitAt62 = BmpFile(128, 64, 4);
  // The 4-bit file gets the one-bit offset 62, so only its bit depth tells it apart from a logo.
  Put32(fourBitAt62, 10, 62);
  // The short core header: 12 bytes, 16-bit width and height.
  std::vector<uint8_t> core(1056, 0);
  core[0] = 'B';
  core[1] = 'M';
  Put32(core, 10, 62);
  // A header size of 12 at offset 14 selects the core form; width 128 and height 64 go into the
  // low bytes of its 16-bit fields at 18 and 20.
  Put32(core, 14, 12);
  core[18] = 128;
  core[20] = 64;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool logo;
    bool unreadable;
  } cases[] = {
      {"128 x 64, 1 bit", oneBit, true, false},
      {"core header", core, true, false},
      {"top-down", edited([](auto& b) { Put32(b, 22, static_cast<uint32_t>(-64)); }), false, false},
      {"128 x 65", BmpFile(128, 65, 1), false, false},
      {"4 bits", BmpFile(128, 64, 4), false, false},
      {"4 bits at offset 62", fourBitAt62, false, false},
      {"compressed", edited([](auto& b) { Put32(b, 30, 1); }), false, false},
      {"not BM", edited([](auto& b) { b[0] = 'X'; }), false, false},
      {"100000 x 100000", edited([](auto& b) {
         Put32(b, 18, 100000);
         Put32(b, 22, 100000);
       }),
       false, false},
      {"cut in the file header", {oneBit.begin(), oneBit.begin() + 10}, false, true},
      {"cut in the info header", {oneBit.begin(), oneBit.begin() + 30}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp_ / "logo.bmp";
    WriteFileBytes(file, Text(c.bytes));
    // readError starts as "stale", so the check sees it cleared to "" on every readable file and
    // not merely left alone.
    std::string readError = "stale";
    EXPECT_EQ(IsLogoBitmap(file, readError), c.logo);
    EXPECT_EQ(readError, c.unreadable ? "Ошибка чтения файла логотипа " + file.string() : "");
  }
  std::string readError;
  // For a missing file any error text will do; only that some text is set is checked.
  EXPECT_FALSE(IsLogoBitmap(temp_ / "missing.bmp", readError));
  EXPECT_FALSE(readError.empty());
}

TEST_F(MediaLibraryTest, ADamagedBitmapReadsAsNoImage) {
  Load();
  auto huge = BmpFile(128, 64, 1);
  // The header claims 100000 x 100000 pixels in a file of a few hundred bytes; it must read as no
  // image.
  Put32(huge, 18, 100000);
  Put32(huge, 22, 100000);
  const MediaLibrary library = Library();
  const auto whole = BmpFile(8, 8, 24);
  // The second file is an 8 x 8 24-bit bitmap cut after 60 bytes, inside its headers.
  for (const auto& bytes : {huge, std::vector<uint8_t>(whole.begin(), whole.begin() + 60)}) {
    WriteFileBytes(library.PictureFile(4), Text(bytes));
    EXPECT_FALSE(LoadPictureImage(library, 4));
  }
  // Any kind of picture is read; a logo slot holds logos only.
  WriteFileBytes(library.PictureFile(4), Text(BmpFile(64, 128, 4)));
  EXPECT_TRUE(LoadPictureImage(library, 4));
  WriteFileBytes(library.LogoFile(3), Text(BmpFile(128, 64, 4)));
  // The same kind of file in a logo slot fails, because it is not 128 x 64 at one bit.
  EXPECT_FALSE(LoadLogoImage(library, 3));
  // Picture slot 5 has no file after a first start, so it reads as no image.
  EXPECT_FALSE(LoadPictureImage(library, 5));
}

TEST_F(MediaLibraryTest, SavingAChosenFileReplacesOnlyItsSlot) {
  TDevices& devices = Load();
  const fs::path fish = Format("Fish", {"f34x.dat", "f38x.dat", "f35x.dat", "other.dat"});
  // A stray file in slot 3 shows that the slot's old contents are cleared, not merged.
  WriteFileBytes(Slot(3) / "f99.dat", "old");
  LabelSlotNames names{W("Весовой"), "", "", W("Рыба"), "", ""};
  // An empty path leaves its slot as it is; only slot 3 is given a file.
  std::array<fs::path, 6> paths{};
  // Choosing f34x.dat makes "x.dat" the rest, so f38x.dat and f35x.dat come from the same folder;
  // other.dat is not taken.
  paths[3] = fish / "f34x.dat";
  const LibrarySave save = SavePatternNames(devices, names, paths);
  EXPECT_TRUE(save.saved);
  EXPECT_EQ(save.message, "");
  // The old files go; fdbx.dat does not exist and is skipped.
  EXPECT_EQ(FileNames(Slot(3)), (std::vector<std::string>{"f34x.dat", "f35x.dat", "f38x.dat"}));
  EXPECT_EQ(ReadFileBytes(Slot(3) / "f35x.dat"), "Fish/f35x.dat");
  EXPECT_EQ(FileNames(Slot(2)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
  // 22 = 6 PATTERN + 6 LOGO + 10 PICT folders; a leftover staging folder would make 23.
  EXPECT_EQ(FileNames(Root()).size(), 22u) << "no staging folder is left behind";
  EXPECT_NE(Ini().find(W("Pattern0Name=Весовой")), std::string::npos);
  EXPECT_NE(Ini().find(W("Pattern3Name=Рыба")), std::string::npos);
  // The names are kept in the in-memory settings as well as in the ini.
  EXPECT_EQ(devices.Settings().patternNames, names);
}

TEST_F(MediaLibraryTest, TheSlotsOwnFileOrAFolderCanBeSavedAgain) {
  TDevices& devices = Load();
  const std::string builtIn = ReadFileBytes(Slot(1) / "f34.dat");
  // The upper-case rename shows that a slot's own files are matched without regard to case.
  fs::rename(Slot(1) / "f38.dat", Slot(1) / "F38.DAT");
  std::array<fs::path, 6> paths{};
  paths[1] = Slot(1) / "F38.DAT";  // either file of a format stands for it
  // Format returns the folder, so slot 2 is given a folder, not a file.
  paths[2] = Format("Meat", {"F34_1.dat", "F38_1.dat"});
  EXPECT_TRUE(SavePatternNames(devices, {}, paths).saved);
  // Saving a slot from its own files keeps both, with F38.DAT still in its own case.
  EXPECT_EQ(FileNames(Slot(1)), (std::vector<std::string>{"F38.DAT", "f34.dat"}));
  EXPECT_EQ(ReadFileBytes(Slot(1) / "F38.DAT"), BuiltInLabelTexts());
  EXPECT_EQ(ReadFileBytes(Slot(1) / "f34.dat"), builtIn);
  EXPECT_EQ(FileNames(Slot(2)), (std::vector<std::string>{"F34_1.dat", "F38_1.dat"}));
}

TEST_F(MediaLibraryTest, AFormatNotFoundStopsTheSaveAndKeepsTheSlots) {
  TDevices& devices = Load();
  std::array<fs::path, 6> paths{};
  // Half lacks an f38 file, so the whole save fails, and slot 4's whole choice is not applied
  // either.
  paths[1] = Format("Half", {"f34_1.dat"}) / "f34_1.dat";
  paths[4] = Format("Whole", {"f34_2.dat", "f38_2.dat"}) / "f34_2.dat";
  LabelSlotNames names{"", W("Половина"), "", "", "", ""};
  const LibrarySave save = SavePatternNames(devices, names, paths);
  EXPECT_FALSE(save.saved);
  EXPECT_EQ(save.message, "Файлы шаблонов не найдены.");
  EXPECT_EQ(FileNames(Slot(1)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
  EXPECT_EQ(FileNames(Slot(4)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
  // The names are stored before any file is taken.
  EXPECT_NE(Ini().find(W("Pattern1Name=Половина")), std::string::npos);
}

TEST_F(MediaLibraryTest, ImagesAreWrittenAndAnEmptySlotReadsBackEmpty) {
  TDevices& devices = Load();
  const MediaLibrary library = Library();
  LogoImages logos;
  // Only entries 0 and 4 hold images; the empty entries matter at slot 1.
  logos[0] = BuiltInLogo(1);
  logos[4] = BuiltInLogo(0);
  LogoSlotNames logoNames{W("Знак"), "", "", "", W("Пятый"), ""};
  ASSERT_TRUE(SaveLogoNames(devices, logoNames, logos));
  // The slot file holds exactly the bytes WriteBmp makes of the image.
  EXPECT_EQ(ReadFileBytes(library.LogoFile(0)), Text(platform::WriteBmp(BuiltInLogo(1))));
  EXPECT_TRUE(LoadLogoImage(library, 4));
  // Slot 1 held the built-in logo from the first start; its empty entry removes the file.
  EXPECT_FALSE(fs::exists(library.LogoFile(1)));
  EXPECT_FALSE(LoadLogoImage(library, 1));
  EXPECT_EQ(devices.Settings().logoNames, logoNames);

  PictureImages pictures;
  pictures[9] = platform::Bitmap(64, 128, platform::PixelFormat::Indexed1);
  PictureSlotNames pictureNames{};
  pictureNames[9] = W("Всем");
  // With the last argument true, the ini also gains Img10=1 (checked below).
  ASSERT_TRUE(SavePictureNames(devices, pictureNames, pictures, true));
  EXPECT_TRUE(LoadPictureImage(library, 9));
  EXPECT_FALSE(LoadPictureImage(library, 0));
  EXPECT_NE(Ini().find("Img10=1"), std::string::npos);
  EXPECT_NE(Ini().find(W("Pict9Name=Всем")), std::string::npos);
}

TEST_F(MediaLibraryTest, AnImageThatCannotBeWrittenFailsAndLeavesLaterSlots) {
  TDevices& devices = Load();
  const MediaLibrary library = Library();
  fs::remove_all(library.LogoFile(2).parent_path());
  // LOGO2 becomes a plain file, so the logo of slot 2 cannot be written.
  WriteFileBytes(library.LogoFile(2).parent_path(), "in the way");
  WriteFileBytes(library.LogoFile(3), "slot 3 as it was");
  LogoImages logos;
  logos.fill(BuiltInLogo(0));
  EXPECT_FALSE(SaveLogoNames(devices, {}, logos));
  // Slot 1, written before the failure, holds the new logo; slot 3, after it, keeps its old
  // content. Slots are written in order and the save stops at the first failure.
  EXPECT_EQ(ReadFileBytes(library.LogoFile(1)), Text(platform::WriteBmp(BuiltInLogo(0))));
  EXPECT_EQ(ReadFileBytes(library.LogoFile(3)), "slot 3 as it was");
}

TEST_F(MediaLibraryTest, AnSm120NeedsTheThreeFilesInItsSlot) {
  // Two devices of type 10 use pattern slots 2 and 5; the device of type 0 has no pattern index.
  WriteIni(
      "[Device127.0.0.7]\r\nIP=127.0.0.7\r\nDeviceType=10\r\nPatternIndex=2\r\n"
      "[Device127.0.0.8]\r\nIP=127.0.0.8\r\nDeviceType=0\r\n"
      "[Device127.0.0.9]\r\nIP=127.0.0.9\r\nDeviceType=10\r\nPatternIndex=5\r\n");
  const TDevices& devices = Load();
  const MediaLibrary library = Library();
  // An empty F35.DAT is enough: only the file's presence counts, and case is ignored.
  WriteFileBytes(Slot(5) / "F35.DAT", "");
  const struct {
    const char* target;
    std::optional<std::string> blocked;
  } cases[] = {
      {"", "127.0.0.7"},
      {"127.0.0.8", std::nullopt},
      {"127.0.0.9", std::nullopt},
      {"127.0.0.7", "127.0.0.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Sm120WithoutFullFormat(devices, library, c.target), c.blocked);
  }
  // Once slot 2 has its third file too, no device is blocked.
  WriteFileBytes(Slot(2) / "f35.dat", "");
  EXPECT_EQ(Sm120WithoutFullFormat(devices, library, ""), std::nullopt);
}

}  // namespace
}  // namespace configurator
