#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "configurator/data/Device.h"
#include "configurator/data/DeviceModels.h"
#include "configurator/data/MediaLibrary.h"
#include "configurator/data/Uploader.h"

// The label formats and logos of the library as the direct uploads send them.
namespace configurator {

// The numbers 1 to 20 that the label texts use, and the table of them that
// the SM-5300 takes when its label format brings none.
class TTextsForLabels {
 public:
  static constexpr int kTextNumbers = 20;
  static constexpr int kTableRecords = 10;

  // Notes the number of every record of a line of label texts that parses.
  void AddLine(std::string_view line);
  // Ten hex records numbered 1 to 10, each holding twenty 32-bit numbers: j
  // where a text numbered j exists, else 0. Empty when no text is numbered 1
  // to 20.
  std::string TableText() const;

 private:
  std::array<bool, kTextNumbers + 1> used_{};
};

// The hex records of one file of the device's label format for the record
// kind (1 the format, 6 the texts, 19 the text table), each line followed by
// CR LF: the texts re-coded for a model that prints ISO 8859-5, the table made
// from the texts when the format has no file of it. Nothing, with the reason,
// when the slot holds no whole format or a file cannot be read.
std::optional<std::string> PrepareLabelFile(const MediaLibrary& library, const DeviceFields& device,
                                            RecordKind kind, std::string& error);

// A label file of the SM 120 or the RM-5800 as text records: each line's
// header, then the bytes its hex digits give. Nothing when it cannot be read.
std::optional<std::vector<std::string>> TextLabelRecords(const std::filesystem::path& file);

// The pixel bytes of a logo, inverted, as the scales take them.
inline constexpr size_t kLogoBytes = 1024;
using LogoBits = std::array<uint8_t, kLogoBytes>;
// The most of a logo file that is read: its headers, palette and pixel bytes.
inline constexpr size_t kLogoFileStart = 14 + 40 + 8 + kLogoBytes;

// The first 1024 pixel bytes of a 1-bit uncompressed bitmap, or of one with
// the short core header, in file order and inverted, from the start of its
// file; nothing for any other file or one too short.
std::optional<LogoBits> LogoBitsOf(std::span<const uint8_t> fileStart);
// The same from the file, of which no more than its start is read.
std::optional<LogoBits> ReadLogoBits(const std::filesystem::path& file);

// The logo as one hex record: record 10000 led by the byte 10 for the bench
// form, record 1 of the bare bytes otherwise.
std::string LogoHexRecord(LogoForm form, const LogoBits& bits);
// The logo as the SM 120's text record 1: "1,0,", the bytes in hex, CR LF.
std::string LogoTextRecord(const LogoBits& bits);

}  // namespace configurator
