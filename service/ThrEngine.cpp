/*
 * Runs one load batch on its own thread, which the constructor starts. The batch reads the device
 * list, lists the export folder, sends pictures, starts data loads per file and device, waits for
 * them, deletes, moves aside or keeps each file, and then loads keyboard layout files. Each
 * DataFile collects its DeviceRuns. StartPhase creates loads through the injected loaders and caps
 * how many run at once; WaitPhase takes their result codes, and RecordResult turns each code into
 * a FileFate that CleanUpFiles acts on. A file that cannot be removed or moved is remembered as
 * stuck in the engine and skipped by later listings. Retry pauses are kept per file name and saved
 * at the end of the batch.
 */
#include "service/ThrEngine.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "common/Cp1251.h"
#include "platform/RegularFile.h"
#include "service/import/ImportFileName.h"
#include "service/import/UploadRecordsReader.h"
#include "service/runtime/ExportFolder.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/PluDatabase.h"

namespace service {

namespace fs = std::filesystem;
using runtime::DeviceEntry;
using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogTrace;
using runtime::kLogWarning;
using runtime::Log;

// One load of one file into one device; load stays null until the loader builds it and is reset
// once its result has been taken.
struct TThrEngine::DeviceRun {
  const DeviceEntry* device = nullptr;
  DeviceTarget target;
  std::unique_ptr<ScaleLoad> load;
  std::chrono::steady_clock::time_point started;
  uint64_t records = 0;  // PLU records the load has to send
};

struct TThrEngine::DataFile {
  fs::path path;
  std::string name;
  // Parsed from the file name with the mask's prefix; forAll is set when the key equals
  // kAllDevices.
  importfile::DeviceKey key;
  fs::file_time_type time;
  bool forAll = false;
  bool labelFormat = false;
  // What the cleanup does with it; a file that no device loaded stays unloaded.
  runtime::FileFate fate = runtime::FileFate::kKeptForRetry;
  // The file as it was read; a file changed since then is not deleted.
  std::optional<platform::FileStamp> asRead;
  // A copy for a failed device could not be written: the file stays where it is.
  bool keepInPlace = false;
  // Why it is kept for another attempt; none when no device failed it.
  std::optional<LoadFailure> failure;
  std::vector<DeviceRun> runs;
  // Devices of a file for all devices that already had a thread in this batch.
  std::vector<const DeviceEntry*> leftOut;
};

namespace {

// A braced GUID prefix is 38 characters long, so its closing brace sits at index 37.
constexpr size_t kGuidLength = 38;

// KeepForRetry uses this check so that a kept file is renamed only once and keeps the same name
// across later batches.
bool HasGuidPrefix(std::string_view name) {
  return name.size() >= kGuidLength && name.front() == '{' && name[kGuidLength - 1] == '}';
}

// Any name that holds both braces counts as a kept file, so repeated failures of such a file write
// no result line unless SecondLoadText is set.
bool NamesAKeptFile(std::string_view name) {
  return name.find('{') != std::string_view::npos && name.find('}') != std::string_view::npos;
}

// The four bytes of an address; leading zeros in an octet are taken as written.
std::optional<std::array<int, 4>> AddressBytes(std::string_view text) {
  std::array<int, 4> bytes{};
  size_t start = 0;
  for (size_t i = 0; i < 4; ++i) {
    // The fourth part runs to the end of the text, so "1.2.3.4.5" fails because "4.5" holds a
    // non-digit.
    size_t end = i < 3 ? text.find('.', start) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    auto part = text.substr(start, end - start);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    // With at most three digits stoi cannot overflow; for example "010" gives 10, and "256" is
    // refused by the next line.
    bytes[i] = std::stoi(std::string(part));
    if (bytes[i] > 255) return std::nullopt;
    start = end + 1;
  }
  return bytes;
}

// Any text that ParseIniInteger rejects gives the fallback, as with NumberOr("ab", -1), which
// returns -1.
int NumberOr(std::string_view text, int fallback) {
  int value = 0;
  return platform::ParseIniInteger(text, value) ? value : fallback;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  // The names are joined with commas and no spaces, for example "a.bmp,b.bmp".
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// The extension that the mask fixes, as ".dat"; ".txt" when it fixes none.
std::string CopyExtension(std::string_view mask) {
  // For example, "*.dat" gives ".dat"; "*.*", "*." and "data" all give ".txt".
  size_t dot = mask.rfind('.');
  if (dot == std::string_view::npos) return ".txt";
  auto extension = mask.substr(dot);
  if (extension.size() < 2 || extension.find_first_of("*?") != std::string_view::npos)
    return ".txt";
  return std::string(extension);
}

}  // namespace

// Keeps 64 descriptors for the service and allows four per load. A limit of 1024 gives (1024-64)/4
// = 240 loads, 72 gives 2, and any limit of 68 or less gives 1.
size_t LoadsAtOnce(uint64_t descriptorLimit) {
  constexpr uint64_t kKeptForTheService = 64;
  constexpr uint64_t kPerLoad = 4;
  if (descriptorLimit <= kKeptForTheService + kPerLoad) return 1;
  return static_cast<size_t>(
      std::min<uint64_t>((descriptorLimit - kKeptForTheService) / kPerLoad, SIZE_MAX));
}

// Settings are read once here and hold for the whole batch; UploadByOneMode is on only when
// importType is 3.
TThrEngine::TThrEngine(runtime::TEngine& engine, BatchLoaders loaders)
    : engine_(engine),
      loaders_(std::move(loaders)),
      engineSettings_(engine.Settings().Engine()),
      settings_(engine.Settings().ReadBatchSettings()),
      ini_(engine.Paths().IniFile()),
      exportDir_(settings_.exportDir),
      uploadByOneMode_(engineSettings_.importType == 3) {
  Log(uploadByOneMode_ ? "UploadByOneMode is on" : "UploadByOneMode is off", kLogMain);
  Log(settings_.useConfigurator ? "UseConfigurator is onn" : "UseConfigurator is off", kLogMain);
  // The thread is started last, after every member it reads has been initialised.
  thread_ = std::thread([this] { Run(); });
}

// Destroying the engine blocks until the whole batch has finished.
TThrEngine::~TThrEngine() {
  WaitUntilFinished();
}

void TThrEngine::WaitUntilFinished() {
  if (thread_.joinable()) thread_.join();
}

void TThrEngine::Run() {
  try {
    Log("", kLogTrace);
    Log("  TThrEngine for process list of files  ", kLogTrace);
    devices_ = runtime::ReadDeviceList(ini_, settings_.usePrefix, settings_.barcodeFormat,
                                       settings_.barcodeFormatPiece);
    // TakeOverOldModeDatabases runs before any listing or load, so that no load opens a database
    // that is still being taken over.
    TakeOverOldModeDatabases();
    ListExportFiles();
    // Pictures are sent and settled before any data load starts.
    if (!pictures_.empty()) SendPictures();
    Log("            loop file list... ", kLogTrace);
    StartPhase();
    WaitPhase();
    Log("", kLogTrace);
    Log("            deleting trasmitted files... ", kLogTrace);
    // Cleanup runs only after WaitPhase has taken every result, because a file's fate can change
    // with each device's result.
    CleanUpFiles();
    Log("            deleting trasmitted files finished", kLogTrace);
    Log("            xml file loop (if present)... ", kLogTrace);
    LoadKeyboardFiles();
    Log("            xml file loop (if present)... finished", kLogTrace);
    Log("", kLogTrace);
    // Retries are saved after cleanup, so the names renamed by KeepForRetry are the ones kept.
    SaveRetries();
  } catch (const std::exception& e) {
    Log(std::string("Пакет загрузки прерван: ") + e.what(), kLogError);
  }
  // Every load started is waited for before the batch reports its end.
  dataFiles_.clear();
  // Signalled after the file list is cleared, so every load object has been destroyed before the
  // engine learns the batch is over.
  engine_.EndOfBatchEvent().Set();
  Log("  Thread (TThrEngine) for process list of files finished ", kLogTrace);
}

void TThrEngine::ListExportFiles() {
  auto now = fs::file_time_type::clock::now();
  auto wallNow = runtime::RetrySchedule::Clock::now();
  auto consider = [&](const fs::path& folder, bool picturesFolder) {
    std::error_code error;
    // In name order, as the shop's Windows lists a folder.
    std::vector<fs::directory_entry> entries;
    // A folder that cannot be read leaves the error set and the list empty, and the batch goes on
    // with nothing from that folder.
    for (const auto& entry : fs::directory_iterator(folder, error)) entries.push_back(entry);
    // directory_entry compares by path, so entries are sorted by full path, which within one
    // folder means by name.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
      std::string name = entry.path().filename().string();
      // Subfolders, empty names and names that begin with a dot are skipped.
      if (entry.is_directory(error) || name.empty() || name.front() == '.') continue;
      if (!picturesFolder && !runtime::MatchesFileMask(name, settings_.mask.mask)) continue;
      auto stamp = platform::StampOf(entry.path());
      if (!stamp) continue;
      if (engine_.Stuck().Holds(*stamp)) {
        Log("            file left as it is, it could not be deleted or moved: " + name, kLogTrace);
        continue;
      }
      auto time = fs::last_write_time(entry.path(), error);
      // With DeleteOld set, a file last written more than 24 hours ago is removed without being
      // loaded; for example, one written 25 hours ago is removed.
      if (settings_.deleteOld && time + std::chrono::hours(24) < now) {
        RemoveDone(entry.path());
        continue;
      }
      auto kind = importfile::KindOfExportFile(name);
      if (kind == importfile::ExportFileKind::kIgnored) continue;
      // Resting applies only to export data; the Pictures folder is not checked against retry
      // pauses.
      if (!picturesFolder && engine_.Retries().Resting(name, wallNow)) {
        Log("            file rests before another attempt: " + name, kLogTrace);
        continue;
      }
      if (picturesFolder && !importfile::IsFtpPictureFile(name)) continue;
      // Admit may move the file aside or leave it for later, and either way the file is dropped
      // from this batch.
      if (!Admit(entry.path(), name, picturesFolder)) continue;
      if (picturesFolder || kind == importfile::ExportFileKind::kPictureTcp) {
        pictures_.push_back(name);
      } else if (kind == importfile::ExportFileKind::kKeyboardLayout) {
        xmlFiles_.push_back(entry.path());
      } else {
        DataFile file;
        file.path = entry.path();
        file.name = name;
        file.time = time;
        file.key = importfile::DeviceKeyOf(name, settings_.mask.prefix, settings_.usePrefix);
        file.forAll = file.key.key == importfile::kAllDevices;
        file.labelFormat = kind == importfile::ExportFileKind::kLabelFormat;
        // A file that starts no load keeps this configured unloaded fate until a result replaces
        // it.
        file.fate = runtime::UnloadedFate(FateRules());
        dataFiles_.push_back(std::move(file));
      }
    }
  };
  consider(exportDir_, false);
  if (settings_.monitorPictures) consider(exportDir_ / "Pictures", true);
  // Oldest first by write time; stable_sort keeps the name order among files with equal times.
  std::stable_sort(dataFiles_.begin(), dataFiles_.end(),
                   [](const DataFile& a, const DataFile& b) { return a.time < b.time; });
  engine_.Figures().FilesTaken(dataFiles_.size() + xmlFiles_.size() + pictures_.size());
  Log("            files: ", kLogTrace);
  Log("            ExportFileList:" + std::to_string(dataFiles_.size()), kLogTrace);
  Log("            ExportXmlFileList:" + std::to_string(xmlFiles_.size()), kLogTrace);
  Log("            ExportImageList:" + std::to_string(pictures_.size()), kLogTrace);
  Log("", kLogTrace);
}

platform::ReadRules TThrEngine::ReadRules() const {
  constexpr uint64_t kMegabyte = 1024 * 1024;
  // Sizes below 1 MB are raised to 1 MB, so MaxImportFileSize=0 gives 1048576 bytes and 5 gives
  // 5242880; a negative settle time becomes zero.
  return {.maxBytes = static_cast<uint64_t>(std::max(settings_.maxImportFileSize, 1)) * kMegabyte,
          .settleTime = std::chrono::seconds(std::max(settings_.fileSettleTime, 0))};
}

platform::ReadRules TThrEngine::PictureReadRules() const {
  auto rules = ReadRules();
  // The shift by 20 multiplies by 1048576, the same megabyte used in ReadRules.
  rules.maxBytes = static_cast<uint64_t>(std::max(settings_.maxPictureFileSize, 1)) << 20;
  return rules;
}

// A file still being written, or that cannot be opened for want of descriptors,
// is left for a later poll; anything that is no regular file, or is too large,
// is moved aside once, never read.
bool TThrEngine::Admit(const fs::path& path, const std::string& name, bool picture) {
  switch (platform::ProbeRegularFile(path, picture ? PictureReadRules() : ReadRules())) {
    case platform::ReadStatus::kRead:
    case platform::ReadStatus::kFailed:  // the reading fails it as usual
      return true;
    case platform::ReadStatus::kMissing:
      return false;
    case platform::ReadStatus::kBeingWritten:
      Log("            file still open for writing, left for later: " + name, kLogTrace);
      return false;
    case platform::ReadStatus::kNoResources:
      Log("Нет свободных дескрипторов, файл оставлен до следующего раза: " + path.string(),
          kLogError);
      return false;
    case platform::ReadStatus::kNotRegular:
      Log("Не обычный файл, не читается: " + path.string(), kLogError);
      Refuse(path, name);
      return false;
    case platform::ReadStatus::kTooLarge:
      Log(std::string("Файл больше ") + (picture ? "MaxPictureFileSize=" : "MaxImportFileSize=") +
              std::to_string(picture ? settings_.maxPictureFileSize : settings_.maxImportFileSize) +
              " МБ, не читается: " + path.string(),
          kLogError);
      Refuse(path, name);
      return false;
  }
  // Reached only for a status that the switch does not list.
  return false;
}

// Goes through RecordResult with an empty device key, so the fate for a read error decides where
// the file goes and no device result is stored.
void TThrEngine::Refuse(const fs::path& path, const std::string& name) {
  DataFile file;
  file.path = path;
  file.name = name;
  RecordResult(runtime::kResultFileReadError, file, "", "");
}

const DeviceEntry* TThrEngine::FindDevice(const std::string& key,
                                          const std::string& address) const {
  for (const auto& device : devices_) {
    if (settings_.usePrefix) {
      if (device.key == key) return &device;
    } else {
      auto wanted = AddressBytes(address);
      if (wanted && wanted == AddressBytes(device.key)) return &device;
    }
  }
  return nullptr;
}

// Before any load opens one: the loads of a batch run at once.
void TThrEngine::TakeOverOldModeDatabases() const {
  std::vector<std::string> addresses;
  for (const auto& device : devices_) addresses.push_back(TargetOf(device).address);
  scalelink::PluDatabase::TakeOverOldFiles(engine_.Paths().home, addresses);
}

DeviceTarget TThrEngine::TargetOf(const DeviceEntry& device) const {
  DeviceTarget target{device, {}, settings_.socketPort};
  if (settings_.usePrefix) {
    target.address = settings_.ipPrefix + device.key;
    target.port += NumberOr(device.key, 0);
  } else {
    target.address = device.key;
    if (auto bytes = AddressBytes(device.key)) target.port += (*bytes)[3];
  }
  return target;
}

// Without a prefix, the address from the file name wins and the key is used only when that address
// is empty.
std::string TThrEngine::AddressOfKey(const std::string& key, const std::string& address) const {
  if (settings_.usePrefix) return settings_.ipPrefix + key;
  return address.empty() ? key : address;
}

void TThrEngine::SendPictures() {
  Log(" TThrEngine - export image list... ", kLogTrace);
  Log(" TThrEngine - ExportImageList.count<>0", kLogTrace);
  // MonitorPictures selects FTP from the Pictures subfolder; otherwise the pictures in ExportDir
  // itself go over TCP.
  if (settings_.monitorPictures) {
    Log(" TThrEngine - export image list (MonitorPictures is ON) ", kLogTrace);
    SendPicturesByFtp();
  } else {
    SendPicturesTcp();
  }
  Log(" TThrEngine - export image list finished ", kLogTrace);
}

void TThrEngine::SendPicturesByFtp() {
  Log(" TThrEngine.DoExportImageList2 entered", kLogTrace);
  Log("   loop 1 creating threads ...", kLogTrace);
  const fs::path folder = exportDir_ / "Pictures";
  std::shared_ptr<const std::vector<media::ExportPicture>> converted;
  std::vector<std::pair<DeviceTarget, std::unique_ptr<ScaleLoad>>> uploads;
  for (const auto& device : devices_) {
    // Only device types whose traits export pictures by FTP take part, so with no such device
    // nothing is converted or sent.
    if (!scalelink::TraitsOf(device.type).exportPicturesByFtp) continue;
    // Read and converted once, however many scales take them.
    if (!converted) {
      converted =
          std::make_shared<const std::vector<media::ExportPicture>>(media::PrepareExportPictures(
              pictures_, folder, settings_.imageSize150x180, PictureReadRules()));
    }
    auto target = TargetOf(device);
    Log("   TFTPUploader.Create for " + target.address, kLogTrace);
    // All uploads are started before the first wait, so the scales receive the pictures
    // concurrently.
    auto load =
        loaders_.ftpPictures({target, engineSettings_, settings_, pictures_, folder, converted});
    uploads.emplace_back(target, std::move(load));
  }
  Log("   loop 1 finished", kLogTrace);
  Log("   loop waiting threads", kLogTrace);
  bool allLoaded = true;
  for (auto& [target, load] : uploads) {
    Log("   TFTPUploader.Create for " + target.address, kLogTrace);
    // Results are taken in the order the devices were listed.
    int32_t code = load->WaitForResult();
    allLoaded = allLoaded && code == runtime::kResultOk;
    WriteResultLine(target.address, code, JoinNames(pictures_));
    Log("   wait - ok", kLogTrace);
  }
  Log("   loop 2 finished", kLogTrace);
  Log("   loop 3 freeing memory ..", kLogTrace);
  uploads.clear();
  Log("   loop 3 finished", kLogTrace);
  Log(" TThrEngine.DoExportImageList2 finished", kLogTrace);
  // A picture that no scale will ever take would hold back the others for ever.
  for (size_t i = 0; converted && i < converted->size(); ++i) {
    const auto& picture = (*converted)[i];
    if (picture.fault == media::PictureFault::kRefused)
      MoveAside(folder / picture.name, "Badfiles");
  }
  if (!allLoaded) return;  // the pictures stay for the next batch
  // When every scale succeeded, each picture is removed; RemoveDone returns at once for a refused
  // picture that was already moved aside.
  for (const auto& name : pictures_) RemoveDone(folder / name);
}

void TThrEngine::SendPicturesTcp() {
  // Groups by device key, in the order their first picture came.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const auto& name : pictures_) {
    auto key = importfile::DeviceKeyOf(name, settings_.mask.prefix, settings_.usePrefix).key;
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
    group->second.push_back(name);
  }
  for (const auto& [key, names] : groups) {
    // The key must be a number from 0 to 255; any other key is reported as
    // kResultPictureDeviceNumber rather than kResultNoSuchDevice.
    int number = NumberOr(key, -1);
    // The key is passed both as key and as address.
    const DeviceEntry* device = (number >= 0 && number <= 255) ? FindDevice(key, key) : nullptr;
    if (!device) {
      // A picture for no known device is never lost: it goes to unsent.
      int32_t code = number >= 0 && number <= 255 ? runtime::kResultNoSuchDevice
                                                  : runtime::kResultPictureDeviceNumber;
      for (const auto& name : names) {
        WriteResultLine(settings_.ipPrefix + key, code, name);
        MoveAside(exportDir_ / name, "unsent");
      }
      continue;
    }
    auto target = TargetOf(*device);
    for (const auto& name : names) {
      // A StartImport status line is written for each picture before the device's single load
      // starts.
      engine_.Results().WriteStatusLine("|" + target.address + ",StartImport," + name);
    }
    // One load carries all of the device's pictures and is waited for at once, so devices are
    // served one after another.
    int32_t code =
        loaders_.tcpPictures({target, engineSettings_, settings_, names, exportDir_, nullptr})
            ->WaitForResult();
    for (const auto& name : names) {
      WriteResultLine(target.address, code, name);
      if (code == runtime::kResultOk) {
        RemoveDone(exportDir_ / name);
      } else {
        MoveAside(exportDir_ / name, "unsent");
      }
    }
  }
}

