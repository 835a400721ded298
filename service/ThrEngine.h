#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/System.h"
#include "scaleproto/ModelTraits.h"
#include "scaleproto/Pictures.h"
#include "service/import/UploadRecords.h"
#include "service/runtime/Engine.h"
#include "service/runtime/ResultCode.h"
#include "service/runtime/RetrySchedule.h"
#include "service/runtime/Settings.h"

namespace service {

// A load running on a thread of its own; its result code is read once it ended.
class ScaleLoad {
 public:
  virtual ~ScaleLoad() = default;
  // Waits for the end; every call gives the same code.
  virtual int32_t WaitForResult() = 0;
  // What went to the scale over its data-file connection; files put by FTP are
  // not counted. Read after WaitForResult.
  virtual uint64_t BytesSent() const { return 0; }
};

// How many loads may run at once with a limit of open descriptors: each holds
// a few (its socket, its files), and the service keeps some for itself. At
// least one.
size_t LoadsAtOnce(uint64_t descriptorLimit);

// Where a device is reached.
struct DeviceTarget {
  runtime::DeviceEntry device;
  std::string address;
  int port = 0;
};

// Everything one scale thread of a data load needs; the lists are its own copy.
struct DataLoadOrder {
  DeviceTarget target;
  runtime::EngineSettings engine;
  runtime::BatchSettings batch;
  importfile::UploadRecords lists;
};

// Pictures for one device: over TCP (names in ExportDir) or by FTP (names in
// ExportDir/Pictures, read and converted once for every device of the batch).
struct PictureLoadOrder {
  DeviceTarget target;
  runtime::EngineSettings engine;
  runtime::BatchSettings batch;
  std::vector<std::string> pictures;
  std::filesystem::path folder;
  std::shared_ptr<const std::vector<media::ExportPicture>> converted;
};

// A keyboard layout file for one device.
struct KeyboardLoadOrder {
  DeviceTarget target;
  runtime::BatchSettings batch;
  std::filesystem::path file;
};

// The loads a batch can start.
struct BatchLoaders {
  std::function<std::unique_ptr<ScaleLoad>(DataLoadOrder)> data;
  std::function<std::unique_ptr<ScaleLoad>(PictureLoadOrder)> tcpPictures;
  std::function<std::unique_ptr<ScaleLoad>(PictureLoadOrder)> ftpPictures;
  std::function<std::unique_ptr<ScaleLoad>(KeyboardLoadOrder)> keyboard;
  // Data loads beyond this wait until an earlier one has ended.
  size_t loadsAtOnce = LoadsAtOnce(platform::DescriptorLimit());
};

// One batch: everything in ExportDir when it starts is loaded into every device
// concerned; each file ends deleted, kept for another attempt, or moved aside.
class TThrEngine : public runtime::Batch {
 public:
  // Starts at once; sets the engine's end-of-batch event as its last step.
  TThrEngine(runtime::TEngine& engine, BatchLoaders loaders);
  ~TThrEngine() override;
  void WaitUntilFinished() override;

 private:
  struct DataFile;
  struct DeviceRun;
  // The last failed load of a file kept for another attempt.
  struct LoadFailure {
    int32_t code = 0;
    std::string address;
  };

  void Run();
  void ListExportFiles();
  void SendPictures();
  void SendPicturesByFtp();
  void SendPicturesTcp();
  void StartPhase();
  void StartFile(DataFile& file);
  // Waits for the oldest load still running while as many run as may.
  void MakeRoomForALoad();
  void WaitPhase();
  void WaitSingleDevice(DataFile& file);
  void WaitAllDevices(DataFile& file);
  void CleanUpFiles();
  void LoadKeyboardFiles();
  void TakeOverOldModeDatabases() const;

  const runtime::DeviceEntry* FindDevice(const std::string& key, const std::string& address) const;
  DeviceTarget TargetOf(const runtime::DeviceEntry& device) const;
  std::string AddressOfKey(const std::string& key, const std::string& address) const;
  // Counts a data load's end for the status feed.
  void CountLoad(const DeviceRun& run, int32_t code);
  void RecordResult(int32_t code, DataFile& file, const std::string& address,
                    const std::string& deviceKey);
  runtime::FateSettings FateRules() const;
  void WriteResultLine(const std::string& address, int32_t code, const std::string& name);
  void StoreDeviceResult(const std::string& key, bool success);
  platform::ReadRules ReadRules() const;
  platform::ReadRules PictureReadRules() const;
  bool Admit(const std::filesystem::path& path, const std::string& name, bool picture);
  void Refuse(const std::filesystem::path& path, const std::string& name);
  void MoveAside(const std::filesystem::path& file, std::string_view folder);
  // Renames the file for another attempt; after a failed load the attempt counts.
  void KeepForRetry(const std::filesystem::path& file,
                    const std::optional<LoadFailure>& failure = std::nullopt);
  // A file that has had all its attempts goes to unsent with a result line.
  void CountFailure(const std::filesystem::path& file, const LoadFailure& failure);
  runtime::RetryRules PauseRules() const;
  void SaveRetries();
  void RemoveDone(const std::filesystem::path& file,
                  const std::optional<platform::FileStamp>& asLoaded = std::nullopt);
  void RememberStuck(const std::filesystem::path& file);
  // The copy written; an empty path when the file is gone, none when writing failed.
  std::optional<std::filesystem::path> LeaveCopyForDevice(const DataFile& file,
                                                          const runtime::DeviceEntry& device);

  runtime::TEngine& engine_;
  BatchLoaders loaders_;
  runtime::EngineSettings engineSettings_;
  runtime::BatchSettings settings_;
  platform::IniFile ini_;
  std::filesystem::path exportDir_;
  bool uploadByOneMode_ = false;
  std::vector<runtime::DeviceEntry> devices_;
  std::vector<DataFile> dataFiles_;
  std::vector<std::filesystem::path> xmlFiles_;
  std::vector<std::string> pictures_;
  importfile::UploadRecords lists_;
  std::set<std::string> devicesDone_;
  std::deque<ScaleLoad*> running_;  // in the order they started
  // Label format groups by the name of their f38 file, and the code of their
  // load; none while no load of the group ended.
  std::map<std::string, std::optional<int32_t>> labelGroups_;
  std::thread thread_;
};

}  // namespace service
