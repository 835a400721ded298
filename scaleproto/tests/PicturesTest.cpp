#include "scaleproto/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/IniFile.h"
#include "platform/tests/support/CraftedJpeg.h"
#include "scaleproto/FtpFacts.h"
#include "scaleproto/FtpUploader.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace media {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const std::string& name) {
  return testsupport::SourceFile("platform/tests/fixtures") / name;
}

TEST(PicturesTest, ScaleFileNamesAreIso8859AndOnlyAsciiIsLowered) {
  // Хлеб in Windows-1251 is D5 EB E5 E1; in ISO 8859-5 capitals start at B0 and
  // small letters at D0: Х (22nd letter) C5, л (12th) DB, е (6th) D5, б (2nd) D1.
  EXPECT_EQ(ScaleFileName("plu\xD5\xEB\xE5\xE1.JPG"), "plu\xC5\xDB\xD5\xD1.JPG");
  EXPECT_EQ(AsciiLower("\xD5\xEB\xE5\xE1.JPG"), "\xD5\xEB\xE5\xE1.jpg");
  // Ё (A8) is not one of the 64 letters and passes unchanged.
  EXPECT_EQ(ScaleFileName("\xA8.bmp"), "\xA8.bmp");
}

std::vector<uint8_t> FixtureBytes(const std::string& name) {
  std::string bytes = testsupport::ReadFileBytes(Fixture(name));
  return {bytes.begin(), bytes.end()};
}

TEST(PicturesTest, ConvertsToJpegAndFitsTo150By180) {
  std::string error;
  struct Case {
    const char* source;
    const char* name;  // the name decides how the file is read
    bool fit;
    int width, height;
  };
  for (const Case& test :
       {Case{"red-top-left-300x300.jpg", "a.jpg", true, 150, 180},
        Case{"red-top-left-300x300.jpg", "a.JPEG", false, 300, 300},
        Case{"pic8.bmp", "b.bmp", true, 150, 180}, Case{"pic4.bmp", "c.bmp", false, 7, 5},
        // a BMP named .jpg is read as BMP after the JPEG fails
        Case{"mono1.bmp", "d.jpg", true, 150, 180}}) {
    SCOPED_TRACE(test.name);
    auto jpeg = ConvertPicture(FixtureBytes(test.source), test.name, test.fit, error);
    ASSERT_TRUE(jpeg) << error;
    auto decoded = platform::DecodeJpeg(*jpeg, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->Width(), test.width);
    EXPECT_EQ(decoded->Height(), test.height);
  }
  // A small picture sits at the top left of a white 150 x 180 field.
  auto small =
      platform::DecodeJpeg(*ConvertPicture(FixtureBytes("pic8.bmp"), "b.bmp", true, error), error);
  ASSERT_TRUE(small);
  EXPECT_LT(small->Pixel(1, 0).red + small->Pixel(1, 0).green, 120);  // black in pic.ppm
  EXPECT_GT(small->Pixel(100, 100).blue, 240);
  EXPECT_GT(small->Pixel(100, 100).red, 240);

  const std::string broken = "not a picture";
  EXPECT_FALSE(ConvertPicture({reinterpret_cast<const uint8_t*>(broken.data()), broken.size()},
                              "broken.jpg", true, error));
}

// Each picture of the export folder is read once, under the name it was listed
// with, and converted once; whatever fails is logged once and says why.
TEST(PicturesTest, ExportPicturesAreReadUnderTheirOwnNamesAndEveryFaultIsKept) {
  scalelink::testing::ScaleLogCapture log;
  testsupport::TempDir dir;
  const fs::path folder = dir / "Pictures";
  fs::create_directories(folder);
  for (const char* name : {"Photo.JPG", "UPPER.jpg", "lower.jpg"}) {
    fs::copy_file(Fixture("red-top-left-300x300.jpg"), folder / name);
  }
  fs::copy_file(Fixture("pic24.bmp"), folder / "tab\tname.bmp");
  fs::copy_file(Fixture("pic24.bmp"), folder / "back\\slash.bmp");
  fs::create_symlink("/dev/zero", folder / "zero.bmp");
  fs::copy_file(Fixture("pic24.bmp"), folder / "big.bmp");
  fs::resize_file(folder / "big.bmp", 2 << 20);  // sparse, beyond the bound
  fs::copy_file(Fixture("pic24.bmp"), folder / "padded.bmp");
  fs::resize_file(folder / "padded.bmp", 512 << 10);  // within the bound, beyond its header
  testsupport::WriteFileBytes(folder / "scans.jpg", platform::testing::JpegWithScans(30000));
  testsupport::WriteFileBytes(folder / "broken.jpg", "not a picture");

  struct Case {
    const char* name;
    PictureFault fault;
    int32_t code;
    const char* logged;  // the level-1 line, after the path
  };
  const Case cases[] = {
      {"Photo.JPG", PictureFault::kNone, 0, nullptr},
      {"UPPER.jpg", PictureFault::kNone, 0, nullptr},
      {"lower.jpg", PictureFault::kNone, 0, nullptr},
      {"tab\tname.bmp", PictureFault::kRefused, 3001, nullptr},  // a log line shows no tab
      {"back\\slash.bmp", PictureFault::kRefused, 3001, " : a name no scale takes"},
      {"zero.bmp", PictureFault::kRefused, 3001, " : not a regular file"},
      {"big.bmp", PictureFault::kRefused, 3001, " : larger than 1048576 bytes"},
      {"padded.bmp", PictureFault::kRefused, 3001, " : BMP file larger than its header announces"},
      {"scans.jpg", PictureFault::kRefused, 3001, " : JPEG has more than 100 scans"},
      {"broken.jpg", PictureFault::kRefused, 3001, " : Not a JPEG file: starts with 0x6e 0x6f"},
      {"gone.bmp", PictureFault::kMissing, 9, nullptr},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  auto pictures = PrepareExportPictures(names, folder, true,
                                        {.maxBytes = 1 << 20, .refuseWhileWritten = false});
  ASSERT_EQ(pictures.size(), std::size(cases));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pictures[i].name, c.name);
    EXPECT_EQ(pictures[i].fault, c.fault);
    EXPECT_EQ(pictures[i].Code(), c.code);
    EXPECT_EQ(pictures[i].jpeg.empty(), c.code != 0);
    if (c.logged) {
      EXPECT_TRUE(
          log.Contains("Ошибка обработки картинки " + (folder / c.name).string() + c.logged));
    }
  }
  EXPECT_TRUE(log.Contains("Файл не найден:" + (folder / "gone.bmp").string()));
  auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("01 |"); }),
            8);
}

}  // namespace
}  // namespace media
