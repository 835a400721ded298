/*
 * Creates, repairs and saves the media library's slots. EnsureLibrary makes the folder tree,
 * finishes any label swap cut short, and fills empty label slots and the first two logo slots with
 * built-in content encoded or drawn here. The Save functions first store the slot names through
 * TDevices and then write files. Label formats are copied into a staging folder and swapped in by
 * two renames, while logos and pictures are written or removed slot by slot. The logo check reads
 * only the BMP headers, and the SM-120 check looks for three required files in each device's
 * pattern folder.
 */
#include "configurator/data/MediaLibrarySaves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>

#include "configurator/data/Devices.h"
#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace configurator {

namespace {

using platform::Bitmap;
using platform::PixelFormat;

// Far above any monochrome picture of a scale; a larger file is no picture of ours.
constexpr uint64_t kMaxBitmapFileBytes = 64ULL * 1024 * 1024;

// Every logo is 128 x 64 pixels; IsLogoBitmap accepts no other size.
constexpr int kLogoWidth = 128;
constexpr int kLogoHeight = 64;
constexpr uint32_t kLogoPixelOffset = 62;
constexpr size_t kFileHeaderBytes = 14;
// The sizes of the BMP file header and the BITMAPINFOHEADER; kCoreHeaderBytes is the older
// BITMAPCOREHEADER.
constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kCoreHeaderBytes = 12;

constexpr uint8_t kInk = 0;  // black in the bitmap's black and white palette

// One record as hex text: number, length L (header included), the two-byte
// field 0000, the data.
std::string HexRecord(int number, std::span<const uint8_t> data) {
  // The header is 16 hex digits, which is 8 bytes, and it counts itself in L. A 40-byte layout
  // gives L = 48 = 0x0030, so the header reads "00000001" + "0030" + "0000".
  constexpr size_t kHeaderBytes = 8;
  // Holds exactly 16 characters plus the terminating NUL.
  char header[17];
  std::snprintf(header, sizeof header, "%08d%04X0000", number,
                static_cast<unsigned>(kHeaderBytes + data.size()));
  std::string record = header;
  for (uint8_t byte : data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The high nibble comes first, in upper-case digits.
    record += kDigits[byte >> 4];
    record += kDigits[byte & 0x0F];
  }
  return record;
}

void Plot(Bitmap& bitmap, int x, int y) {
  // Points outside the bitmap are dropped, so callers may draw past its edges.
  if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height()) bitmap.SetIndex(x, y, kInk);
}

// Both corners are inclusive, so right and bottom are the last pixels drawn.
void Frame(Bitmap& bitmap, int left, int top, int right, int bottom) {
  for (int x = left; x <= right; ++x) {
    Plot(bitmap, x, top);
    Plot(bitmap, x, bottom);
  }
  for (int y = top; y <= bottom; ++y) {
    Plot(bitmap, left, y);
    Plot(bitmap, right, y);
  }
}

// Fills every pixel whose squared distance from the centre lies between inner² and outer², both
// ends included.
void Ring(Bitmap& bitmap, int cx, int cy, int outer, int inner) {
  for (int y = cy - outer; y <= cy + outer; ++y) {
    for (int x = cx - outer; x <= cx + outer; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= outer * outer && d2 >= inner * inner) Plot(bitmap, x, y);
    }
  }
}

// A line drawn with a square pen of side 2 * half + 1.
void Stroke(Bitmap& bitmap, int x0, int y0, int x1, int y1, int half) {
  // One step per pixel along the longer axis, with positions found by integer interpolation.
  // max(steps, 1) avoids dividing by zero when both ends are the same point.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const int x = x0 + (x1 - x0) * i / std::max(steps, 1);
    const int y = y0 + (y1 - y0) * i / std::max(steps, 1);
    for (int dy = -half; dy <= half; ++dy) {
      for (int dx = -half; dx <= half; ++dx) Plot(bitmap, x + dx, y + dy);
    }
  }
}

// A ring with a tick in it, scaled by size (the ring's outer radius).
void Mark(Bitmap& bitmap, int cx, int cy, int size) {
  // For size 26: the ring spans radii 22..26, the pen half-width is 2 (a 5 x 5 square), and the
  // tick runs from (cx-13, cy) to (cx-3, cy+9) and on to (cx+13, cy-13).
  Ring(bitmap, cx, cy, size, size - std::max(2, size / 6));
  const int pen = std::max(1, size / 12);
  Stroke(bitmap, cx - size / 2, cy, cx - size / 8, cy + size * 3 / 8, pen);
  Stroke(bitmap, cx - size / 8, cy + size * 3 / 8, cx + size / 2, cy - size / 2, pen);
}

