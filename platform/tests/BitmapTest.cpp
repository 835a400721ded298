#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/tests/support/CraftedJpeg.h"
#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Fixture(const std::string& name) {
  const char* source = std::getenv("ZEVRA_SOURCE_DIR");
  std::string bytes = testsupport::ReadFileBytes(fs::path(source ? source : ".") /
                                                 "platform/tests/fixtures" / name);
  return {bytes.begin(), bytes.end()};
}

constexpr Rgb W{255, 255, 255}, K{0, 0, 0}, R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255},
    Y{255, 255, 0}, M{255, 0, 255}, S{128, 128, 128};

// The pixels of fixtures/pic.ppm and fixtures/mono.pbm, from which netpbm made the BMPs.
const std::vector<std::vector<Rgb>> kPicture = {{W, K, R, G, B, Y, W},
                                                {K, W, K, W, K, W, K},
                                                {B, B, B, S, R, R, R},
                                                {Y, K, S, W, G, K, M},
                                                {W, W, K, K, M, S, K}};
const std::vector<std::vector<Rgb>> kMono = {{W, K, W, K, W, K, K},
                                             {K, W, K, W, K, W, W},
                                             {W, W, W, K, K, K, K},
                                             {K, K, W, W, W, W, W},
                                             {W, K, K, K, K, K, W}};

void ExpectPixels(const Bitmap& bitmap, const std::vector<std::vector<Rgb>>& expected) {
  ASSERT_EQ(bitmap.Height(), static_cast<int>(expected.size()));
  ASSERT_EQ(bitmap.Width(), static_cast<int>(expected[0].size()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      Rgb pixel = bitmap.Pixel(x, y);
      EXPECT_EQ(pixel, expected[y][x]) << "at " << x << "," << y << ": " << int(pixel.red) << " "
                                       << int(pixel.green) << " " << int(pixel.blue);
    }
  }
}

bool Near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

struct BmpCase {
  const char* file;
  PixelFormat format;
  const std::vector<std::vector<Rgb>>* pixels;
};

TEST(BitmapTest, ReadsAndWritesBmpsOfEveryDepthLikeNetpbm) {
  for (const BmpCase& test : {BmpCase{"pic24.bmp", PixelFormat::Rgb24, &kPicture},
                              BmpCase{"pic8.bmp", PixelFormat::Indexed8, &kPicture},
                              BmpCase{"pic4.bmp", PixelFormat::Indexed4, &kPicture},
                              BmpCase{"mono1.bmp", PixelFormat::Indexed1, &kMono}}) {
    SCOPED_TRACE(test.file);
    std::vector<uint8_t> file = Fixture(test.file);
    std::string error;
    auto bitmap = ReadBmp(file, error);
    ASSERT_TRUE(bitmap) << error;
    EXPECT_EQ(bitmap->Format(), test.format);
    ExpectPixels(*bitmap, *test.pixels);

    // Written again, the file is netpbm's byte for byte, except that we fill
    // in the image size (offset 34) and the count of palette colours (offset 46),
    // which netpbm leaves 0.
    std::vector<uint8_t> written = WriteBmp(*bitmap);
    ASSERT_EQ(written.size(), file.size());
    for (size_t at : {34, 35, 36, 37, 46, 47, 48, 49}) written[at] = file[at] = 0;
    EXPECT_EQ(written, file);
  }
}

