#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

enum class PixelFormat { Indexed1, Indexed4, Indexed8, Rgb24 };

// A picture in memory: palette indices for the indexed formats, colours for Rgb24.
class Bitmap {
 public:
  // White everywhere; an indexed bitmap starts with a black and white palette.
  Bitmap(int width, int height, PixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  const std::vector<Rgb>& Palette() const { return palette_; }
  // At most 2, 16 or 256 colours as the format allows.
  void SetPalette(std::vector<Rgb> palette);

  Rgb Pixel(int x, int y) const;
  // An indexed bitmap takes the nearest colour of its palette.
  void SetPixel(int x, int y, Rgb colour);
  uint8_t Index(int x, int y) const { return pixels_[Offset(x, y)]; }
  void SetIndex(int x, int y, uint8_t index);
  void Fill(Rgb colour);

  // Draws the source unscaled with its top left corner at (x, y); what falls
  // outside this bitmap is cut off.
  void Draw(const Bitmap& source, int x, int y);

 private:
  size_t Offset(int x, int y) const;
  uint8_t NearestIndex(Rgb colour) const;

  int width_;
  int height_;
  PixelFormat format_;
  std::vector<Rgb> palette_;
  std::vector<uint8_t> pixels_;  // one byte per index, three per colour, rows top down
};

int BitsPerPixel(PixelFormat format);

// Far beyond any scale picture; keeps a damaged file from asking for gigabytes.
inline constexpr int64_t kMaxBitmapSide = 10000;
inline constexpr int64_t kMaxBitmapPixels = 16 * 1024 * 1024;
inline bool BitmapSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
         width * height <= kMaxBitmapPixels;
}

// Far beyond the scans of any real progressive JPEG (a handful to a few dozen).
inline constexpr int kMaxJpegScans = 100;

// BMP files with an uncompressed 1, 4, 8 or 24 bit picture, bottom-up or top-down.
// Nothing, with a reason, for anything else, a damaged file, or a file larger
// than its header announces (beyond room for a colour profile).
std::optional<Bitmap> ReadBmp(std::span<const uint8_t> bytes, std::string& error);
std::vector<uint8_t> WriteBmp(const Bitmap& bitmap);

// JPEG through libjpeg-turbo; the decoded picture is Rgb24, and a file of more
// than kMaxJpegScans scans is refused. The encoding is empty for an empty bitmap.
std::optional<Bitmap> DecodeJpeg(std::span<const uint8_t> bytes, std::string& error);
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);

// Draws the text in bold on an opaque box of the background colour whose top
// left corner is (x, y); size in points at 96 dots per inch. Pixels are either
// the text or the background colour, so indexed bitmaps stay clean.
bool DrawBoldText(Bitmap& bitmap, int x, int y, std::string_view text, int points, Rgb colour,
                  Rgb background, std::string& error);

// The bold font DrawBoldText uses.
inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace platform
