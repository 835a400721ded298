#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/Device.h"
#include "platform/Bitmap.h"

// The label formats, logos and pictures that the configurator loads into the
// scales: numbered slots in folders below the program folder.
namespace configurator {

inline constexpr int kLabelSlots = 6;
inline constexpr int kLogoSlots = 6;
inline constexpr int kLibraryPictureSlots = 10;

// The slot folders and files of the library below one program folder.
class MediaLibrary {
 public:
  explicit MediaLibrary(const std::filesystem::path& programFolder);

  // "Pattern"
  const std::filesystem::path& Root() const { return root_; }
  // "PATTERN<slot>", the folder of one label format.
  std::filesystem::path PatternDir(int slot) const;
  // "LOGO<slot>/Logo<slot>.bmp"; empty for a slot outside 0..5.
  std::filesystem::path LogoFile(int slot) const;
  // "PICT<slot>/Pict<slot>.bmp", slot 0..9.
  std::filesystem::path PictureFile(int slot) const;

 private:
  std::filesystem::path root_;
};

// The files of one label format: f34 and f38 are required, f35 (SM 120 and
// RM-5800) and fdb (SM-5300 text table) may be empty.
struct LabelFiles {
  std::filesystem::path f34, f38, f35, fdb;
};

// From a chosen file (fromFile) or from the first "f34*.dat" of a folder; names
// are matched without regard to case. Nothing when the format is incomplete.
// From a file, f35 and fdb are named whether they exist or not (the copy skips
// them); from a folder only when they exist.
std::optional<LabelFiles> FindLabelFiles(const std::filesystem::path& path, bool fromFile);

// A picture of a device and the scale slot (1..10) it goes to.
struct DevicePicture {
  std::filesystem::path file;
  int scaleSlot = 0;
};

// The pictures a device has chosen, in slot order: library slot n goes to
// scale slot n + 1; with img10 on, library slot 9 goes to scale slot 10 as
// well, last. Empty in the all-pictures form (pictIndex[10] not -1) unless
// img10 is on.
std::vector<DevicePicture> PictureFiles(const MediaLibrary& library, const DeviceFields& device,
                                        bool img10);

// The picture as the device must receive it: an inverted copy written to
// temporaryFolder when exactly one of the device inverting (types 1, 9, 11)
// and the picture being full-led (the first byte of its top row 0xFF) holds;
// the file itself otherwise and on any error.
std::filesystem::path PictureForDevice(const std::filesystem::path& file, int deviceType,
                                       const std::filesystem::path& temporaryFolder);

// Every pixel inverted: palette indices for indexed bitmaps, colours otherwise.
platform::Bitmap InvertBitmap(const platform::Bitmap& bitmap);

}  // namespace configurator
