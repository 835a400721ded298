/*
 * Reads and creates section TODIGI_CONVERTER of the ini file. kKeys holds each key's name and
 * default text, and SectionReader reads typed values against those defaults, with folder defaults
 * placed under home. On a first start ReadConverterSettings writes every default in one update and
 * returns the idle settings. Otherwise it reads every key, adds Ing25Instead14 and OneLineFont if
 * they are missing, and takes the separator, LoadPrice2 and read bounds from the service's own
 * settings. WhyRefused and ConverterFolders reuse the same keys to check LogDir and to list the
 * folders that are written.
 */
#include "service/converter/ConverterSettings.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "service/runtime/Settings.h"
#include "service/runtime/SettingsFile.h"

namespace converter {
namespace {

// The keys of section TODIGI_CONVERTER that a first start writes, in the
// order they are written.
enum class Key {
  kExportDir,
  kImportDir,
  kLogDir,
  kInterval,
  kPluFileName,
  kExportFileName,
  kImportFileType,
  kIpLookupTable,
  kBarcodePrefix,
  kExportDir2,
  kDirIpTable,
  kDeleteAfterTransform,
  kBackupAfterTransform,
  kBackupDir,
  kByFlag,
};

struct KeyRow {
  Key id;
  std::string_view key;
  std::string_view value;  // written when the section is missing, and the read default
  // When set, the default text is a folder joined under home.
  bool folderUnderHome = false;
};

// The rows must stand in Key order: Row indexes this array by an enumerator's value, and the check
// below compares only the count.
constexpr KeyRow kKeys[] = {
    {Key::kExportDir, "ExportDir", "SCALEUPLOAD/ExportDir", true},
    {Key::kImportDir, "ImportDir", "SCALEUPLOAD/ImportDir", true},
    {Key::kLogDir, "LogDir", "SCALEUPLOAD/LogDir", true},
    {Key::kInterval, "Interval", "10"},
    {Key::kPluFileName, "PLUFileName", "scale.plu"},
    {Key::kExportFileName, "ExportFileName", "digiscale.dat"},
    {Key::kImportFileType, "ImportFileType", "2"},
    // Spelled so when written; names are compared without case.
    {Key::kIpLookupTable, "IPLookuptable", ""},
    {Key::kBarcodePrefix, "BarcodePrefix", "23"},
    {Key::kExportDir2, "ExportDir2", ""},
    {Key::kDirIpTable, "DirIPTable", ""},
    {Key::kDeleteAfterTransform, "DeleteAfterTransform", "0"},
    {Key::kBackupAfterTransform, "BackupAfterTransform", "0"},
    {Key::kBackupDir, "BackupDir", ""},
    {Key::kByFlag, "ByFlag", "0"},
};
static_assert(std::size(kKeys) == static_cast<size_t>(Key::kByFlag) + 1);

constexpr std::string_view kIng25Instead14 = "Ing25Instead14";
constexpr std::string_view kOneLineFont = "OneLineFont";

class SectionReader {
 public:
  SectionReader(const platform::IniFile& ini, const std::filesystem::path& home)
      : ini_(ini), home_(home) {}

  std::string Default(Key key) const {
    const KeyRow& row = Row(key);
    // For a folder key the default is joined under home, so with home H, ExportDir defaults to
    // H/SCALEUPLOAD/ExportDir.
    return row.folderUnderHome ? (home_ / row.value).string() : std::string(row.value);
  }
  std::string Text(Key key) const {
    return ini_.ReadString(kConverterSection, Row(key).key, Default(key));
  }
  std::filesystem::path Folder(Key key) const { return runtime::PathFromIni(Text(key)); }
  int Integer(Key key) const {
    int fallback = 0;
    // The fallback comes from the table text, and stays 0 if that text does not parse.
    platform::ParseIniInteger(Row(key).value, fallback);
    return ini_.ReadInteger(kConverterSection, Row(key).key, fallback);
  }
  // Any non-zero number counts as true, for example "2".
  bool Bool(Key key) const { return Integer(key) != 0; }

 private:
  static const KeyRow& Row(Key key) { return kKeys[static_cast<size_t>(key)]; }

