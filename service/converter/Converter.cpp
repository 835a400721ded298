/*
 * Runs one conversion cycle over the chain's files in ImportDir and turns them into import files
 * for the devices, in one of three layouts chosen by ImportFileType. Each layout reads its inputs
 * through TakeChainFile. That call leaves files that are not ready for a later cycle and moves
 * files that can never convert into Badfiles. The chain-record helpers build the output bytes,
 * WriteOutput puts them in place, and Report passes each file's outcome to OnConverted. Inputs are
 * deleted, backed up or recorded in ini_ only after the outputs built from them are written.
 * LookupList and Dir2Devices are parsed once, at construction, and decide which file and folder
 * each input feeds.
 */
#include "service/converter/Converter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>

#include "platform/RegularFile.h"
#include "platform/System.h"
#include "service/converter/ChainRecords.h"
#include "service/import/TextFields.h"
#include "service/runtime/ExportFolder.h"
#include "service/runtime/Log.h"
#include "service/runtime/Settings.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using importfile::ReadInteger;
using importfile::Trim;

// The system's list separator of the shop's Windows, which converterlog.csv uses.
constexpr char kLogSeparator = ';';
// The two files of one hand-over are written within three minutes of each
// other, measured at the two seconds that a stamp can tell apart.
constexpr int64_t kPairDistanceSeconds = 180;

// A data file of ImportFileType 2 and the flag file that says it is complete.
struct GorvikFile {
  std::string_view name;
  std::string_view flag;
};
// The two files that are converted as a pair; each name is also the key under which ini_ records
// the stamp of the version last converted.
constexpr GorvikFile kGorvikPlus{"plu_data.01", "plu_flag.01"};
constexpr GorvikFile kGorvikTexts{"texte_data.02", "texte_flag.02"};

std::string TwoDigits(int value) {
  char text[8];
  // Only the last two digits are kept, so 7 gives "07" and 123 gives "23".
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// The shop's short date and long time: "dd.mm.yyyy", timeSeparator between the parts of the time.
std::string DateAndTime(std::chrono::system_clock::time_point moment, char timeSeparator) {
  // The time point is turned into local calendar fields first, so the text follows the machine's
  // time zone; day 3 and hour 9 come out as "03" and "09", while the year is written in full.
  auto t = platform::ToLocal(moment);
  return TwoDigits(t.day) + "." + TwoDigits(t.month) + "." + std::to_string(t.year) + " " +
         TwoDigits(t.hour) + timeSeparator + TwoDigits(t.minute) + timeSeparator +
         TwoDigits(t.second);
}

std::chrono::system_clock::time_point ModifiedAt(const platform::FileStamp& stamp) {
  // modifiedNs is taken as nanoseconds counted from the system clock's epoch.
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(stamp.modifiedNs)));
}

bool WrittenTogether(const platform::FileStamp& a, const platform::FileStamp& b) {
  auto twoSeconds = [](const platform::FileStamp& stamp) {
    // Integer division drops everything below two seconds, so stamps within one two-second step
    // compare equal.
    return stamp.modifiedNs / 2'000'000'000;
  };
  // The stamps are compared in two-second units, with at most 90 units between them: at 10.0 s and
  // 189.9 s the units are 5 and 94, and 89 × 2 = 178 passes; at 10.0 s and 192.0 s the units are 5
  // and 96, and 91 × 2 = 182 fails.
  return std::llabs(twoSeconds(a) - twoSeconds(b)) * 2 <= kPairDistanceSeconds;
}

// Where inputs that will never convert are moved, in ImportDir.
constexpr std::string_view kSetAsideFolder = "Badfiles";
// The reason given in the log line when an input yields no output at all and is set aside.
const std::string kNoRecord = "no record could be read from it";

// ExportFileName with the device in at least three digits before its extension.
std::string NumberedName(const std::string& pattern, uint8_t device) {
  char digits[8];
  // A uint8_t needs at most three digits, so pattern "digiscale.dat" with device 7 gives
  // "digiscale007.dat" and device 200 gives "digiscale200.dat".
  std::snprintf(digits, sizeof digits, "%03d", device);
  fs::path name(pattern);
  return name.stem().string() + digits + name.extension().string();
}

