#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "service/converter/ConverterSettings.h"

namespace converter {

// What a conversion cycle reports for a file; the value is what the converter log shows.
enum class ConversionResult : uint8_t {
  kNothing = 0,  // nothing converted; no log line
  kConverted = 1,
  kConvertedWithErrors = 2,  // some lines of the input could not be read
  kFailed = 255,
};

// One entry of IPLookupTable: a file name (ImportFileType 1) or a group number
// (ImportFileType 2) with the device it is for.
struct LookupEntry {
  std::string name;
  uint8_t device = 0;

  bool operator==(const LookupEntry&) const = default;
  auto operator<=>(const LookupEntry&) const = default;
};

// Entries of ImportFileType 1 whose file name has a folder part are left out,
// and added to refused when it is given.
std::vector<LookupEntry> ParseLookupTable(std::string_view table, int importFileType,
                                          char separator,
                                          std::vector<std::string>* refused = nullptr);
// The devices of DirIPTable, whose output goes to ExportDir2.
std::set<uint8_t> ParseDirTable(std::string_view table, char separator);

// A last-write time as the local MS-DOS packed date (high half) and time (low half).
uint32_t DosStamp(std::chrono::system_clock::time_point moment);

// One line of converterlog.csv with its line end.
std::string ConverterLogLine(std::chrono::system_clock::time_point moment, std::string_view file,
                             ConversionResult result);

// One conversion cycle: picks up the chain's files in ImportDir and writes
// import files for the batch. Every output is written under a hidden name and
// renamed into place when complete, and no input is deleted, backed up or
// recorded as converted before its outputs are all in place.
class TConverter {
 public:
  using ConvertedHandler = std::function<void(std::string_view file, ConversionResult result)>;

  // ini: ZEVRASMD.ini, which keeps the stamps of the files converted.
  TConverter(const ConverterSettings& settings, platform::IniFile ini);

  // Called once for each file converted or failed.
  ConvertedHandler OnConverted;

  ConversionResult Convert();

 private:
  ConversionResult ConvertFixedPlu();
  ConversionResult ConvertRecordFiles();
  ConversionResult ConvertGorvik();
  struct ChainFile;
  ChainFile TakeChainFile(const std::filesystem::path& path);
  // Moves an input that no later cycle could convert into ImportDir/Badfiles, with a log line.
  void SetAside(const std::filesystem::path& input, const std::string& why);
  ConversionResult Report(std::string_view file, ConversionResult result);
  std::filesystem::path OutputFolder(uint8_t device) const;
  bool WriteOutput(const std::filesystem::path& path, std::string_view bytes);
  void BackupInput(const std::string& name, std::string_view bytes);

  const ConverterSettings& settings_;
  platform::IniFile ini_;
  std::vector<LookupEntry> LookupList;
  std::set<uint8_t> Dir2Devices;
};

}  // namespace converter
