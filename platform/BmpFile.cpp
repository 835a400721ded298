/*
 * Reads and writes uncompressed BMP files made of a 14-byte file header and a 40-byte information
 * header. ReadBmp checks the signature, header fields, size limits and palette and pixel extents
 * against the buffer before it builds a Bitmap, then unpacks the rows into it in picture order.
 * WriteBmp always writes bottom-up rows with the bitmap's whole palette and no compression. Both
 * use RowStride for the 4-byte row padding, and both pack indexed pixels from the most significant
 * bit of each byte.
 */
#include <algorithm>
#include <cstring>

#include "platform/Bitmap.h"

namespace platform {

namespace {

// Every offset read in ReadBmp is a fixed position in these two headers, for example the width at
// 18 and the bit count at 28.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// Some writers put a colour profile or padding after the pixels.
constexpr uint64_t kRoomAfterPixels = 64 * 1024;

// Little-endian, so the byte at `at` is the lowest. ReadBmp only reads header fields after it has
// required at least 54 bytes.
uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Rows are padded to whole 4-byte words. For example, 10 pixels at 4 bits make 40 bits, and
// (40+31)/32*4 gives 8 bytes; 5 pixels at 24 bits make 15 bytes, padded to 16.
size_t RowStride(int width, int bits) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
}

std::optional<PixelFormat> FormatOfBits(int bits) {
  switch (bits) {
    case 1:
      return PixelFormat::Indexed1;
    case 4:
      return PixelFormat::Indexed4;
    case 8:
      return PixelFormat::Indexed8;
    case 24:
      return PixelFormat::Rgb24;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Bitmap> ReadBmp(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
    error = "not a BMP file";
    return std::nullopt;
  }
  uint32_t pixelOffset = Read32(bytes, 10);
  uint32_t headerSize = Read32(bytes, 14);
  // Width and height are signed 32-bit fields. Widening with the sign keeps a negative width
  // negative, so BitmapSizeAllowed refuses it.
  int64_t width = static_cast<int32_t>(Read32(bytes, 18));
  int64_t height = static_cast<int32_t>(Read32(bytes, 22));
  int bits = Read16(bytes, 28);
  uint32_t compression = Read32(bytes, 30);
  uint32_t coloursUsed = Read32(bytes, 46);
  auto format = FormatOfBits(bits);
  if (headerSize < kInfoHeaderSize || compression != 0 || !format) {
    error = "unsupported BMP: " + std::to_string(bits) + " bits, compression " +
            std::to_string(compression);
    return std::nullopt;
  }
  bool topDown = height < 0;
  // Negating in 64 bits cannot overflow, even for the most negative 32-bit height.
  if (topDown) height = -height;
  if (!BitmapSizeAllowed(width, height)) {
    error = "BMP size out of range";
    return std::nullopt;
  }
  Bitmap bitmap(static_cast<int>(width), static_cast<int>(height), *format);
  if (*format != PixelFormat::Rgb24) {
    size_t limit = size_t{1} << bits;
    // A count of 0, or one beyond what the depth allows, means the full palette. At 8 bits, 0 or
    // 300 colours give 256 entries, while 20 give 20.
    size_t count = coloursUsed == 0 || coloursUsed > limit ? limit : coloursUsed;
    // The palette follows the information header, whose declared size may exceed 40. Each entry is
    // blue, green, red and one unused byte, hence the reversed order below.
    size_t paletteAt = kFileHeaderSize + headerSize;
    // Counts the whole entries left after the palette start, so no count * 4 product is formed.
    if (paletteAt > bytes.size() || (bytes.size() - paletteAt) / 4 < count) {
      error = "BMP palette cut short";
      return std::nullopt;
    }
    std::vector<Rgb> palette;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* entry = bytes.data() + paletteAt + i * 4;
      palette.push_back({entry[2], entry[1], entry[0]});
    }
    bitmap.SetPalette(std::move(palette));
  }
  size_t stride = RowStride(bitmap.Width(), bits);
  // Dividing by the stride avoids an overflow of stride * height. The stride is never zero, since
  // the width is at least 1.
  if (pixelOffset > bytes.size() ||
      (bytes.size() - pixelOffset) / stride < static_cast<size_t>(height)) {
    error = "BMP pixels cut short";
    return std::nullopt;
  }
  // The larger of the declared file size and the end of the pixels, plus 64 KiB. For example, a
  // declared size of 1000 with pixels ending at 1078 allows files of up to 66614 bytes.
  uint64_t announced = std::max<uint64_t>(Read32(bytes, 2), pixelOffset + stride * height);
  if (bytes.size() > announced + kRoomAfterPixels) {
    error = "BMP file larger than its header announces";
    return std::nullopt;
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Bottom-up files store the last picture row first, so picture row 0 of a 10-row file is file
    // row 9.
    int fileRow = topDown ? y : bitmap.Height() - 1 - y;
    const uint8_t* row = bytes.data() + pixelOffset + static_cast<size_t>(fileRow) * stride;
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bits == 24) {
        bitmap.SetPixel(x, y, {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
        continue;
      }
      int bit = x * bits;
      // Indexed pixels fill each byte from its most significant bit. At 4 bits, x = 3 is bit 12:
      // byte 1, shift 0, the low nibble. At 1 bit, x = 10 is byte 1 with shift 5.
      int shift = 8 - bits - bit % 8;
      auto index = static_cast<uint8_t>((row[bit / 8] >> shift) & ((1 << bits) - 1));
      bitmap.SetIndex(x, y, index);
    }
  }
  return bitmap;
}

std::vector<uint8_t> WriteBmp(const Bitmap& bitmap) {
  int bits = BitsPerPixel(bitmap.Format());
  size_t stride = RowStride(bitmap.Width(), bits);
  size_t paletteSize = bitmap.Palette().size() * 4;
  // The pixels start right after the 54 header bytes and 4 bytes per palette entry.
  size_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + paletteSize;
  size_t imageSize = stride * static_cast<size_t>(bitmap.Height());

  std::vector<uint8_t> out;
  out.reserve(pixelOffset + imageSize);
  out.push_back('B');
  out.push_back('M');
  // The whole file size; the zero word after it fills both reserved fields.
  Put32(out, static_cast<uint32_t>(pixelOffset + imageSize));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(pixelOffset));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<uint32_t>(bitmap.Width()));
  Put32(out, static_cast<uint32_t>(bitmap.Height()));  // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(bits));
  Put32(out, 0);  // no compression
  Put32(out, static_cast<uint32_t>(imageSize));
  // Zero horizontal and vertical resolution. Then come the colours used (the palette size) and the
  // important colours (0).
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(bitmap.Palette().size()));
  Put32(out, 0);
  for (const Rgb& colour : bitmap.Palette()) {
    out.insert(out.end(), {colour.blue, colour.green, colour.red, 0});
  }
  std::vector<uint8_t> row(stride);
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    // Cleared for every row, because indexed pixels are ORed in and the padding bytes must end up
    // zero.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bits == 24) {
        Rgb colour = bitmap.Pixel(x, y);
        row[x * 3] = colour.blue;
        row[x * 3 + 1] = colour.green;
        row[x * 3 + 2] = colour.red;
        continue;
      }
      int bit = x * bits;
      // Masking keeps an index too wide for the depth from spilling into the bits of the
      // neighbouring pixels.
      int index = bitmap.Index(x, y) & ((1 << bits) - 1);
      row[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace platform