// Digits of three by five dots, a row per entry, the high bit on the left.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigitDots{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// Each digit is 3 dots wide, but the pen advances 4 * scale, which leaves one blank column. A
// character outside '0'..'9' makes at() throw std::out_of_range.
void Digits(Bitmap& bitmap, int left, int top, std::string_view digits, int scale) {
  int x = left;
  for (char digit : digits) {
    const auto& rows = kDigitDots.at(static_cast<size_t>(digit - '0'));
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        // Bit 2 is the left column and bit 0 the right.
        if ((rows.at(static_cast<size_t>(row)) >> (2 - column) & 1) == 0) continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            Plot(bitmap, x + column * scale + dx, top + row * scale + dy);
          }
        }
      }
    }
    x += 4 * scale;
  }
}

// Creates a single level, so the parent must already exist. Success is judged by the folder
// existing afterwards, not by the create call.
bool MakeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  fs::create_directory(folder, error);
  return fs::is_directory(folder, error);
}

bool WriteBytes(const fs::path& file, std::string_view bytes, std::string& error) {
  return platform::WriteFileWhole(file, bytes, error);
}

bool WriteBitmap(const fs::path& file, const Bitmap& bitmap, std::string& error) {
  const std::vector<uint8_t> bytes = platform::WriteBmp(bitmap);
  return WriteBytes(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error);
}

// Little-endian, as BMP headers store their fields.
uint32_t Read32(const std::array<uint8_t, kInfoHeaderBytes>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes.at(at)) | static_cast<uint32_t>(bytes.at(at + 1)) << 8 |
         static_cast<uint32_t>(bytes.at(at + 2)) << 16 |
         static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

uint16_t Read16(const std::array<uint8_t, kInfoHeaderBytes>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// The caller must pass the name already in lower case, because only the listed names are lowered.
std::optional<fs::path> FileNamed(const fs::path& folder, std::string_view lowerName) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && Lower(it->path().filename().string()) == lowerName) {
      return it->path();
    }
  }
  return std::nullopt;
}

// Either file of a format stands for it, as the labels page tells: a chosen
// f38 file is taken as its f34 file, so that the slot gets both.
fs::path FormatStart(const fs::path& path) {
  const std::string name = path.filename().string();
  // For example, "F38milk.dat" looks for "f34milk.dat" beside it. If there is none, the chosen
  // file itself is kept.
  if (Lower(name.substr(0, 3)) != "f38") return path;
  return FileNamed(path.parent_path(), "f34" + Lower(name.substr(3))).value_or(path);
}

bool CopyInto(const fs::path& file, const fs::path& folder, std::string& error) {
  std::error_code code;
  // A file of the same name in the folder is overwritten.
  fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing, code);
  if (code) error = file.string() + ": " + code.message();
  return !code;
}

// For example, "PATTERN2" with ".old" gives "PATTERN2.old" in the same parent.
fs::path Beside(const fs::path& slot, const char* suffix) {
  return slot.parent_path() / (slot.filename().string() + suffix);
}

// A swap that the end of the program cut between its two renames left the
// slot's old format beside it: it is the last whole one.
void FinishCutSwap(const fs::path& slot) {
  std::error_code code;
  // Only the state between the two renames matches: the slot is gone and its ".old" folder
  // remains.
  if (!fs::exists(slot, code) && fs::is_directory(Beside(slot, ".old"), code)) {
    fs::rename(Beside(slot, ".old"), slot, code);
  }
}