std::string GorvikOutputName(uint8_t device) {
  char name[32];
  // The precision ".3" pads with zeros, so device 5 gives "smimport005.dat".
  std::snprintf(name, sizeof name, "smimport%.3d.dat", device);
  return name;
}

bool HasMsgExtension(const std::string& name) {
  // The last four characters are compared without case, so "A.MSG" matches and a name of exactly
  // ".msg" matches too, while shorter names never do.
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".msg";
}

}  // namespace

// A chain file as a cycle takes it.
struct TConverter::ChainFile {
  // It starts as kFailed, so a read that fails needs no assignment in TakeChainFile.
  enum { kRead, kNotYet, kSetAside, kFailed } state = kFailed;
  std::string bytes;
  // RemoveInputIfUnchanged compares this stamp with the file on disk before it deletes anything.
  platform::FileStamp stamp;  // of the version read
};

namespace {

// Deletes a converted input, unless the chain has written it again since it
// was read: that version waits for the next cycle. False when it could not be deleted.
bool RemoveInputIfUnchanged(const fs::path& path, const platform::FileStamp& read) {
  auto now = platform::StampOf(path);
  // A file that is already gone, or that was rewritten after it was read, counts as done: the
  // newer version is left in place.
  if (!now || !now->SameAs(read)) return true;
  std::error_code error;
  // fs::remove returns false without an error when nothing was there, and that also counts as
  // done.
  if (fs::remove(path, error) || !error) return true;
  runtime::Log("Converter: cannot delete " + path.string() + ": " + error.message(),
               runtime::kLogError);
  return false;
}

// The *.msg files of a folder in name order, as the shop's Windows lists them.
std::vector<fs::path> IngredientFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error_code form, a folder that cannot be listed ends the loop at once and yields no
  // files. Only the name is checked here, and TakeChainFile deals with entries that are not
  // regular files.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (HasMsgExtension(entry.path().filename().string())) files.push_back(entry.path());
  }
  // Sorting by path makes the order of the ingredient blocks independent of the order in which the
  // directory is listed.
  std::sort(files.begin(), files.end());
  return files;
}

bool IsPlainFileName(std::string_view name) {
  // Empty names, "." and "..", and any name containing a slash or backslash are rejected, so a
  // name joined to ImportDir names a file directly inside it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

std::vector<LookupEntry> ParseLookupTable(std::string_view table, int importFileType,
                                          char separator, std::vector<std::string>* refused) {
  std::vector<LookupEntry> entries;
  // An entry whose device text is not an integer adds nothing.
  auto add = [&](std::string_view name, std::string_view device) {
    if (auto number = ReadInteger(device)) {
      entries.push_back({std::string(Trim(name)), static_cast<uint8_t>(*number)});
    }
  };
  if (importFileType == static_cast<int>(InputLayout::kRecordFiles)) {
    for (const auto& entry : runtime::SplitList(table, separator)) {
      size_t equals = entry.find('=');
      // An entry without "=" is skipped without being refused.
      if (equals == std::string::npos) continue;
      // Inputs are taken from ImportDir itself and deleted once converted: a
      // name that leads elsewhere would convert and delete any file.
      if (!IsPlainFileName(Trim(entry.substr(0, equals)))) {
        if (refused) refused->push_back(entry);
        continue;
      }
      add(entry.substr(0, equals), entry.substr(equals + 1));
    }
  } else if (importFileType == static_cast<int>(InputLayout::kGorvik)) {
    // In this layout the separator is always ";" and devices are split on ",", so "10=1,2" yields
    // two entries for group "10", one for device 1 and one for device 2.
    for (const auto& entry : runtime::SplitList(table, ';')) {
      size_t equals = entry.find('=');
      if (equals == std::string::npos) continue;
      for (const auto& device : runtime::SplitList(entry.substr(equals + 1), ',')) {
        add(entry.substr(0, equals), device);
      }
    }
  }
  // Any other ImportFileType gives an empty list.
  return entries;
}

std::set<uint8_t> ParseDirTable(std::string_view table, char separator) {
  std::set<uint8_t> devices;
  for (const auto& entry : runtime::SplitList(table, separator)) {
    // Entries that are not integers are skipped, and repeated devices collapse into one.
    if (auto number = ReadInteger(entry)) devices.insert(static_cast<uint8_t>(*number));
  }
  return devices;
}

uint32_t DosStamp(std::chrono::system_clock::time_point moment) {
  auto t = platform::ToLocal(moment);
  // Years before 1980 are held at 0. The year goes in bits 9 and up, the month in bits 5 to 8 and
  // the day in bits 0 to 4.
  uint32_t date = (static_cast<uint32_t>(std::max(t.year - 1980, 0)) << 9) |
                  (static_cast<uint32_t>(t.month) << 5) | static_cast<uint32_t>(t.day);
  uint32_t time = (static_cast<uint32_t>(t.hour) << 11) | (static_cast<uint32_t>(t.minute) << 5) |
                  static_cast<uint32_t>(t.second / 2);
  return (date << 16) | time;
}

std::string ConverterLogLine(std::chrono::system_clock::time_point moment, std::string_view file,
                             ConversionResult result) {
  char code[4];
  // The code is two hexadecimal digits, so kConverted gives "01" and kFailed gives "FF"; code[4]
  // holds those two characters and the terminator.
  std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(result));
  // The line opens with the separator, so its first field is empty, and it ends with CR LF.
  std::string line(1, kLogSeparator);
  line += DateAndTime(moment, ':');
  line += kLogSeparator;
  line += file;
  line += kLogSeparator;
  line += code;
  line += "\r\n";
  return line;
}