TEST(BitmapTest, ReadsTopDownRowsAndRefusesDamagedFiles) {
  std::vector<uint8_t> file = Fixture("pic24.bmp");
  std::string error;
  // Height -5: the same rows, stored top row first.
  std::vector<uint8_t> topDown = file;
  topDown[22] = 0xFB;
  topDown[23] = topDown[24] = topDown[25] = 0xFF;
  auto flipped = ReadBmp(topDown, error);
  ASSERT_TRUE(flipped) << error;
  EXPECT_EQ(flipped->Pixel(0, 0), kPicture[4][0]);
  EXPECT_EQ(flipped->Pixel(4, 0), kPicture[4][4]);

  for (const char* name : {"pic24.bmp", "pic8.bmp", "pic4.bmp", "mono1.bmp"}) {
    std::vector<uint8_t> bytes = Fixture(name);
    for (size_t length : {size_t{0}, size_t{2}, size_t{53}, size_t{60}, bytes.size() - 1}) {
      EXPECT_FALSE(ReadBmp(std::span(bytes).first(length), error)) << name << " cut to " << length;
    }
  }
  auto damaged = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = file;
    bytes[at] = value;
    return ReadBmp(bytes, error);
  };
  EXPECT_FALSE(damaged(0, 'X'));    // magic
  EXPECT_FALSE(damaged(28, 16));    // 16 bits per pixel
  EXPECT_FALSE(damaged(30, 1));     // run-length compressed
  EXPECT_FALSE(damaged(21, 0x7F));  // absurd width
  EXPECT_FALSE(damaged(18, 0));     // width 0

  // Far more bytes than the header announces: a sparse or padded file is not a picture.
  std::vector<uint8_t> padded = file;
  padded.resize(file.size() + 64 * 1024);
  EXPECT_TRUE(ReadBmp(padded, error)) << error;  // room for a colour profile
  padded.resize(file.size() + 65 * 1024);
  EXPECT_FALSE(ReadBmp(padded, error));
  EXPECT_EQ(error, "BMP file larger than its header announces");
}

// Each scan of a progressive file is a pass over the whole picture: a file that
// repeats one scan thousands of times is refused at the limit, whatever its size.
TEST(BitmapTest, AJpegOfTooManyScansIsRefused) {
  std::string error;
  for (int scans : {6, kMaxJpegScans}) {
    std::string jpeg = platform::testing::JpegWithScans(scans);
    auto picture = DecodeJpeg({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}, error);
    ASSERT_TRUE(picture) << scans << " scans: " << error;
    EXPECT_EQ(picture->Width(), 8);
  }
  for (int scans : {kMaxJpegScans + 1, 30000}) {
    std::string jpeg = platform::testing::JpegWithScans(scans);
    EXPECT_FALSE(DecodeJpeg({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}, error))
        << scans;
    EXPECT_EQ(error, "JPEG has more than 100 scans");
  }
}

