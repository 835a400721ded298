/*
 * Keeps a pixel grid in one of four formats: three bytes per pixel for Rgb24, or one palette index
 * byte per pixel for the indexed formats whatever their bit depth. Each pixel access goes through
 * Offset, which throws out_of_range outside the grid. Colours written to an indexed bitmap become
 * the nearest palette entry by squared RGB distance. A new bitmap gets a black and white palette
 * when indexed and is filled white; Draw copies a clipped source, moving indices directly when
 * both palettes match.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

namespace {

constexpr Rgb kWhite{255, 255, 255};

size_t PaletteLimit(PixelFormat format) {
  // Rgb24 has no palette; indexed formats allow 2, 16 or 256 entries.
  return format == PixelFormat::Rgb24 ? 0 : size_t{1} << BitsPerPixel(format);
}

}  // namespace

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Indexed1:
      return 1;
    case PixelFormat::Indexed4:
      return 4;
    case PixelFormat::Indexed8:
      return 8;
    case PixelFormat::Rgb24:
      break;
  }
  // Rgb24 falls out of the switch here, as would any value outside the enum.
  return 24;
}

Bitmap::Bitmap(int width, int height, PixelFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
  size_t bytesPerPixel = format == PixelFormat::Rgb24 ? 3 : 1;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * bytesPerPixel, 0);
  if (format != PixelFormat::Rgb24) palette_ = {Rgb{0, 0, 0}, kWhite};
  // On indexed formats white maps to palette index 1.
  Fill(kWhite);
}

void Bitmap::SetPalette(std::vector<Rgb> palette) {
  if (format_ == PixelFormat::Rgb24) return;
  // Kept non-empty so NearestIndex always has an entry to pick.
  if (palette.empty()) palette.push_back(Rgb{});
  // Entries past the format's limit are dropped: three given to Indexed1 leave two.
  palette.resize(std::min(palette.size(), PaletteLimit(format_)));
  palette_ = std::move(palette);
}

size_t Bitmap::Offset(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("pixel outside bitmap");
  size_t offset = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  // Width 4, pixel (2, 1): offset 6, or 18 bytes for Rgb24.
  return format_ == PixelFormat::Rgb24 ? offset * 3 : offset;
}

Rgb Bitmap::Pixel(int x, int y) const {
  size_t offset = Offset(x, y);
  if (format_ == PixelFormat::Rgb24) {
    return {pixels_[offset], pixels_[offset + 1], pixels_[offset + 2]};
  }
  uint8_t index = pixels_[offset];
  // An index past the palette, possible through SetIndex or a shrunk palette, reads as Rgb{}.
  return index < palette_.size() ? palette_[index] : Rgb{};
}

void Bitmap::SetPixel(int x, int y, Rgb colour) {
  size_t offset = Offset(x, y);
  if (format_ == PixelFormat::Rgb24) {
    pixels_[offset] = colour.red;
    pixels_[offset + 1] = colour.green;
    pixels_[offset + 2] = colour.blue;
  } else {
    pixels_[offset] = NearestIndex(colour);
  }
}

void Bitmap::SetIndex(int x, int y, uint8_t index) {
  if (format_ == PixelFormat::Rgb24) throw std::logic_error("no palette");
  pixels_[Offset(x, y)] = index;
}

void Bitmap::Fill(Rgb colour) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) SetPixel(x, y, colour);
  }
}

uint8_t Bitmap::NearestIndex(Rgb colour) const {
  auto distance = [&](const Rgb& entry) {
    int red = entry.red - colour.red, green = entry.green - colour.green,
        blue = entry.blue - colour.blue;
    // Squared distance orders the same as true distance; min_element keeps the first of equal
    // entries.
    return red * red + green * green + blue * blue;
  };
  auto nearest =
      std::min_element(palette_.begin(), palette_.end(),
                       [&](const Rgb& a, const Rgb& b) { return distance(a) < distance(b); });
  // The palette never exceeds 256 entries, so the position fits a byte.
  return static_cast<uint8_t>(nearest - palette_.begin());
}

void Bitmap::Draw(const Bitmap& source, int x, int y) {
  // Only with equal palettes can indices be copied without changing colours.
  bool samePalette = format_ != PixelFormat::Rgb24 && source.format_ != PixelFormat::Rgb24 &&
                     palette_ == source.palette_;
  // Clips the source to this bitmap: x = -3 starts at source column 3; width 10, x = 8 and source
  // width 5 stop at column 2.
  int firstX = std::max(0, -x), firstY = std::max(0, -y);
  int lastX = std::min(source.width_, width_ - x), lastY = std::min(source.height_, height_ - y);
  for (int sy = firstY; sy < lastY; ++sy) {
    for (int sx = firstX; sx < lastX; ++sx) {
      if (samePalette) {
        pixels_[Offset(x + sx, y + sy)] = source.Index(sx, sy);
      } else {
        SetPixel(x + sx, y + sy, source.Pixel(sx, sy));
      }
    }
  }
}

}  // namespace platform