// settings_ is a reference, so the settings passed in must outlive the converter. The lookup
// tables are parsed from them once, here.
TConverter::TConverter(const ConverterSettings& settings, platform::IniFile ini)
    : settings_(settings),
      ini_(std::move(ini)),
      LookupList(
          ParseLookupTable(settings.ipLookupTable, settings.importFileType, settings.separator)),
      Dir2Devices(ParseDirTable(settings.dirIPTable, settings.separator)) {}

ConversionResult TConverter::Convert() {
  try {
    // ExportDir2 is created before the layout runs, so that writes for the devices in DirIPTable
    // have a folder.
    if (!settings_.exportDir2.empty() && !fs::exists(settings_.exportDir2)) {
      fs::create_directories(settings_.exportDir2);
    }
    switch (static_cast<InputLayout>(settings_.importFileType)) {
      case InputLayout::kFixedPlu:
        return ConvertFixedPlu();
      case InputLayout::kRecordFiles:
        return ConvertRecordFiles();
      case InputLayout::kGorvik:
        return ConvertGorvik();
    }
    // An ImportFileType outside the three layouts, such as the -1 of the idle settings, converts
    // nothing.
    return ConversionResult::kNothing;
  } catch (const std::exception& e) {
    runtime::Log(std::string("Converter: ") + e.what(), runtime::kLogError);
    // Any exception is reported under PLUFileName, whatever the layout.
    return Report(settings_.pluFileName, ConversionResult::kFailed);
  }
}

TConverter::ChainFile TConverter::TakeChainFile(const fs::path& path) {
  // settings_.reading bounds the size of the read and holds back files that are still changing.
  auto read = platform::ReadRegularFile(path, settings_.reading);
  ChainFile file;
  switch (read.status) {
    case platform::ReadStatus::kRead:
      file.state = ChainFile::kRead;
      file.bytes = std::move(read.bytes);
      file.stamp = read.stamp;
      break;
    // Missing, still being written or out of descriptors for now: left for a later cycle.
    case platform::ReadStatus::kMissing:
    case platform::ReadStatus::kBeingWritten:
    case platform::ReadStatus::kNoResources:
      file.state = ChainFile::kNotYet;
      break;
    // Never readable as it stands: out of the way, so that it is reported once, not every cycle.
    case platform::ReadStatus::kNotRegular:
      SetAside(path, "it is not a regular file");
      file.state = ChainFile::kSetAside;
      break;
    case platform::ReadStatus::kTooLarge:
      SetAside(path, "it is larger than " + std::to_string(settings_.reading.maxBytes) + " bytes");
      file.state = ChainFile::kSetAside;
      break;
    case platform::ReadStatus::kFailed:
      runtime::Log("Converter: cannot read " + path.string() + ": " + read.error,
                   runtime::kLogError);
      // The file stays in ImportDir with state kFailed, and the next cycle tries it again.
      break;
  }
  return file;
}