// The slot's folder holds the format's files and nothing else once this
// returns true; on false it is as it was.
bool ReplaceLabelSlot(const fs::path& slot, const LabelFiles& files, std::string& error) {
  const fs::path staging = Beside(slot, ".new");
  const fs::path old = Beside(slot, ".old");
  std::error_code code;
  // A staging folder left by an earlier failed run is cleared first. Only the create's error is
  // checked.
  fs::remove_all(staging, code);
  fs::create_directories(staging, code);
  if (code) {
    error = staging.string() + ": " + code.message();
    return false;
  }
  // f34 and f38 are required; a failed copy drops the staging folder and leaves the slot
  // untouched.
  if (!CopyInto(files.f34, staging, error) || !CopyInto(files.f38, staging, error)) {
    fs::remove_all(staging, code);
    return false;
  }
  // The SM 120's third file and the SM-5300's text table are taken when they exist.
  for (const fs::path& optional : {files.f35, files.fdb}) {
    std::string ignored;
    if (!optional.empty() && fs::is_regular_file(optional, code)) {
      // Copy errors for the optional files are ignored, so the slot can end up without them.
      CopyInto(optional, staging, ignored);
    }
  }
  // The previous old copy is cleared so the rename below does not meet an existing folder.
  fs::remove_all(old, code);
  if (fs::exists(slot, code)) {
    fs::rename(slot, old, code);
    if (code) {
      error = slot.string() + ": " + code.message();
      fs::remove_all(staging, code);
      return false;
    }
  }
  // Until this rename succeeds the slot does not exist. A program end at this point is what
  // FinishCutSwap repairs.
  fs::rename(staging, slot, code);
  if (code) {
    error = slot.string() + ": " + code.message();
    std::error_code ignored;
    // Puts the previous format back; errors here are ignored because the failure is already
    // reported.
    fs::rename(old, slot, ignored);
    fs::remove_all(staging, ignored);
    return false;
  }
  // Removed only after the new folder is in place.
  fs::remove_all(old, code);
  return true;
}

// Writes each image over its file, an empty slot losing its file; stops at
// the first slot that fails.
template <size_t kSlots>
bool WriteImages(const std::array<std::optional<Bitmap>, kSlots>& images,
                 const std::function<fs::path(int)>& fileOf, ConfiguratorLog& log) {
  // Slots that came before a failure keep their new content.
  for (size_t slot = 0; slot < kSlots; ++slot) {
    const fs::path file = fileOf(static_cast<int>(slot));
    std::error_code code;
    std::string error;
    if (!images.at(slot)) {
      // remove returns false with no error when the file did not exist, and both cases count as
      // done.
      if (fs::remove(file, code) || !code) continue;
      error = code.message();
    } else if (MakeFolder(file.parent_path()) && WriteBitmap(file, *images.at(slot), error)) {
      continue;
    }
    log.Write(file.string() + " not written: " + error);
    return false;
  }
  return true;
}

}  // namespace

std::string BuiltInLabelFormat() {
  // A 58 x 40 mm label: name, weight, price and a barcode, one field a line.
  constexpr std::array<uint8_t, 40> kLayout{
      0x3A, 0x28, 0x00, 0x04, 0x01, 0x02, 0x02, 0x20, 0x00, 0x04, 0x03, 0x01, 0x04, 0x10,
      0x00, 0x0C, 0x04, 0x01, 0x05, 0x10, 0x20, 0x0C, 0x05, 0x02, 0x06, 0x10, 0x00, 0x14,
      0x05, 0x02, 0x07, 0x04, 0x00, 0x1A, 0x06, 0x0C, 0x00, 0x00, 0x00, 0x00};
  // A single record numbered 1, then CRLF.
  return HexRecord(1, kLayout) + "\r\n";
}

std::string BuiltInLabelTexts() {
  // "ВЕС" and "ЦЕНА" in cp866.
  constexpr std::array<uint8_t, 3> kWeight{0x82, 0x85, 0x91};
  constexpr std::array<uint8_t, 4> kPrice{0x96, 0x85, 0x8D, 0x80};
  // Both records sit on one line, with the CRLF at its end.
  return HexRecord(1, kWeight) + HexRecord(2, kPrice) + "\r\n";
}

// Only which == 0 gets the large centred mark. Any other value gets a smaller mark and the digits
// "0123" at scale 2: four digits of 8 pixels each span x 40..71, and rows 46..55 stay inside the
// 64-pixel height.
Bitmap BuiltInLogo(int which) {
  Bitmap logo(kLogoWidth, kLogoHeight, PixelFormat::Indexed1);
  Frame(logo, 0, 0, kLogoWidth - 1, kLogoHeight - 1);
  if (which == 0) {
    Mark(logo, kLogoWidth / 2, kLogoHeight / 2, 26);
  } else {
    Mark(logo, kLogoWidth / 2, 22, 18);
    Digits(logo, 40, 46, "0123", 2);
  }
  return logo;
}