void TThrEngine::StartPhase() {
  // Files are started oldest first, in the order ListExportFiles left them.
  for (auto& file : dataFiles_) StartFile(file);
}

void TThrEngine::StartFile(DataFile& file) {
  Log("            file  " + file.path.string(), kLogTrace);
  std::vector<std::string> labelFiles;
  if (file.labelFormat) {
    // A label-format file needs its complete group; if the group is incomplete, only a
    // kResultLabelFileMissing line is written and the file keeps its unloaded fate.
    auto group = importfile::CompleteLabelFormatGroup(file.name, exportDir_);
    if (!group) {
      WriteResultLine(AddressOfKey(file.key.key, file.key.address),
                      runtime::kResultLabelFileMissing, file.name);
      return;
    }
    // Groups are keyed by the f38 name, so the second file of a group starts nothing. A nullopt
    // entry marks a group whose load has started but has no result yet.
    if (labelGroups_.count(group->f38)) return;
    labelGroups_[group->f38] = std::nullopt;
    for (const auto& name : {group->f34, group->f38, group->f35}) {
      if (!name.empty()) labelFiles.push_back(name);
    }
  }
  std::string keyAddress = AddressOfKey(file.key.key, file.key.address);
  if (settings_.startLoadStatus) {
    engine_.Results().WriteStatusLine(keyAddress + ",StartImport," + file.name);
  }
  Log("            ReadUploadRecords ...", kLogTrace);
  auto content = platform::ReadRegularFile(file.path, ReadRules());
  if (content.status == platform::ReadStatus::kBeingWritten) {
    Log("            file still open for writing, left for later: " + file.name, kLogTrace);
    file.fate = runtime::FileFate::kLeftAsItIs;
    return;
  }
  if (content.status == platform::ReadStatus::kNoResources) {
    // Nothing is wrong with the file: the next batch reads it again.
    Log("Нет свободных дескрипторов, файл оставлен до следующего раза: " + file.path.string() +
            " (" + content.error + ")",
        kLogError);
    file.fate = runtime::FileFate::kLeftAsItIs;
    return;
  }
  // The stamp lets RemoveDone tell whether the file was rewritten while it was loading.
  if (content.status == platform::ReadStatus::kRead) file.asRead = content.stamp;
  bool read = importfile::ReadUploadRecordsText(
                  content.bytes, importfile::ImportFormat::From(engineSettings_), lists_) &&
              content.status == platform::ReadStatus::kRead;
  // A label-format file goes on to its load even when its records do not read.
  if (!read && !file.labelFormat) {
    Log("HRes_FILEFORMAT - after ReadUploadRecords", kLogTrace);
    Log("            ReadUploadRecords - failed", kLogTrace);
    RecordResult(runtime::kResultFileReadError, file, keyAddress, "");
    return;
  }
  Log("            ReadUploadRecords - ok", kLogTrace);
  Log("            scales for this file...", kLogTrace);

  std::vector<const DeviceEntry*> devices;
  if (file.forAll) {
    for (const auto& device : devices_) devices.push_back(&device);
  } else {
    // FindDevice may return null, and the loop below reports that as kResultNoSuchDevice.
    devices.push_back(FindDevice(file.key.key, file.key.address));
  }
  for (const DeviceEntry* device : devices) {
    if (!device) {
      RecordResult(runtime::kResultNoSuchDevice, file, keyAddress, "");
      continue;
    }
    // Outside UploadByOneMode each device takes at most one load per batch. For example, with two
    // files for the same device, the second starts nothing and keeps its unloaded fate.
    if (!uploadByOneMode_ && !devicesDone_.insert(device->key).second) {
      // It gets this file in a later batch.
      if (file.forAll) file.leftOut.push_back(device);
      continue;
    }
    // The record count is the number of PLU lines in the lists at this moment.
    DeviceRun run{device, TargetOf(*device), nullptr, std::chrono::steady_clock::now(),
                  lists_.PluLines.size()};
    DataLoadOrder order{run.target, engineSettings_, settings_, lists_};
    // Label files belong to the load of their own group only.
    order.lists.LabelFiles = labelFiles;
    // A single-device load drops label files when the device's LoadLabels is 0; a load for all
    // devices keeps them.
    if (!file.forAll && device->options.loadLabels == 0) order.lists.LabelFiles.clear();
    Log("            TScaleClnt.Create for " + (file.forAll ? std::string() : run.target.address),
        kLogTrace);
    // Room is made before the loader runs, so the new load never pushes the count above the cap.
    MakeRoomForALoad();
    engine_.Status().LoadStarted(file.name, run.target.address);
    run.load = loaders_.data(std::move(order));
    running_.push_back(run.load.get());
    // In UploadByOneMode a single-device load is waited for at once, and there is a 100 ms pause
    // before the next file starts.
    if (uploadByOneMode_ && !file.forAll) {
      run.load->WaitForResult();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    file.runs.push_back(std::move(run));
  }
}

void TThrEngine::MakeRoomForALoad() {
  // Waits on the oldest running load first. For example, with loadsAtOnce 3 the fourth load waits
  // for the first, and a cap of 0 counts as 1. running_ holds only raw pointers, because the loads
  // are owned by their DeviceRuns.
  while (running_.size() >= std::max<size_t>(loaders_.loadsAtOnce, 1)) {
    running_.front()->WaitForResult();
    running_.pop_front();
  }
}

void TThrEngine::WaitPhase() {
  // The list is cleared because every load is waited for through its own file below.
  running_.clear();
  // Files are waited for newest first, in the reverse of their start order.
  for (auto file = dataFiles_.rbegin(); file != dataFiles_.rend(); ++file) {
    if (file->forAll) {
      WaitAllDevices(*file);
    } else if (!file->runs.empty()) {
      WaitSingleDevice(*file);
    }
  }
}

void TThrEngine::WaitSingleDevice(DataFile& file) {
  // A single-device file has at most one run, and the caller only comes here when that run exists.
  auto& run = file.runs.front();
  const auto& address = run.target.address;
  if (file.labelFormat) {
    Log("            wait for (label data):" + address, kLogTrace);
    int32_t code = run.load->WaitForResult();
    CountLoad(run, code);
    std::string twin = file.name;
    // For example, "f34_12.txt" gives the twin "f38_12.txt", and either name stores its code under
    // "f38_12.txt", the key StartFile used for the group.
    if (twin.rfind("f34", 0) == 0) {
      twin.replace(0, 3, "f38");
    } else if (auto at = twin.find("f38"); at != std::string::npos) {
      twin.replace(at, 3, "f34");
    }
    WriteResultLine(address, code, file.name);
    WriteResultLine(address, code, twin);
    labelGroups_["f38" + file.name.substr(3)] = code;
  } else {
    Log("            wait for " + address, kLogTrace);
    int32_t code = run.load->WaitForResult();
    CountLoad(run, code);
    RecordResult(code, file, address, run.device->key);
    Log("            wait for " + address + " finished", kLogTrace);
  }
  run.load.reset();
}

void TThrEngine::WaitAllDevices(DataFile& file) {
  std::vector<int32_t> codes;
  for (auto& run : file.runs) {
    const auto& address = run.target.address;
    Log("            wait for :" + address, kLogTrace);
    // Every load is waited for before any result is recorded.
    codes.push_back(run.load->WaitForResult());
    CountLoad(run, codes.back());
    Log("            wait for :" + address + " finished", kLogTrace);
  }
  // Every copy is made before a result may move the file aside.
  std::vector<const DeviceEntry*> needCopies;
  for (size_t i = 0; i < file.runs.size(); ++i) {
    const auto& address = file.runs[i].target.address;
    if (codes[i] == runtime::kResultOk) {
      Log("            wait for :" + address + " ok", kLogTrace);
      continue;
    }
    Log("            wait for :" + address + " failed", kLogTrace);
    needCopies.push_back(file.runs[i].device);
  }
  // Devices left out because they already had a load in this batch also receive copies, so they
  // get the file in a later batch.
  needCopies.insert(needCopies.end(), file.leftOut.begin(), file.leftOut.end());
  std::vector<fs::path> copies;
  bool copied = true;
  for (const DeviceEntry* device : needCopies) {
    auto copy = LeaveCopyForDevice(file, *device);
    // An empty path means the source had gone, so no copy exists, yet it still counts as copied.
    if (copy && !copy->empty()) copies.push_back(*copy);
    copied = copied && copy.has_value();
  }
  if (!copied) {
    // The file itself stays for all devices; copies beside it would load twice.
    for (const auto& copy : copies) RemoveDone(copy);
  }
  // With keepInPlace set, RecordResult below moves nothing aside.
  file.keepInPlace = !copied;
  for (size_t i = 0; i < file.runs.size(); ++i) {
    RecordResult(codes[i], file, file.runs[i].target.address, file.runs[i].device->key);
    file.runs[i].load.reset();
  }
  // Each failed device has its copy: the file itself is done. Without them it
  // is all that is left of the load, so it stays for the next batch.
  file.fate = copied ? runtime::FileFate::kDeleted : runtime::FileFate::kLeftAsItIs;
}

std::optional<fs::path> TThrEngine::LeaveCopyForDevice(const DataFile& file,
                                                       const DeviceEntry& device) {
  auto rules = ReadRules();
  // The copy is read even while the file is being written, because its loads have already run.
  rules.refuseWhileWritten = false;
  auto content = platform::ReadRegularFile(file.path, rules);
  if (content.status == platform::ReadStatus::kMissing) return fs::path();
  // Named so that the mask takes it and its name gives the device.
  std::string name = settings_.mask.prefix + device.key + CopyExtension(settings_.mask.mask);
  auto copy = exportDir_ / name;
  std::error_code exists;
  if (fs::exists(copy, exists)) copy = exportDir_ / (runtime::NewGuidText() + name);
  std::string error = content.error;
  if (content.status == platform::ReadStatus::kRead &&
      platform::WriteFileWhole(copy, content.bytes, error)) {
    return copy;
  }
  Log("Не удалось создать копию " + copy.string() + ": " + error, kLogError);
  return std::nullopt;
}

// The loads of a batch run at once and are waited for in turn: a load's time
// runs until the batch takes its result.
void TThrEngine::CountLoad(const DeviceRun& run, int32_t code) {
  engine_.Figures().LoadEnded(run.target.address, code, {run.records, run.load->BytesSent()},
                              std::chrono::steady_clock::now() - run.started,
                              runtime::LoadFigures::Clock::now());
}

void TThrEngine::RecordResult(int32_t code, DataFile& file, const std::string& address,
                              const std::string& deviceKey) {
  // The fate is replaced on each call, so for a file with several devices the last result recorded
  // decides the fate unless the caller sets it afterwards.
  file.fate = runtime::FileFateOf(code, FateRules());
  // The code and address are kept so that CountFailure can write the final result line if the
  // retries run out.
  if (file.fate == runtime::FileFate::kKeptForRetry) file.failure = LoadFailure{code, address};
  if (!file.keepInPlace && file.fate == runtime::FileFate::kBadfiles) {
    MoveAside(file.path, "Badfiles");
  }
  if (!file.keepInPlace && file.fate == runtime::FileFate::kUnsent) MoveAside(file.path, "unsent");
  if (!NamesAKeptFile(file.name) || settings_.secondLoadText) {
    // A read error writes an empty address, because the failure belongs to the file and not to a
    // scale.
    WriteResultLine(code == runtime::kResultFileReadError ? std::string() : address, code,
                    file.name);
  }
  // Refusals and unknown devices pass an empty key, so no device result is stored for them.
  if (!deviceKey.empty()) StoreDeviceResult(deviceKey, code == runtime::kResultOk);
}

runtime::FateSettings TThrEngine::FateRules() const {
  return {.allUnloadedToBad = settings_.allUnloadedToBad,
          .delUnloadedFiles = settings_.delUnloadedFiles};
}

void TThrEngine::WriteResultLine(const std::string& address, int32_t code,
                                 const std::string& name) {
  // Each result also updates the scale's status as a success only when the code is kResultOk.
  engine_.Results().WriteResultLine(address, code, name);
  engine_.Status().ScaleResult(address, code == runtime::kResultOk);
}

void TThrEngine::StoreDeviceResult(const std::string& key, bool success) {
  // A failed ini write is logged and the batch continues.
  try {
    ini_.WriteBool(runtime::kDeviceResults, key, success);
  } catch (const std::exception& e) {
    Log(std::string("DeviceResults: ") + e.what(), kLogError);
  }
}

void TThrEngine::MoveAside(const fs::path& file, std::string_view folderName) {
  std::error_code error;
  if (!platform::StampOf(file)) return;  // a link counts, wherever it points
  // The subfolder is looked up without regard to case under ExportDir.
  auto folder = runtime::SubfolderNoCase(exportDir_, folderName);
  if (fs::is_symlink(fs::symlink_status(folder, error))) {
    // It may lead anywhere: the file stays in ExportDir.
    Log("Не удалось перенести " + file.string() + ": " + folder.string() +
            " is a symbolic link, not followed",
        kLogError);
    RememberStuck(file);
    return;
  }
  fs::create_directories(folder, error);
  // A new GUID prefix keeps a repeated name from colliding with an earlier one in the same folder.
  auto target = folder / runtime::WithGuidPrefix(runtime::NewGuidText(), file.filename().string());
  fs::rename(file, target, error);
  if (!error) {
    // Badfiles and other destinations are counted separately.
    engine_.Figures().FileMovedAside(folderName == "Badfiles");
    return;
  }
  Log("Не удалось перенести " + file.string() + ": " + error.message(), kLogError);
  RememberStuck(file);
}

void TThrEngine::KeepForRetry(const fs::path& file, const std::optional<LoadFailure>& failure) {
  std::error_code error;
  auto name = file.filename().string();
  if (!platform::StampOf(file)) return;
  auto kept = file;
  // A name that already carries a GUID prefix is left unchanged, so its retry record follows one
  // name across batches.
  if (!HasGuidPrefix(name)) {
    kept = file.parent_path() / runtime::WithGuidPrefix(runtime::NewGuidText(), name);
    fs::rename(file, kept, error);
  }
  // Only the rename can set the error; a file that needed no rename goes straight to counting.
  if (error) {
    Log("Не удалось переименовать " + file.string() + ": " + error.message(), kLogError);
    RememberStuck(file);
    return;
  }
  if (failure) CountFailure(kept, *failure);
}

void TThrEngine::CountFailure(const fs::path& file, const LoadFailure& failure) {
  auto name = file.filename().string();
  auto rules = PauseRules();
  // Returns while attempts remain. Once Failed reports the attempts used up, for example after the
  // third failure with RetryAttempts=3, the file moves to unsent.
  if (!engine_.Retries().Failed(name, rules, runtime::RetrySchedule::Clock::now())) return;
  Log("Файл не загружен за " + std::to_string(rules.attempts) +
          " попыток, перенесён в unsent: " + file.string(),
      kLogError);
  // Written even for a kept file: it is the last word on it.
  WriteResultLine(failure.address, failure.code, name);
  MoveAside(file, "unsent");
}

runtime::RetryRules TThrEngine::PauseRules() const {
  // The first pause is VerInterval, at least 1 s; the longest pause is at least zero, and there is
  // at least one attempt.
  return {.firstPause = std::chrono::seconds(std::max(engineSettings_.verInterval, 1)),
          .longestPause = std::chrono::seconds(std::max(settings_.retryMaxPause, 0)),
          .attempts = std::max(settings_.retryAttempts, 1)};
}

void TThrEngine::SaveRetries() {
  auto& retries = engine_.Retries();
  // Files loaded, moved aside or taken away by hand start afresh if they come again.
  retries.KeepOnly([this](const std::string& name) {
    std::error_code error;
    // symlink_status counts a dangling link as present, so its record is kept.
    return fs::exists(fs::symlink_status(exportDir_ / name, error));
  });
  std::string error;
  if (!retries.Save(error))
    Log("Не удалось сохранить паузы повторных попыток: " + error, kLogError);
}

void TThrEngine::RemoveDone(const fs::path& file,
                            const std::optional<platform::FileStamp>& asLoaded) {
  // A file that is already gone needs nothing and logs nothing.
  auto now = platform::StampOf(file);
  if (!now) return;
  if (asLoaded && !now->SameAs(*asLoaded)) {
    // Written again during its load: the new content goes with the next batch.
    Log("Файл изменён во время загрузки, оставлен: " + file.string(), kLogWarning);
    return;
  }
  std::error_code error;
  fs::remove(file, error);
  if (!error) return;
  Log("Не удалось удалить " + file.string() + ": " + error.message(), kLogError);
  RememberStuck(file);
}

// Logged once: the file is left alone while it stays as it is.
void TThrEngine::RememberStuck(const fs::path& file) {
  if (auto stamp = platform::StampOf(file)) engine_.Stuck().Remember(*stamp);
}

// Files left as they are, whether still being written or short of descriptors, are skipped, so the
// next batch reads them untouched.
void TThrEngine::CleanUpFiles() {
  for (const auto& file : dataFiles_) {
    if (file.fate == runtime::FileFate::kLeftAsItIs) continue;
    if (file.labelFormat) {
      // Kept under their own names, so that the next batch still knows them as label files.
      auto group = labelGroups_.find("f38" + file.name.substr(3));
      // If no result was stored for the group, code is nullopt. The file is then removed only when
      // the unloaded rule says to delete; otherwise it stays as it is.
      auto code = group != labelGroups_.end() ? group->second : std::nullopt;
      auto fate = code == runtime::kResultOk ? runtime::FileFate::kDeleted
                                             : runtime::UnloadedFate(FateRules());
      if (fate == runtime::FileFate::kDeleted) {
        RemoveDone(file.path);
      } else if (code) {
        // The failure is counted under the file's own name, without the GUID rename that
        // KeepForRetry would give it.
        CountFailure(file.path, {*code, AddressOfKey(file.key.key, file.key.address)});
      }
      continue;
    }
    if (file.fate == runtime::FileFate::kDeleted) {
      // The stamp from reading is passed, so a file rewritten during its load is kept.
      RemoveDone(file.path, file.asRead);
    } else if (file.fate == runtime::FileFate::kKeptForRetry) {
      KeepForRetry(file.path, file.failure);
    }
  }
}

void TThrEngine::LoadKeyboardFiles() {
  // Keyboard files are loaded one at a time, each waited for before the next starts.
  for (const auto& path : xmlFiles_) {
    auto name = path.filename().string();
    Log(" TThrEngine xml file  " + name, kLogTrace);
    auto key = importfile::DeviceKeyOf(name, settings_.mask.prefix, settings_.usePrefix);
    const DeviceEntry* device = FindDevice(key.key, key.address);
    if (!device) {
      // Moved aside, or it would start a batch every interval for ever.
      WriteResultLine(AddressOfKey(key.key, key.address), runtime::kResultNoSuchDevice, name);
      MoveAside(path, "unsent");
      continue;
    }
    auto target = TargetOf(*device);
    int32_t code = loaders_.keyboard({target, settings_, path})->WaitForResult();
    if (code == runtime::kResultOk) {
      WriteResultLine(target.address, code, name);
      RemoveDone(path);
    } else if (runtime::FileFateOf(code) == runtime::FileFate::kBadfiles) {
      // A file that is no layout must be mended; another attempt would fail the same way.
      WriteResultLine(target.address, code, name);
      MoveAside(path, "Badfiles");
    } else {
      if (!NamesAKeptFile(name)) WriteResultLine(target.address, code, name);
      KeepForRetry(path, LoadFailure{code, target.address});
    }
    // The "x" suffix keeps the keyboard result separate from the device's data result in
    // DeviceResults.
    StoreDeviceResult(device->key + "x", code == runtime::kResultOk);
  }
}

}  // namespace service
