/*
 * Finds and prepares the files the configurator loads into the scales. MediaLibrary builds slot
 * paths below the program folder's "Pattern" folder, and FindLabelFiles gathers the files of one
 * label format, matching names without regard to case. PictureFiles lists the pictures a device
 * has chosen with their scale slots. PictureForDevice returns either the picture file or an
 * inverted copy made by InvertBitmap. Directory scans use the error_code overloads and stop at the
 * first error, which the callers then see as "not found".
 */
#include "configurator/data/MediaLibrary.h"

#include <algorithm>
#include <system_error>

#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace configurator {

namespace {

// Far above any monochrome picture of a scale; a larger file is no picture of ours.
constexpr uint64_t kMaxPictureFileBytes = 64ULL * 1024 * 1024;

std::string Lower(std::string text) {
  // Only ASCII A-Z are lowered; every other byte, including multibyte text, is left as it is.
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// The file of folder whose name equals name without regard to case.
std::optional<fs::path> FileNamed(const fs::path& folder, const std::string& name) {
  const std::string wanted = Lower(name);
  std::error_code error;
  // Returns the first match in listing order. An error while opening or stepping ends the scan as
  // if nothing matched.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && Lower(it->path().filename().string()) == wanted) {
      return it->path();
    }
  }
  return std::nullopt;
}

bool IsFormatStart(const std::string& name) {
  const std::string lower = Lower(name);
  // Seven characters is the length of "f34.dat", the shortest name that passes. "F34ABC.DAT" also
  // matches.
  return lower.size() >= 7 && lower.starts_with("f34") && lower.ends_with(".dat");
}

// The first file of folder named "f34*.dat", in the order the folder lists them.
std::optional<fs::path> FirstFormatFile(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && IsFormatStart(it->path().filename().string())) {
      return it->path();
    }
  }
  return std::nullopt;
}

// Looks only at the first stored byte's worth of pixels in row 0, read by pixel format.
bool FullLed(const platform::Bitmap& picture) {
  switch (picture.Format()) {
    case platform::PixelFormat::Indexed1:
      // For a 1-bit picture, the first eight pixels must all be index 1. Pixels past a narrower
      // width are not tested.
      for (int x = 0; x < 8; ++x) {
        if (x < picture.Width() && picture.Index(x, 0) != 1) return false;
      }
      return true;
    case platform::PixelFormat::Indexed4:
      // For a 4-bit picture, two pixels of index 15 fill the first byte; a one-pixel-wide picture
      // needs only the first.
      return picture.Index(0, 0) == 15 && (picture.Width() < 2 || picture.Index(1, 0) == 15);
    case platform::PixelFormat::Indexed8:
      return picture.Index(0, 0) == 255;
    case platform::PixelFormat::Rgb24:
      return picture.Pixel(0, 0).blue == 255;  // the first stored byte of a pixel is its blue
  }
  return false;
}

bool DeviceInverts(int deviceType) {
  return deviceType == 1 || deviceType == 9 || deviceType == 11;
}

}  // namespace

// Every slot path below is built under this root.
MediaLibrary::MediaLibrary(const fs::path& programFolder) : root_(programFolder / "Pattern") {}

fs::path MediaLibrary::PatternDir(int slot) const {
  return root_ / ("PATTERN" + std::to_string(slot));
}

fs::path MediaLibrary::LogoFile(int slot) const {
  // Outside 0..kLogoSlots-1 the result is an empty path, which LoadLogoImage tests for.
  if (slot < 0 || slot >= kLogoSlots) return {};
  const std::string n = std::to_string(slot);
  return root_ / ("LOGO" + n) / ("Logo" + n + ".bmp");
}

// The slot is not range-checked here.
fs::path MediaLibrary::PictureFile(int slot) const {
  const std::string n = std::to_string(slot);
  return root_ / ("PICT" + n) / ("Pict" + n + ".bmp");
}