void TConverter::SetAside(const fs::path& input, const std::string& why) {
  // The Badfiles folder is looked up without regard to case, under ImportDir.
  auto folder = runtime::SubfolderNoCase(settings_.importDir, kSetAsideFolder);
  std::error_code error;
  // A symbolic link in place of the folder is not used, and the input stays where it is.
  if (fs::is_symlink(fs::symlink_status(folder, error))) {
    runtime::Log("Converter: " + input.string() + " not moved aside (" + why +
                     "): " + folder.string() + " is a symbolic link, not followed",
                 runtime::kLogError);
    return;
  }
  // A folder that already exists is fine here. The same error variable is used by the rename,
  // which clears it on success, so the check below sees only a failed rename.
  fs::create_directory(folder, error);
  // The new GUID text is put in front of the name, so a later input of the same name gets a target
  // of its own.
  auto target = folder / runtime::WithGuidPrefix(runtime::NewGuidText(), input.filename().string());
  fs::rename(input, target, error);
  if (error) {
    runtime::Log(
        "Converter: " + input.string() + " not moved aside (" + why + "): " + error.message(),
        runtime::kLogError);
    return;
  }
  // The move is logged at error level even when it succeeds, because the input will not be
  // converted.
  runtime::Log("Converter: " + input.string() + " moved to " + target.string() + ": " + why,
               runtime::kLogError);
}

ConversionResult TConverter::Report(std::string_view file, ConversionResult result) {
  // The handler is optional. The result is returned so that callers can return through Report in
  // one step.
  if (OnConverted) OnConverted(file, result);
  return result;
}

fs::path TConverter::OutputFolder(uint8_t device) const {
  // A device goes to ExportDir2 only when DirIPTable lists it and ExportDir2 is set. With
  // DirIPTable "3;4", device 3 is written to ExportDir2 and device 5 to ExportDir.
  bool second = Dir2Devices.contains(device) && !settings_.exportDir2.empty();
  return second ? settings_.exportDir2 : settings_.exportDir;
}

bool TConverter::WriteOutput(const fs::path& path, std::string_view bytes) {
  std::error_code ignored;  // a folder that cannot be made fails the write below
  // Only the last folder level is created.
  fs::create_directory(path.parent_path(), ignored);
  std::string error;
  if (platform::WriteFileWhole(path, bytes, error)) return true;
  runtime::Log("Converter: cannot write " + path.string() + ": " + error, runtime::kLogError);
  return false;
}

ConversionResult TConverter::ConvertFixedPlu() {
  const std::string& name = settings_.pluFileName;
  const fs::path input = settings_.importDir / name;
  ChainFile plus = TakeChainFile(input);
  // A PLU file that is not ready yet makes the cycle do nothing and write no log line.
  if (plus.state == ChainFile::kNotYet) return ConversionResult::kNothing;
  if (plus.state != ChainFile::kRead) return Report(name, ConversionResult::kFailed);
  Ingredients ingredients;
  // Every *.msg file in ImportDir is read into the ingredients before any PLU line is converted.
  for (const auto& path : IngredientFiles(settings_.importDir)) {
    ChainFile blocks = TakeChainFile(path);
    // One ingredient file that is not ready holds back the whole output, so it is never built from
    // only some of the blocks.
    if (blocks.state == ChainFile::kNotYet) return ConversionResult::kNothing;
    if (blocks.state == ChainFile::kSetAside) {
      // A set-aside ingredient file gets a failure line of its own, and the conversion goes on
      // without its blocks.
      Report(path.filename().string(), ConversionResult::kFailed);
      continue;
    }
    if (blocks.state == ChainFile::kFailed) return Report(name, ConversionResult::kFailed);
    if (!ReadIngredientBlocks(blocks.bytes, ingredients)) {
      runtime::Log("Converter: a block number of " + path.string() + " is not a number",
                   runtime::kLogError);
      return Report(name, ConversionResult::kFailed);
    }
  }
  OutputFormat format{settings_.separator, settings_.loadPrice2};
  std::string out;
  bool lineErrors = false;
  for (std::string_view line : SplitLines(plus.bytes)) {
    // A line that cannot be read marks the result as converted with errors, while the lines that
    // could be read are still written.
    if (AppendFixedPluRecords(line, ingredients, format, out) == LineOutcome::kError) {
      lineErrors = true;
    }
  }
  if (out.empty()) {
    // A PLU file that yields no record is moved aside, so it is not reported again every cycle.
    SetAside(input, kNoRecord);
    return Report(name, ConversionResult::kFailed);
  }
  if (!WriteOutput(settings_.exportDir / settings_.exportFileName, out)) {
    return Report(name, ConversionResult::kFailed);
  }
  return Report(name,
                lineErrors ? ConversionResult::kConvertedWithErrors : ConversionResult::kConverted);
}

