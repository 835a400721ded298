/*
 * Turns BMP files into what scales take. ReadMonochromeHeader reads the file header and the
 * information or core header; ReadPictureBits uses it to take the raw pixel bytes and the stored
 * row width, which PictureTextRecord wraps in one text record. BuildPictureRecords instead decodes
 * the bitmap through platform::ReadBmp, repacks each row as a leading zero byte and black pixels
 * as set bits, and cuts the rows into hex records numbered from the slot's first record.
 */
#include "configurator/data/PictureRecords.h"

#include <cstdio>

#include "platform/Bitmap.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/TextRecords.h"

namespace configurator {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kCoreHeaderBytes = 12;
// A two-colour palette of the information header: four bytes a colour.
constexpr size_t kInfoPaletteBytes = 8;
// Record number, length and the row length byte stand before a chunk.
constexpr size_t kPictureRecordHeader = 7;

// The widest bitmap gives rows far shorter than a chunk, so a chunk always holds a row.
static_assert(platform::kMaxBitmapSide / 8 + 3 <= kPictureChunkBytes);

// Little-endian reads; callers pass offsets inside the 40-byte header slice, the furthest byte
// read being 16 + 3.
uint32_t Little32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

uint16_t Little16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// W / 8 + 1 rounded, halves to the even neighbour, times 8: the row the scale
// reads is at least a byte wider than the picture unless the picture fills
// whole bytes.
int64_t ScaleRowPixels(int64_t width) {
  // Examples: 16 stays 16; 10 gives rest 2, so 16; 12 gives 2 eighths, rest 4 and even, so 16; 4
  // gives 1 eighth, odd, so 16; 13 gives rest 5, so 24.
  if (width % 8 == 0) return width;
  int64_t eighths = (width + 8) / 8;
  const int64_t rest = (width + 8) % 8;
  if (rest > 4 || (rest == 4 && eighths % 2 != 0)) ++eighths;
  return 8 * eighths;
}

bool IsBlack(platform::Rgb colour) {
  return colour == platform::Rgb{0, 0, 0};
}

}  // namespace

std::optional<MonochromeHeader> ReadMonochromeHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes) return std::nullopt;
  const auto header = bytes.subspan(kFileHeaderBytes, kInfoHeaderBytes);
  MonochromeHeader facts;
  // Information header: offset 14 holds the bit count and offset 16 the compression; 1 bit with
  // compression 0 passes.
  if (Little16(header, 14) == 1 && Little32(header, 16) == 0) {
    facts.width = static_cast<int32_t>(Little32(header, 4));
    facts.height = static_cast<int32_t>(Little32(header, 8));
    facts.bitsPerPixel = 1;
    // 14 + 40 + 8 puts the pixels at byte 62.
    facts.pixelStart = kFileHeaderBytes + kInfoHeaderBytes + kInfoPaletteBytes;
  } else if (Little32(header, 0) == kCoreHeaderBytes) {
    facts.width = Little16(header, 4);
    facts.height = Little16(header, 6);
    facts.bitsPerPixel = Little16(header, 10);
    const int bits = facts.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return std::nullopt;
    // Core palettes hold 2, 16 or 256 three-byte colours and 24 bits have none: a 1-bit core file
    // starts its pixels at 14 + 12 + 6 = 32.
    const size_t colours = bits <= 8 ? size_t{1} << bits : 0;
    facts.pixelStart = kFileHeaderBytes + kCoreHeaderBytes + 3 * colours;
  } else {
    return std::nullopt;
  }
  // A top-down picture is measured by its size, but facts keeps its negative height.
  const int64_t height = facts.height < 0 ? -facts.height : facts.height;
  if (!platform::BitmapSizeAllowed(facts.width, height)) return std::nullopt;
  return facts;
}

std::optional<std::vector<std::string>> BuildPictureRecords(std::span<const uint8_t> bmp, int slot,
                                                            std::string& error) {
  const std::optional<platform::Bitmap> bitmap = platform::ReadBmp(bmp, error);
  if (!bitmap) return std::nullopt;
  const int width = bitmap->Width();
  const int height = bitmap->Height();
  // One byte more than the scale row's pixels need, for the leading zero byte: width 10 gives 16 /
  // 8 + 1 = 3.
  const auto rowBytes = static_cast<size_t>(ScaleRowPixels(width) / 8 + 1);
  // Chunks hold whole rows: with 3-byte rows 2016 stays 2016, with 5-byte rows it becomes 2015;
  // the static_assert keeps this above zero.
  const size_t chunkBytes = kPictureChunkBytes / rowBytes * rowBytes;
  const size_t total = rowBytes * static_cast<size_t>(height);
  // Ceiling division: 5000 row bytes in 2015-byte chunks need 3 records; a height of 0 needs none.
  const size_t chunks = (total + chunkBytes - 1) / chunkBytes;
  // A picture cut short would show on the scale as if it were whole.
  if (chunks > kMaxPictureChunks) {
    error = "the picture needs " + std::to_string(chunks) + " records, more than " +
            std::to_string(kMaxPictureChunks);
    return std::nullopt;
  }

  std::string rows;
  rows.reserve(total);
  for (int y = height - 1; y >= 0; --y) {
    rows += '\0';
    for (size_t byte = 1; byte < rowBytes; ++byte) {
      uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = static_cast<int>(byte - 1) * 8 + bit;
        // Only pure black sets a bit, the leftmost pixel in 0x80; pixels past the width leave the
        // padding bits 0.
        if (x < width && IsBlack(bitmap->Pixel(x, y))) bits |= static_cast<uint8_t>(0x80 >> bit);
      }
      rows += static_cast<char>(bits);
    }
  }

  std::vector<std::string> records;
  for (size_t k = 0; k < chunks; ++k) {
    // The last chunk is cut short where the rows end.
    const std::string_view chunk = std::string_view(rows).substr(k * chunkBytes, chunkBytes);
    scalelink::HexRecordText record;
    // Slot 2, chunk 3 is record 20003; the length counts the seven header bytes, so a 2016-byte
    // chunk is given as 2023 in hex.
    record.Decimal(int64_t{slot} * kPictureRecordsPerSlot + static_cast<int64_t>(k), 8);
    record.Hex(static_cast<int64_t>(chunk.size() + kPictureRecordHeader), 4);
    record.Hex(static_cast<int64_t>(rowBytes), 2);
    record.Text(chunk);
    records.push_back(record.Str());
  }
  return records;
}

std::optional<PictureBits> ReadPictureBits(std::span<const uint8_t> bmp) {
  const std::optional<MonochromeHeader> header = ReadMonochromeHeader(bmp);
  if (!header || header->pixelStart >= bmp.size()) return std::nullopt;
  // The stored row: whole bytes, padded to four.
  const int64_t rowBytes = (header->width * header->bitsPerPixel + 7) / 8;
  return PictureBits{(rowBytes + 3) / 4 * 4,
                     {bmp.begin() + static_cast<long>(header->pixelStart), bmp.end()}};
}

std::string PictureTextRecord(int slot, const PictureBits& bits) {
  const int32_t number = slot * kPictureRecordsPerSlot;
  char head[32];
  // Slot 3 with 16-byte rows begins the text 030000,0,16,.
  std::snprintf(head, sizeof head, "%6.6d,0,%lld,", number, static_cast<long long>(bits.rowWidth));
  const std::string_view data(reinterpret_cast<const char*>(bits.data.data()), bits.data.size());
  return scalelink::TextRecord(number, head + scalelink::StrToHex(data) + "\r\n");
}

std::string SlotFileName(int slot) {
  return std::to_string(slot) + ".bmp";
}

}  // namespace configurator
