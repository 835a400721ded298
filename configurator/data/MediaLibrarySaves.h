#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/MediaLibrary.h"
#include "platform/Bitmap.h"

// The library as the pages and the start keep it: the folders and built-in
// content made at start, the check of logo files, and the saves of the three
// pages. Texts returned are UTF-8 and meant for the technician.
namespace configurator {

class TDevices;

// Makes the missing folders of the library and puts the built-in label format
// into every label slot without a format, and the built-in logos into logo
// slots 0 and 1 when their files are missing. The text of the first failure.
std::optional<std::string> EnsureLibrary(const MediaLibrary& library);

// The built-in content, as it is written.
std::string BuiltInLabelFormat();         // "f34.dat"
std::string BuiltInLabelTexts();          // "f38.dat"
platform::Bitmap BuiltInLogo(int which);  // 0 the mark, 1 the mark with its code

// Deletes every file directly in folder; errors are ignored.
void ClearFolder(const std::filesystem::path& folder);

// A monochrome bitmap of 128 x 64 by its headers (only the first 54 bytes are
// read). readError gets the technician's text when the file cannot be read in
// full; it then counts as no logo.
bool IsLogoBitmap(const std::filesystem::path& file, std::string& readError);

// A BMP file as a bitmap; nothing when it is missing, too large to be a
// picture, or no bitmap the program reads.
std::optional<platform::Bitmap> ReadBitmapFile(const std::filesystem::path& file);

// A slot's image as the pages show it: nothing for a missing file, a logo that
// fails IsLogoBitmap, or a file that cannot be read.
std::optional<platform::Bitmap> LoadLogoImage(const MediaLibrary& library, int slot);
std::optional<platform::Bitmap> LoadPictureImage(const MediaLibrary& library, int slot);

using LabelSlotNames = std::array<std::string, kLabelSlots>;  // Windows-1251
using LogoSlotNames = std::array<std::string, kLogoSlots>;
using PictureSlotNames = std::array<std::string, kLibraryPictureSlots>;
using LogoImages = std::array<std::optional<platform::Bitmap>, kLogoSlots>;
using PictureImages = std::array<std::optional<platform::Bitmap>, kLibraryPictureSlots>;

struct LibrarySave {
  bool saved = false;
  // The library's own words on why, shown before the page's; may be empty.
  std::string message;
};

// Stores the names, then takes the label format of each slot whose path is not
// blank (a chosen file, or a folder) into that slot, in slot order; the first
// slot that fails ends the save. A slot's new files are gathered in a folder
// beside it and take its place only once the required ones are there, so a
// failed copy leaves the old format whole.
LibrarySave SavePatternNames(TDevices& devices, const LabelSlotNames& names,
                             const std::array<std::filesystem::path, kLabelSlots>& paths);

// Stores the names, then writes each slot's image over its file; a slot
// without an image loses its file, so that it reads back empty.
bool SaveLogoNames(TDevices& devices, const LogoSlotNames& names, const LogoImages& images);
// The same for the pictures, with Img10.
bool SavePictureNames(TDevices& devices, const PictureSlotNames& names, const PictureImages& images,
                      bool img10);

// The first scale of model 10 whose label slot lacks "f34.dat", "f35.dat" or
// "f38.dat": among every device, or only the device at target when it is not
// empty. Its IP, or nothing.
std::optional<std::string> Sm120WithoutFullFormat(const TDevices& devices,
                                                  const MediaLibrary& library,
                                                  const std::string& target);
// The page's words for that scale.
std::string Sm120FormatMessage(const std::string& ip);

}  // namespace configurator
