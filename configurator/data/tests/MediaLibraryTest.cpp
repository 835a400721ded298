// The library's paths, the rule that finds a label format, the pictures of a
// device and the polarity in which a picture goes to it.
#include "configurator/data/MediaLibrary.h"

#include <gtest/gtest.h>

#include "platform/RegularFile.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  WriteFileBytes(file, "00000001000700");
}

TEST(MediaLibraryTest, SlotPaths) {
  const MediaLibrary library("/opt/czevra");
  EXPECT_EQ(library.PatternDir(3), fs::path("/opt/czevra/Pattern/PATTERN3"));
  EXPECT_EQ(library.LogoFile(2), fs::path("/opt/czevra/Pattern/LOGO2/Logo2.bmp"));
  EXPECT_EQ(library.LogoFile(6), fs::path());
  EXPECT_EQ(library.LogoFile(-1), fs::path());
  EXPECT_EQ(library.PictureFile(9), fs::path("/opt/czevra/Pattern/PICT9/Pict9.bmp"));
}

TEST(FindLabelFilesTest, FolderFormNeedsF34AndF38OfOneRestWithoutRegardToCase) {
  testsupport::TempDir temp;
  Touch(temp / "pair" / "F34_A.dat");
  Touch(temp / "pair" / "f38_A.DAT");
  Touch(temp / "alone" / "f34.dat");
  Touch(temp / "full" / "f34.dat");
  Touch(temp / "full" / "f38.dat");
  Touch(temp / "full" / "F35.dat");

  const auto pair = FindLabelFiles(temp / "pair", false);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->f34, temp / "pair" / "F34_A.dat");
  EXPECT_EQ(pair->f38, temp / "pair" / "f38_A.DAT");
  EXPECT_EQ(pair->f35, fs::path());  // only files that exist
  EXPECT_EQ(pair->fdb, fs::path());

  EXPECT_FALSE(FindLabelFiles(temp / "alone", false));
  EXPECT_FALSE(FindLabelFiles(temp / "missing", false));

  const auto full = FindLabelFiles(temp / "full", false);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->f35, temp / "full" / "F35.dat");
}

TEST(FindLabelFilesTest, FileFormNamesTheOptionalFilesWhetherOrNotTheyExist) {
  testsupport::TempDir temp;
  Touch(temp / "Fish" / "f34x.dat");
  Touch(temp / "Fish" / "f38x.dat");

  const auto chosen = FindLabelFiles(temp / "Fish" / "f34x.dat", true);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->f35, temp / "Fish" / "f35x.dat");
  EXPECT_EQ(chosen->fdb, temp / "Fish" / "fdbx.dat");
  // The first three letters of the chosen name are not tested: its f38 file is found too.
  EXPECT_TRUE(FindLabelFiles(temp / "Fish" / "f38x.dat", true));
  EXPECT_FALSE(FindLabelFiles(temp / "Fish" / "f34y.dat", true));
  EXPECT_FALSE(FindLabelFiles(temp / "Fish", true));  // a folder is no chosen file
}

TEST(PictureFilesTest, ChosenSlotsInOrderAndSlotTenForEveryScale) {
  const MediaLibrary library("/p");
  DeviceFields device;
  device.pictIndex[0] = 0;
  device.pictIndex[3] = 1;

  const auto pictures = PictureFiles(library, device, true);
  ASSERT_EQ(pictures.size(), 3U);
  EXPECT_EQ(pictures[0].file, library.PictureFile(0));
  EXPECT_EQ(pictures[0].scaleSlot, 1);
  EXPECT_EQ(pictures[1].file, library.PictureFile(3));
  EXPECT_EQ(pictures[1].scaleSlot, 4);
  EXPECT_EQ(pictures[2].file, library.PictureFile(9));
  EXPECT_EQ(pictures[2].scaleSlot, 10);

  EXPECT_EQ(PictureFiles(library, device, false).size(), 2U);

  // All pictures at once: the list is not used, only slot ten still rides along.
  device.pictIndex[10] = 1;
  EXPECT_TRUE(PictureFiles(library, device, false).empty());
  EXPECT_EQ(PictureFiles(library, device, true).size(), 1U);
}