std::optional<LabelFiles> FindLabelFiles(const fs::path& path, bool fromFile) {
  std::error_code error;
  fs::path folder;
  fs::path first;
  if (fromFile) {
    // From a file, the path must be a regular file, and its folder is searched for the partner
    // files.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    folder = path.parent_path();
    first = path;
  } else {
    folder = path;
    const auto found = FirstFormatFile(folder);
    if (!found) return std::nullopt;
    first = *found;
  }
  const std::string name = first.filename().string();
  // The part after the three-character prefix names the partners. For example, "F34_milk.dat"
  // gives rest "_milk.dat", so the search is for "f38_milk.dat" in any case.
  if (name.size() < 3) return std::nullopt;
  const std::string rest = name.substr(3);
  const auto f38 = FileNamed(folder, "f38" + rest);
  if (!f38) return std::nullopt;
  LabelFiles files{.f34 = first, .f38 = *f38, .f35 = {}, .fdb = {}};
  // f35 and fdb are optional. From a folder, a missing one stays empty; from a file, it gets the
  // path it would have even when it does not exist.
  for (auto [prefix, target] : {std::pair{"f35", &files.f35}, std::pair{"fdb", &files.fdb}}) {
    if (const auto found = FileNamed(folder, prefix + rest)) {
      *target = *found;
    } else if (fromFile) {
      *target = folder / (prefix + rest);
    }
  }
  return files;
}

std::vector<DevicePicture> PictureFiles(const MediaLibrary& library, const DeviceFields& device,
                                        bool img10) {
  std::vector<DevicePicture> pictures;
  // pictIndex[10] equal to -1 means per-slot choice, where each slot that is not -1 is chosen.
  // With slots 0 and 3 chosen, the result is scale slots 1 and 4.
  if (device.pictIndex[kLibraryPictureSlots] == -1) {
    for (int slot = 0; slot < kLibraryPictureSlots; ++slot) {
      if (device.pictIndex[slot] != -1) pictures.push_back({library.PictureFile(slot), slot + 1});
    }
  }
  // Appended even when library slot 9 was already chosen, so that slot can appear twice.
  if (img10) pictures.push_back({library.PictureFile(kLibraryPictureSlots - 1), 10});
  return pictures;
}

// The read is capped at kMaxPictureFileBytes. Any read or decode failure returns the original
// file.
fs::path PictureForDevice(const fs::path& file, int deviceType, const fs::path& temporaryFolder) {
  const auto read = platform::ReadRegularFile(
      file, {.maxBytes = kMaxPictureFileBytes, .refuseWhileWritten = false, .settleTime = {}});
  if (read.status != platform::ReadStatus::kRead) return file;
  std::string error;
  const auto picture = platform::ReadBmp(
      std::span(reinterpret_cast<const uint8_t*>(read.bytes.data()), read.bytes.size()), error);
  // The picture is inverted when exactly one of the two holds. A type 9 device with a picture
  // starting 0x00 gets an inverted copy; with 0xFF it gets the file itself. A type 2 device gets a
  // copy only for a 0xFF picture.
  if (!picture || DeviceInverts(deviceType) == FullLed(*picture)) return file;
  const auto bytes = platform::WriteBmp(InvertBitmap(*picture));
  // Keeps the source's file name, so an earlier copy of that name in the temporary folder is
  // overwritten.
  fs::path inverted = temporaryFolder / file.filename();
  if (!platform::WriteFileWhole(
          inverted, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          error)) {
    return file;
  }
  return inverted;
}

platform::Bitmap InvertBitmap(const platform::Bitmap& bitmap) {
  platform::Bitmap inverted(bitmap.Width(), bitmap.Height(), bitmap.Format());
  const auto invert = [](platform::Rgb colour) {
    return platform::Rgb{static_cast<uint8_t>(255 - colour.red),
                         static_cast<uint8_t>(255 - colour.green),
                         static_cast<uint8_t>(255 - colour.blue)};
  };
  // True-colour pixels are inverted channel by channel.
  if (bitmap.Format() == platform::PixelFormat::Rgb24) {
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) inverted.SetPixel(x, y, invert(bitmap.Pixel(x, y)));
    }
    return inverted;
  }
  // The index bits are inverted, which is what the scales read, and the palette
  // with them, so that every pixel also shows the inverse colour.
  const int mask = (1 << platform::BitsPerPixel(bitmap.Format())) - 1;
  const auto& palette = bitmap.Palette();
  // The new palette always holds 2^bits entries. Entry i of the old palette moves to mask - i, so
  // for 1-bit entry 0 goes to 1. Entries the old palette lacks stay default.
  std::vector<platform::Rgb> invertedPalette(static_cast<size_t>(mask) + 1);
  for (size_t index = 0; index < palette.size(); ++index) {
    invertedPalette[static_cast<size_t>(mask) - index] = invert(palette[index]);
  }
  inverted.SetPalette(std::move(invertedPalette));
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Each index is flipped to mask - index, matching the palette move, so every pixel keeps the
      // inverse of its old colour.
      inverted.SetIndex(x, y, static_cast<uint8_t>(mask - bitmap.Index(x, y)));
    }
  }
  return inverted;
}

}  // namespace configurator