ConversionResult TConverter::ConvertRecordFiles() {
  // Files that name one device land in one output, so that none replaces another.
  struct Output {
    std::string bytes;
    std::vector<std::string> inputs;
  };
  OutputFormat format{settings_.separator, settings_.loadPrice2};
  // An empty value means the file was tried this cycle but gives no lines, so later entries that
  // name it are skipped.
  std::map<std::string, std::optional<std::string>> records;  // nothing: not taken this cycle
  std::vector<std::string> taken;
  std::map<std::string, platform::FileStamp> inputStamps;
  std::map<fs::path, Output> outputs;
  std::set<LookupEntry> seen;
  ConversionResult result = ConversionResult::kNothing;
  for (const auto& entry : LookupList) {
    // An entry repeated with the same name and device is used once.
    if (!seen.insert(entry).second) continue;
    if (!records.contains(entry.name)) {
      const fs::path path = settings_.importDir / entry.name;
      ChainFile input = TakeChainFile(path);
      // The file is marked before it is read, so a file named by several entries is read, and a
      // failure reported, only once.
      records[entry.name] = std::nullopt;
      if (input.state == ChainFile::kRead) {
        std::string lines = RecordFileLines(input.bytes, settings_.barcodePrefix, format);
        if (lines.empty()) {
          SetAside(path, kNoRecord);
          input.state = ChainFile::kSetAside;
        } else {
          records[entry.name] = std::move(lines);
          inputStamps[entry.name] = input.stamp;
          taken.push_back(entry.name);
        }
      }
      if (input.state == ChainFile::kSetAside || input.state == ChainFile::kFailed) {
        result = Report(entry.name, ConversionResult::kFailed);
      }
    }
    const auto& lines = records[entry.name];
    if (!lines) continue;
    auto& output =
        outputs[OutputFolder(entry.device) / NumberedName(settings_.exportFileName, entry.device)];
    output.bytes += *lines;
    output.inputs.push_back(entry.name);
  }
  std::set<std::string> unwritten;
  for (const auto& [path, output] : outputs) {
    // A failed write keeps in place every input that fed that output, even inputs whose other
    // outputs were written.
    if (!WriteOutput(path, output.bytes))
      unwritten.insert(output.inputs.begin(), output.inputs.end());
  }
  for (const auto& name : taken) {
    // An input is deleted only after all outputs are written, and only if it has not changed since
    // it was read.
    bool done = !unwritten.contains(name) &&
                RemoveInputIfUnchanged(settings_.importDir / name, inputStamps[name]);
    // result ends up as the outcome of the last file reported.
    result = Report(name, done ? ConversionResult::kConverted : ConversionResult::kFailed);
  }
  return result;
}

