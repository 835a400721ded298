#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "platform/RegularFile.h"

namespace converter {

// Section of ZEVRASMD.ini read by the converter at service start.
inline constexpr std::string_view kConverterSection = "TODIGI_CONVERTER";
// Section of the stamps of the chain files last converted, by file name.
inline constexpr std::string_view kConvertedFilesSection = "TODIGI_FILES";

// The input layouts, by ImportFileType.
enum class InputLayout { kFixedPlu = 0, kRecordFiles = 1, kGorvik = 2 };

// What one conversion cycle runs with. Default-constructed it is the idle
// converter of a first start: no interval, nothing to do.
struct ConverterSettings {
  std::filesystem::path exportDir;
  std::filesystem::path importDir;
  std::filesystem::path logDir;
  int interval = 0;  // seconds; 0: the converter never runs
  std::string pluFileName;
  std::string exportFileName;
  int importFileType = -1;
  std::string ipLookupTable;
  std::string barcodePrefix = "23";
  std::filesystem::path exportDir2;
  std::string dirIPTable;
  bool deleteAfterTransform = false;
  bool backupAfterTransform = false;
  std::filesystem::path backupDir;
  bool byFlag = false;
  bool ing25Instead14 = true;
  std::string oneLineFont = "0";
  // The service's own settings that the output follows.
  char separator = ';';
  bool loadPrice2 = false;
  // How chain files are read: bounded, and never while they are written.
  platform::ReadRules reading{.maxBytes = uint64_t{512} << 20};
};

// Reads section TODIGI_CONVERTER once. A file without the section gets it
// with its defaults (folders under home) and the idle settings are returned;
// otherwise the missing Ing25Instead14 and OneLineFont are written first.
ConverterSettings ReadConverterSettings(platform::IniFile& ini, const std::filesystem::path& home);

// Why the service may not start with these settings, naming the key; empty when
// it may. LogDir may be neither ExportDir nor ImportDir: converterlog.csv would
// be taken there for a file to load or to convert.
std::string WhyRefused(const ConverterSettings& settings);

// The folders that section TODIGI_CONVERTER names and the converter writes
// (outputs, inputs deleted, log, backups), read without writing; none without
// the section, whose defaults lie under home. Relative ones are under home.
std::vector<std::filesystem::path> ConverterFolders(const platform::IniFile& ini,
                                                    const std::filesystem::path& home);

}  // namespace converter