// A 16 x 2 monochrome picture whose top row starts with eight set pixels when fullLed.
fs::path WriteMonochrome(const fs::path& file, bool fullLed) {
  platform::Bitmap picture(16, 2, platform::PixelFormat::Indexed1);
  for (int x = 0; x < 16; ++x) {
    picture.SetIndex(x, 0, fullLed && x < 8 ? 1 : 0);
    picture.SetIndex(x, 1, x % 2);
  }
  const auto bytes = platform::WriteBmp(picture);
  fs::create_directories(file.parent_path());
  WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

TEST(PictureForDeviceTest, InvertedExactlyWhenOneOfDeviceAndPictureInverts) {
  testsupport::TempDir temp;
  const fs::path full = WriteMonochrome(temp / "lib" / "full.bmp", true);
  const fs::path plain = WriteMonochrome(temp / "lib" / "plain.bmp", false);
  const fs::path out = temp / "tmp";
  fs::create_directories(out);

  struct Case {
    fs::path file;
    int deviceType;
    bool inverted;
  };
  for (const Case& c : {Case{full, 0, true}, Case{full, 9, false}, Case{plain, 9, true},
                        Case{plain, 0, false}, Case{plain, 1, true}, Case{plain, 11, true}}) {
    SCOPED_TRACE(c.file.filename().string() + " to type " + std::to_string(c.deviceType));
    const fs::path sent = PictureForDevice(c.file, c.deviceType, out);
    EXPECT_EQ(sent, c.inverted ? out / c.file.filename() : c.file);
  }

  // The inverted copy has every bit of the pixel rows flipped, its headers unchanged.
  const std::string source = ReadFileBytes(full);
  const std::string copy = ReadFileBytes(PictureForDevice(full, 0, out));
  ASSERT_EQ(copy.size(), source.size());
  EXPECT_EQ(copy.substr(0, 62), source.substr(0, 62));
  for (size_t i = 62; i < source.size(); i += 4) {  // each row: two pixel bytes, two of padding
    EXPECT_EQ(static_cast<uint8_t>(copy[i]), static_cast<uint8_t>(~source[i])) << i;
    EXPECT_EQ(static_cast<uint8_t>(copy[i + 1]), static_cast<uint8_t>(~source[i + 1])) << i;
  }
}

TEST(PictureForDeviceTest, AnUnreadablePictureGoesAsItIs) {
  testsupport::TempDir temp;
  WriteFileBytes(temp / "broken.bmp", "BM not really");
  EXPECT_EQ(PictureForDevice(temp / "broken.bmp", 1, temp.Path()), temp / "broken.bmp");
  EXPECT_EQ(PictureForDevice(temp / "missing.bmp", 1, temp.Path()), temp / "missing.bmp");
}

TEST(InvertBitmapTest, ColoursAndIndicesOfEveryFormat) {
  platform::Bitmap colour(2, 1, platform::PixelFormat::Rgb24);
  colour.SetPixel(0, 0, {0, 10, 255});
  const auto invertedColour = InvertBitmap(colour);
  EXPECT_EQ(invertedColour.Pixel(0, 0), (platform::Rgb{255, 245, 0}));
  EXPECT_EQ(invertedColour.Pixel(1, 0), (platform::Rgb{0, 0, 0}));

  // A short palette: the inverted index needs an entry of its own.
  platform::Bitmap indexed(1, 1, platform::PixelFormat::Indexed8);
  indexed.SetPalette({{0, 0, 0}, {200, 100, 50}});
  indexed.SetIndex(0, 0, 1);
  const auto invertedIndexed = InvertBitmap(indexed);
  EXPECT_EQ(invertedIndexed.Index(0, 0), 254);
  EXPECT_EQ(invertedIndexed.Pixel(0, 0), (platform::Rgb{55, 155, 205}));
}

}  // namespace
}  // namespace configurator