ConversionResult TConverter::ConvertGorvik() {
  // The files taken, without the versions already converted.
  auto taken = [&](const GorvikFile& file) -> std::optional<platform::FileStamp> {
    // A data file counts only while it exists and, when ByFlag is set, only while its flag file
    // exists as well.
    auto stamp = platform::StampOf(settings_.importDir / file.name);
    if (!stamp) return std::nullopt;
    if (settings_.byFlag && !platform::StampOf(settings_.importDir / file.flag))
      return std::nullopt;
    return stamp;
  };
  auto isNew = [&](const GorvikFile& file, const platform::FileStamp& stamp) {
    // A name not recorded yet reads as 0.
    auto recorded = ini_.ReadInteger(kConvertedFilesSection, std::string(file.name), 0);
    return DosStamp(ModifiedAt(stamp)) != static_cast<uint32_t>(recorded);
  };
  // Both files must be present, both must differ from the stamps recorded for them, and both must
  // have been written within kPairDistanceSeconds of each other; otherwise the cycle waits and
  // writes no log line.
  auto pluStamp = taken(kGorvikPlus);
  auto textStamp = taken(kGorvikTexts);
  // One file of the pair alone waits for the other.
  if (!pluStamp || !textStamp || !isNew(kGorvikPlus, *pluStamp) ||
      !isNew(kGorvikTexts, *textStamp) || !WrittenTogether(*pluStamp, *textStamp)) {
    return ConversionResult::kNothing;
  }

  const std::string& logName = settings_.pluFileName;
  ChainFile plus = TakeChainFile(settings_.importDir / kGorvikPlus.name);
  ChainFile texts = TakeChainFile(settings_.importDir / kGorvikTexts.name);
  auto failed = [](const ChainFile& file) {
    return file.state == ChainFile::kFailed || file.state == ChainFile::kSetAside;
  };
  if (failed(plus) || failed(texts)) return Report(logName, ConversionResult::kFailed);
  if (plus.state == ChainFile::kNotYet || texts.state == ChainFile::kNotYet) {
    return ConversionResult::kNothing;
  }
  auto pluList = ReadGorvikPlus(plus.bytes);
  // When no PLU gives a record, the PLU data file is moved aside, while the texts file stays.
  if (std::none_of(pluList.begin(), pluList.end(), GivesRecords)) {
    SetAside(settings_.importDir / kGorvikPlus.name, kNoRecord);
    return Report(logName, ConversionResult::kFailed);
  }
  auto textList = ReadGorvikTexts(texts.bytes, settings_.ing25Instead14);

  OutputFormat format{settings_.separator, settings_.loadPrice2};
  std::map<uint8_t, std::string> deviceLines;
  std::set<LookupEntry> seen;
  for (const auto& entry : LookupList) {
    // An entry name that is not a number cannot be a group and is skipped.
    auto group = ReadInteger(entry.name);
    if (!group || !seen.insert(entry).second) continue;
    for (const auto& plu : pluList) {
      if (plu.group == *group)
        AppendGorvikRecords(plu, textList, format, deviceLines[entry.device]);
    }
  }
  for (const auto& [device, lines] : deviceLines) {
    if (lines.empty()) continue;
    // The first failed write ends the cycle before any input is backed up, deleted or recorded, so
    // the pair converts again next cycle. Outputs already written stay in place.
    if (!WriteOutput(OutputFolder(device) / GorvikOutputName(device), lines)) {
      return Report(logName, ConversionResult::kFailed);
    }
  }
  // Only now that every output is in place are the inputs done with.
  for (auto [file, input] : {std::pair{kGorvikPlus, &plus}, std::pair{kGorvikTexts, &texts}}) {
    BackupInput(std::string(file.name), input->bytes);
    if (settings_.deleteAfterTransform) {
      const fs::path data = settings_.importDir / file.name;
      // A version written after the read is left in place.
      RemoveInputIfUnchanged(data, input->stamp);
      // The flag goes with its data; a version written since keeps it.
      std::error_code ignored;  // a flag left behind flags nothing
      // The flag is removed only when the data file is gone, so a newer data file keeps its flag.
      if (!platform::StampOf(data)) fs::remove(settings_.importDir / file.flag, ignored);
    }
    // The stamp recorded is that of the version read, so a newer version still counts as new next
    // cycle. It is recorded even when inputs are kept, so the same pair is not converted twice.
    ini_.WriteInteger(kConvertedFilesSection, file.name,
                      static_cast<int>(DosStamp(ModifiedAt(input->stamp))));
  }
  // With no lookup entries nothing was written, so the result is kNothing.
  auto result = LookupList.empty() ? ConversionResult::kNothing : ConversionResult::kConverted;
  if (!pluList.empty() || !textList.empty()) Report(logName, result);
  return result;
}

void TConverter::BackupInput(const std::string& name, std::string_view bytes) {
  // A backup needs both BackupDir and BackupAfterTransform.
  if (settings_.backupDir.empty() || !settings_.backupAfterTransform) return;
  std::error_code error;
  fs::create_directories(settings_.backupDir, error);
  if (error) {
    runtime::Log("Converter: no backup of " + name + ": " + error.message(), runtime::kLogError);
    return;
  }
  auto copy =
      settings_.backupDir / (name + "." + DateAndTime(std::chrono::system_clock::now(), '.'));
  std::string failure;
  if (!platform::WriteFileWhole(copy, bytes, failure)) {
    runtime::Log("Converter: no backup of " + name + ": " + failure, runtime::kLogError);
  }
}

}  // namespace converter