TEST(BitmapTest, DecodesAndEncodesJpeg) {
  std::string error;
  auto picture = DecodeJpeg(Fixture("red-top-left-300x300.jpg"), error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->Width(), 300);
  EXPECT_EQ(picture->Height(), 300);
  EXPECT_TRUE(Near(picture->Pixel(10, 10), R));
  EXPECT_TRUE(Near(picture->Pixel(140, 170), R));
  EXPECT_TRUE(Near(picture->Pixel(160, 10), B));
  EXPECT_TRUE(Near(picture->Pixel(10, 190), B));

  std::vector<uint8_t> encoded = EncodeJpeg(*picture, 100);
  ASSERT_GT(encoded.size(), 4u);
  EXPECT_EQ(encoded[0], 0xFF);
  EXPECT_EQ(encoded[1], 0xD8);
  auto again = DecodeJpeg(encoded, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->Width(), 300);
  EXPECT_TRUE(Near(again->Pixel(10, 10), R));

  // An indexed picture is encoded by its colours.
  auto indexed = ReadBmp(Fixture("pic8.bmp"), error);
  ASSERT_TRUE(indexed);
  auto fromIndexed = DecodeJpeg(EncodeJpeg(*indexed, 100), error);
  ASSERT_TRUE(fromIndexed) << error;
  EXPECT_EQ(fromIndexed->Width(), 7);
  EXPECT_EQ(fromIndexed->Height(), 5);

  EXPECT_FALSE(DecodeJpeg(Fixture("pic24.bmp"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DecodeJpeg({}, error));
  EXPECT_TRUE(EncodeJpeg(Bitmap(0, 0, PixelFormat::Rgb24), 100).empty());
}

TEST(BitmapTest, DrawCopiesUnscaledAndCutsAtTheEdges) {
  std::string error;
  auto big = DecodeJpeg(Fixture("red-top-left-300x300.jpg"), error);
  ASSERT_TRUE(big);
  Bitmap fitted(150, 180, PixelFormat::Rgb24);
  fitted.Draw(*big, 0, 0);
  // Red everywhere (a scaled or shifted copy would bring in blue); the JPEG
  // blurs the colours only along the red block's edges.
  int notRed = 0;
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 150; ++x) {
      Rgb pixel = fitted.Pixel(x, y);
      bool red = pixel.red > pixel.blue && (x > 140 || y > 170 || Near(pixel, R));
      notRed += red ? 0 : 1;
    }
  }
  EXPECT_EQ(notRed, 0);

  // A small indexed picture keeps its indices on a bitmap with its palette;
  // what it does not cover stays as it was.
  auto small = ReadBmp(Fixture("pic4.bmp"), error);
  ASSERT_TRUE(small);
  Bitmap canvas(10, 6, PixelFormat::Indexed4);
  canvas.SetPalette(small->Palette());
  canvas.Fill(W);
  canvas.Draw(*small, 3, 1);
  EXPECT_EQ(canvas.Index(3, 1), small->Index(0, 0));
  EXPECT_EQ(canvas.Pixel(9, 5), kPicture[4][6]);
  EXPECT_EQ(canvas.Pixel(2, 1), W);
  EXPECT_EQ(canvas.Pixel(3, 0), W);
  canvas.Draw(*small, -6, -4);  // only the bottom right pixel lands
  EXPECT_EQ(canvas.Pixel(0, 0), kPicture[4][6]);
  EXPECT_EQ(canvas.Pixel(1, 0), W);
}

TEST(BitmapTest, DrawsBoldTextInTheTextColourOnItsBackground) {
  for (const char* name : {"white60x40-24.bmp", "white60x40-8.bmp"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto picture = ReadBmp(Fixture(name), error);
    ASSERT_TRUE(picture) << error;
    // On the colour picture the white box shows; the indexed one has only white and black.
    bool colour = picture->Format() == PixelFormat::Rgb24;
    if (colour) picture->Fill(Rgb{200, 220, 240});
    const Rgb ink{3, 3, 3};
    ASSERT_TRUE(DrawBoldText(*picture, 0, picture->Height() - 25, "12", 12, ink, W, error))
        << error;
    // 12 points at 96 dpi are 16 pixels: two digits of a bold sans font in a box
    // that starts at the left edge 25 rows above the bottom.
    int inkPixels = 0, inkLeft = 60, inkRight = 0, inkTop = 40, boxPixels = 0;
    for (int y = 0; y < picture->Height(); ++y) {
      for (int x = 0; x < picture->Width(); ++x) {
        Rgb pixel = picture->Pixel(x, y);
        if (Near(pixel, ink, 4)) {
          ++inkPixels;
          inkLeft = std::min(inkLeft, x);
          inkRight = std::max(inkRight, x);
          inkTop = std::min(inkTop, y);
        } else if (colour && pixel == W) {
          ++boxPixels;
          EXPECT_GE(y, 15);
        }
      }
    }
    EXPECT_GT(inkPixels, 40);
    EXPECT_LE(inkLeft, 3);
    EXPECT_GE(inkRight, 12);
    EXPECT_LE(inkRight, 25);
    EXPECT_GE(inkTop, 15);
    if (colour) {
      EXPECT_GT(boxPixels, 100);
    }
    // The picture keeps its depth when it is written again.
    auto written = ReadBmp(WriteBmp(*picture), error);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Format(), picture->Format());
  }
  Bitmap bitmap(10, 10, PixelFormat::Rgb24);
  std::string error;
  EXPECT_FALSE(DrawBoldText(bitmap, 0, 0, "1", 0, K, W, error));
}

}  // namespace
}  // namespace platform