// Returns a message for the user at the first failure, and nothing when every folder and built-in
// file is in place.
std::optional<std::string> EnsureLibrary(const MediaLibrary& library) {
  if (!MakeFolder(library.Root())) return "Не удалось создать каталог для шаблонов.";
  for (int slot = 0; slot < kLabelSlots; ++slot) {
    // Must run before MakeFolder. Otherwise an empty slot folder would be created and the ".old"
    // copy would never be renamed back.
    FinishCutSwap(library.PatternDir(slot));
    if (!MakeFolder(library.PatternDir(slot))) return "Не удалось создать каталог для шаблона";
  }
  for (int slot = 0; slot < kLogoSlots; ++slot) {
    if (!MakeFolder(library.LogoFile(slot).parent_path())) {
      return "Не удалось создать каталог для логотипа " + std::to_string(slot + 1);
    }
  }
  for (int slot = 0; slot < kLibraryPictureSlots; ++slot) {
    if (!MakeFolder(library.PictureFile(slot).parent_path())) {
      return "Не удалось создать каталог для картинки " + std::to_string(slot) + ".";
    }
  }
  const auto failed = [](const fs::path& file) {
    return "Не удалось записать файл " + file.string();
  };
  std::string error;
  for (int slot = 0; slot < kLabelSlots; ++slot) {
    const fs::path folder = library.PatternDir(slot);
    // A slot that already has a complete format is left alone. Any other slot loses its files
    // (subfolders stay) and gets the built-in f34 and f38.
    if (FindLabelFiles(folder, false)) continue;
    ClearFolder(folder);
    if (!WriteBytes(folder / "f34.dat", BuiltInLabelFormat(), error)) {
      return failed(folder / "f34.dat");
    }
    if (!WriteBytes(folder / "f38.dat", BuiltInLabelTexts(), error)) {
      return failed(folder / "f38.dat");
    }
  }
  // Only logo slots 0 and 1 get built-in pictures, and only when their file is missing.
  for (int which = 0; which < 2; ++which) {
    const fs::path file = library.LogoFile(which);
    std::error_code code;
    if (fs::exists(file, code)) continue;
    if (!WriteBitmap(file, BuiltInLogo(which), error)) return failed(file);
  }
  return std::nullopt;
}

// Removes every entry that is not a directory. All errors are ignored, and a listing error ends
// the loop early.
void ClearFolder(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_directory(ignored)) fs::remove(it->path(), ignored);
  }
}

// True only for a BMP whose pixels start at kLogoPixelOffset and that is 128 x 64. readError is
// set only when the file cannot be read, not when it is merely the wrong kind.
bool IsLogoBitmap(const fs::path& file, std::string& readError) {
  readError.clear();
  const std::string unreadable = "Ошибка чтения файла логотипа " + file.string();
  // Probed first so that a FIFO or device of that name is never opened.
  const platform::ReadRules rules{.maxBytes = std::numeric_limits<uint64_t>::max(),
                                  .refuseWhileWritten = false,
                                  .settleTime = {}};
  std::ifstream in;
  // The rules allow any size, because only the headers are read.
  if (platform::ProbeRegularFile(file, rules) == platform::ReadStatus::kRead) {
    in.open(file, std::ios::binary);
  }
  std::array<uint8_t, kInfoHeaderBytes> header{};
  const auto readFully = [&in, &header](size_t count) {
    return in.is_open() &&
           in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(count)) &&
           static_cast<size_t>(in.gcount()) == count;
  };
  if (!readFully(kFileHeaderBytes)) {
    readError = unreadable;
    return false;
  }
  // A file that is not "BM" or has another pixel offset is simply not a logo, so it returns
  // without an error.
  if (header[0] != 'B' || header[1] != 'M' || Read32(header, 10) != kLogoPixelOffset) return false;
  // This second read reuses the buffer from offset 0, so the indices below are relative to the
  // info header.
  if (!readFully(kInfoHeaderBytes)) {
    readError = unreadable;
    return false;
  }
  int64_t width = 0;
  int64_t height = 0;
  // An info header must describe 1 bit per pixel with no compression. Width and height are read as
  // signed, so a top-down bitmap with height -64 does not match.
  if (Read16(header, 14) == 1 && Read32(header, 16) == 0) {
    width = static_cast<int32_t>(Read32(header, 4));
    height = static_cast<int32_t>(Read32(header, 8));
  } else if (Read32(header, 0) == kCoreHeaderBytes) {
    width = Read16(header, 4);
    height = Read16(header, 6);
  }
  // A header of any other kind leaves both values at 0, which returns false.
  return width == kLogoWidth && height == kLogoHeight;
}

