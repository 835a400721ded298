#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scaleproto/FtpUploader.h"
#include "scaleproto/ScaleConnection.h"
#include "service/import/NamedValues.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/KeyRecords.h"

namespace scalelink {

// What the key list reads besides its lines.
struct KeyListSettings {
  bool ftpMode = false;
  bool textToOem = false;
  char separator = ';';
  bool sortAlpha = true;        // SM5500SortAlpha
  int searchGroup5800 = 0;      // SearchGroup5800
  int plcShortNameLength = 25;  // PlcShortNameLength
  bool twoGroupMode = false;
  bool rangeMode = false;  // groups keep the numbers of the import file
  std::filesystem::path exportDir;
  media::FtpUploadSettings ftp;
};

// The PLC file's short name: the name cut at a word boundary to at most
// length characters; the whole name when length is below 1.
std::string PlcShortName(std::string_view name, int length);

// A group or key CSV line in the scale's code page: with TextToOEM on, ё and
// Ё become е and Е and the line is converted to cp866; otherwise it stays.
std::string KeyCsvText(std::string line, bool textToOem);

// True for a file name without any folder part, safe to put after a folder.
bool IsBareFileName(std::string_view name);

// Key names in the order of the platform's locale, capitals and small letters alike.
bool KeyNameBefore(const TPluInfo& a, const TPluInfo& b);

// The key lines of an import file turned into the scale's keyboard: groups and
// keys as records (TCP) or as lines of the group and key CSV files (FTP), then
// the group and key pictures by FTP.
class KeyListTransmitter {
 public:
  // files: the load's CSV files; used in FTP mode only.
  KeyListTransmitter(ScaleConnection& link, const KeyListSettings& settings,
                     const CsvFileSet* files);

  // Failed with a code when the load must end.
  StepResult TransmitKeyList(const std::vector<std::string>& keyLines);

  // Parses one key line into the group or the key list; false when malformed.
  bool CreateKeyUploadRecord(std::string_view line);

  const std::vector<TGroupInfo>& Groups() const { return groups_; }
  const std::vector<TPluInfo>& Keys() const { return keys_; }
  // "PLU=group" of every key of an FTP scale, for the PLU lines.
  const importfile::NamedValues& PluGroups() const { return pluGroups_; }

 private:
  bool ParseKeyboardLine(std::string_view line);
  bool ParseGroup(const std::vector<std::string_view>& fields, std::string_view line);
  bool ParseKey(const std::vector<std::string_view>& fields, std::string_view line);
  std::string NameText(std::string_view text) const;
  std::string PictureName(std::string_view field, std::string_view line) const;
  void LogLine(std::string_view text, int level) const;
  StepResult ClearKeyFiles();
  void RenumberGroups();
  StepResult SendGroups();
  void SortKeys();
  StepResult SendKeys();
  StepResult SendKey(const TPluInfo& key);
  // Sends the record last made; a failure logs the step's socket line.
  StepResult SendRecord(std::string_view step);
  StepResult WriteLine(const std::filesystem::path& file, std::string line);
  StepResult UploadPictures();

  ScaleConnection& link_;
  const KeyListSettings& settings_;
  const CsvFileSet* files_;
  TRecords records_;
  std::vector<TGroupInfo> groups_;
  std::vector<TPluInfo> keys_;
  importfile::NamedValues pluPictures_;
  importfile::NamedValues buttonNumbers_;
  importfile::NamedValues pluGroups_;
  // Old group number -> new number and -> count of its sub-groups.
  std::map<int32_t, int32_t> newNumbers_;
  std::map<int32_t, int32_t> subGroups_;
  std::map<int32_t, int32_t> keysInGroup_;
  int32_t nextPictureIndex_ = 11;
  bool sorted_ = false;
};

}  // namespace scalelink
