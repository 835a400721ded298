#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What a picture of the library becomes for a scale: records of data file 0x37
// that carry its pixels, the SM 120's text record of its file bytes, or a file
// under its slot's name.
namespace configurator {

// A scale slot's records begin at slot × 10000; a picture takes at most this
// many of them, each of at most kPictureChunkBytes row bytes.
inline constexpr int kPictureRecordsPerSlot = 10000;
inline constexpr int kMaxPictureChunks = 98;
inline constexpr size_t kPictureChunkBytes = 2016;

// What the monochrome header test of pictures and logos finds: the 14-byte
// file header followed by an information header of 1 bit per pixel without
// compression, or by the 12-byte core header.
struct MonochromeHeader {
  int64_t width = 0;
  int64_t height = 0;  // negative for a picture stored top down
  int bitsPerPixel = 0;
  // Where the pixel bytes begin: after the palette (two colours for the
  // information header, 2^bits colours of three bytes for the core header).
  size_t pixelStart = 0;
};

// Needs the 14 bytes and the 40 after them even for the short core header.
// Nothing for any other header, a width outside the bitmap bounds, or a core
// header of a depth no bitmap has.
std::optional<MonochromeHeader> ReadMonochromeHeader(std::span<const uint8_t> bytes);

// The hex records of a BMP for a scale slot (1..10): each row, bottom row
// first, as a 00 byte and its black pixels 8 to a byte, cut into chunks of
// whole rows; record slot × 10000 + k carries the row length, then chunk k.
// Nothing, with the reason, for a file that is no readable bitmap or a
// picture that would need more than kMaxPictureChunks records.
std::optional<std::vector<std::string>> BuildPictureRecords(std::span<const uint8_t> bmp, int slot,
                                                            std::string& error);

// A picture as the SM 120 takes it: the file's bytes after the palette, as
// they stand, and the length of a stored row.
struct PictureBits {
  int64_t rowWidth = 0;  // whole bytes, a multiple of 4
  std::vector<uint8_t> data;
};

// Nothing when the header test refuses the file or no pixel bytes follow it.
std::optional<PictureBits> ReadPictureBits(std::span<const uint8_t> bmp);

// The text record of a picture for scale slot (1..10): record slot × 10000,
// text "%6.6d,0,<row width>,<hex of the data>" and CR LF.
std::string PictureTextRecord(int slot, const PictureBits& bits);

// "2.bmp" for slot 2: the name a picture is stored under on the scale.
std::string SlotFileName(int slot);

}  // namespace configurator