std::optional<Bitmap> ReadBitmapFile(const fs::path& file) {
  const auto read = platform::ReadRegularFile(
      file, {.maxBytes = kMaxBitmapFileBytes, .refuseWhileWritten = false, .settleTime = {}});
  if (read.status != platform::ReadStatus::kRead) return std::nullopt;
  std::string error;
  return platform::ReadBmp(
      std::span(reinterpret_cast<const uint8_t*>(read.bytes.data()), read.bytes.size()), error);
}

// Returns nothing for a slot outside the range (an empty path), a missing file, or a file that is
// not a 128 x 64 logo.
std::optional<Bitmap> LoadLogoImage(const MediaLibrary& library, int slot) {
  const fs::path file = library.LogoFile(slot);
  std::error_code code;
  std::string readError;
  if (file.empty() || !fs::exists(file, code) || !IsLogoBitmap(file, readError)) {
    return std::nullopt;
  }
  return ReadBitmapFile(file);
}

std::optional<Bitmap> LoadPictureImage(const MediaLibrary& library, int slot) {
  return ReadBitmapFile(library.PictureFile(slot));
}

// Names are stored before any file is copied, and stay stored even when a slot fails. An empty
// path leaves its slot as it was. The function stops at the first slot that fails, and slots
// replaced before it keep their new format.
LibrarySave SavePatternNames(TDevices& devices, const LabelSlotNames& names,
                             const std::array<fs::path, kLabelSlots>& paths) {
  devices.StoreLabelNames(names);
  const MediaLibrary library(devices.ProgramFolder());
  for (int slot = 0; slot < kLabelSlots; ++slot) {
    const fs::path& path = paths.at(static_cast<size_t>(slot));
    if (path.empty()) continue;
    std::error_code code;
    // A regular file is taken as a chosen format file, with an f38 mapped to its f34. Any other
    // path is searched as a folder.
    const bool fromFile = fs::is_regular_file(path, code);
    const auto files = FindLabelFiles(fromFile ? FormatStart(path) : path, fromFile);
    if (!files) return {false, "Файлы шаблонов не найдены."};
    std::string error;
    if (!ReplaceLabelSlot(library.PatternDir(slot), *files, error)) {
      devices.Log().Write("Label format " + std::to_string(slot) + " not replaced: " + error);
      // An empty message means the detail has gone to the log only.
      return {false, {}};
    }
  }
  return {true, {}};
}

bool SaveLogoNames(TDevices& devices, const LogoSlotNames& names, const LogoImages& images) {
  const bool stored = devices.StoreLogoNames(names);
  const MediaLibrary library(devices.ProgramFolder());
  // WriteImages runs first, so images are written even when storing the names failed.
  return WriteImages(
             images, [&library](int slot) { return library.LogoFile(slot); }, devices.Log()) &&
         stored;
}

bool SavePictureNames(TDevices& devices, const PictureSlotNames& names, const PictureImages& images,
                      bool img10) {
  // invertPictures is passed back unchanged from the current settings.
  const bool stored = devices.StorePictureSettings(names, img10, devices.Settings().invertPictures);
  const MediaLibrary library(devices.ProgramFolder());
  return WriteImages(
             images, [&library](int slot) { return library.PictureFile(slot); }, devices.Log()) &&
         stored;
}

// Device type 10 only. An empty target checks every such device; otherwise only the one with that
// IP. Returns the IP of the first device whose pattern folder lacks any of the three files.
std::optional<std::string> Sm120WithoutFullFormat(const TDevices& devices,
                                                  const MediaLibrary& library,
                                                  const std::string& target) {
  constexpr int kSm120 = 10;
  for (int i = 0; i < devices.Count(); ++i) {
    const TDevice& device = devices.Items(i);
    if (device.DeviceType() != kSm120 || (!target.empty() && device.IP() != target)) continue;
    const fs::path folder = library.PatternDir(device.Fields().patternIndex);
    for (std::string_view name : {"f34.dat", "f35.dat", "f38.dat"}) {
      // The names are lower case, as FileNamed requires.
      if (!FileNamed(folder, name)) return device.IP();
    }
  }
  return std::nullopt;
}

std::string Sm120FormatMessage(const std::string& ip) {
  return "Шаблон этикетки не соответствует весам SM-120. IP:" + ip +
         "\rВнимание! Для весов SM-120 в папке должно быть три файла: F34.dat, F35.dat, F38.dat";
}

}  // namespace configurator