  const platform::IniFile& ini_;
  const std::filesystem::path& home_;
};

// The field separator, LoadPrice2 and the reading bounds, as the service has them.
void ReadServiceSettings(const platform::IniFile& ini, ConverterSettings& settings) {
  using runtime::Occasion;
  using runtime::Setting;
  std::string separator;
  runtime::SettingsFile(ini, Occasion::kStart).Read(Setting::kListSeparator, separator);
  // Only the first character of the list separator is used, and an empty setting keeps ';'.
  if (!separator.empty()) settings.separator = separator.front();
  runtime::SettingsFile batch(ini, Occasion::kBatch);
  batch.Read(Setting::kLoadPrice2, settings.loadPrice2);
  int megabytes = 0;
  int settleSeconds = 0;
  batch.Read(Setting::kMaxImportFileSize, megabytes);
  batch.Read(Setting::kFileSettleTime, settleSeconds);
  // Negative sizes count as 0, and megabytes become bytes by a shift of 20, so 16 gives 16777216.
  settings.reading.maxBytes = static_cast<uint64_t>(std::max(megabytes, 0)) << 20;
  settings.reading.settleTime = std::chrono::seconds(std::max(settleSeconds, 0));
}

// The same folder on disk, however it is spelled; by name when it cannot be looked up.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto resolved = [](const std::filesystem::path& path) {
    std::error_code error;
    auto real = std::filesystem::weakly_canonical(path, error);
    // When the path cannot be resolved it is compared as written, after lexical normalising.
    auto normal = (error ? path : real).lexically_normal();
    // A trailing separator leaves an empty file name, so "a/b/" is cut back to "a/b" and compares
    // equal to it.
    return normal.has_filename() ? normal : normal.parent_path();
  };
  return resolved(a) == resolved(b);
}

}  // namespace

std::string WhyRefused(const ConverterSettings& settings) {
  // With no LogDir there is nothing to clash with.
  if (settings.logDir.empty()) return {};
  const std::pair<std::string_view, const std::filesystem::path*> others[] = {
      {"ExportDir", &settings.exportDir}, {"ImportDir", &settings.importDir}};
  for (const auto& [key, folder] : others) {
    // Empty folders are not compared.
    if (folder->empty() || !SameFolder(settings.logDir, *folder)) continue;
    return std::string(kConverterSection) + ".LogDir " + settings.logDir.string() + " is its " +
           std::string(key) + ": the converter's log would be taken there for a file to " +
           (key == "ExportDir" ? "load" : "convert");
  }
  return {};
}

ConverterSettings ReadConverterSettings(platform::IniFile& ini, const std::filesystem::path& home) {
  SectionReader section(ini, home);
  ConverterSettings settings;
  if (!ini.SectionExists(kConverterSection)) {
    // In one step, so that another holder of the file sees the whole section or none.
    ini.Update([&](platform::IniFile& draft) {
      for (const auto& row : kKeys) {
        draft.WriteString(kConverterSection, row.key, section.Default(row.id));
      }
    });
    // The defaults just written are not used: the default-constructed settings have interval 0 and
    // ImportFileType -1, so the converter stays idle until the next start.
    return settings;
  }
  settings.exportDir = section.Folder(Key::kExportDir);
  settings.importDir = section.Folder(Key::kImportDir);
  settings.logDir = section.Folder(Key::kLogDir);
  settings.interval = section.Integer(Key::kInterval);
  settings.pluFileName = section.Text(Key::kPluFileName);
  settings.exportFileName = section.Text(Key::kExportFileName);
  settings.importFileType = section.Integer(Key::kImportFileType);
  settings.ipLookupTable = section.Text(Key::kIpLookupTable);
  settings.barcodePrefix = section.Text(Key::kBarcodePrefix);
  settings.exportDir2 = section.Folder(Key::kExportDir2);
  settings.dirIPTable = section.Text(Key::kDirIpTable);
  settings.deleteAfterTransform = section.Bool(Key::kDeleteAfterTransform);
  settings.backupAfterTransform = section.Bool(Key::kBackupAfterTransform);
  settings.backupDir = section.Folder(Key::kBackupDir);
  settings.byFlag = section.Bool(Key::kByFlag);
  // Both keys are written only when missing, and are then read back like any other key.
  if (!ini.ValueExists(kConverterSection, kIng25Instead14))
    ini.WriteBool(kConverterSection, kIng25Instead14, true);
  if (!ini.ValueExists(kConverterSection, kOneLineFont))
    ini.WriteString(kConverterSection, kOneLineFont, "0");
  settings.ing25Instead14 = ini.ReadBool(kConverterSection, kIng25Instead14, true);
  settings.oneLineFont = ini.ReadString(kConverterSection, kOneLineFont, "0");
  ReadServiceSettings(ini, settings);
  return settings;
}

std::vector<std::filesystem::path> ConverterFolders(const platform::IniFile& ini,
                                                    const std::filesystem::path& home) {
  std::vector<std::filesystem::path> folders;
  // Without the section nothing is listed, and nothing is written.
  if (!ini.SectionExists(kConverterSection)) return folders;
  SectionReader section(ini, home);
  for (Key key :
       {Key::kExportDir, Key::kImportDir, Key::kLogDir, Key::kExportDir2, Key::kBackupDir}) {
    auto folder = section.Folder(key);
    // Joining an absolute path to home leaves it unchanged, so only relative folders end up under
    // home.
    if (!folder.empty()) folders.push_back(home / folder);
  }
  return folders;
}

}  // namespace converter
