#pragma once

#include <QtGlobal>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/FtpWorkers.h"
#include "configurator/data/OperationOutcomes.h"
#include "configurator/data/RegistrySnapshot.h"
#include "platform/System.h"
#include "scaleproto/ScaleConnection.h"

namespace configurator {

// What the packets built from the prepared records are: each kind names the
// data file they go to.
enum class RecordKind : int {
  kNone = 0,
  kLabelFormat = 1,
  kScrollRows = 2,
  kScrollSettings = 3,
  kLogo = 4,
  kKeys = 5,
  kLabelTexts = 6,
  kShopName = 7,
  kPluTexts = 8,  // cleared only
  kOperators = 11,
  kPlus = 12,  // cleared only
  kTimeAll = 13,
  kTimeDevice = 14,
  kPictures = 15,
  kLabelFormats = 18,  // cleared only
  kLabelTexts5300 = 19,
};

// The FTP side of the direct uploads. An operation hands over the files it
// wrote for one device and waits; the answer is the FTP uploader's result
// (0 done, 1008 no connection, 1009 no session, 1012 a transfer failed).
class ScaleFtp {
 public:
  virtual ~ScaleFtp() = default;
  // The settings give the FTP port, time-out and logins.
  virtual int Put(const CommonSettings& settings, const std::string& address, int deviceType,
                  int operation, const std::vector<FtpFile>& files) = 0;
  // Pictures and logos into the model's picture folder (TImageFtp), or in
  // delete mode the remote names deleted there; the answer is an ImageFtpResult.
  virtual int PutImages(const CommonSettings& settings, const std::string& address, int deviceType,
                        const std::vector<FtpFile>& files, bool deleteMode) = 0;
};

// What an upload uses besides its registry: the ways to reach a scale, its
// waits, the clock and the FTP side. Tests shorten the waits and decide the pings.
struct UploaderTools {
  scalelink::ReachabilityCheck reachable = scalelink::PingAnswers;
  // connect, send and receive; retryPause between the attempts of a record.
  scalelink::LinkTimeouts timeouts{};
  std::function<platform::LocalDateTime()> clock = [] {
    return platform::ToLocal(std::chrono::system_clock::now());
  };
  // Where the files for the FTP side are written; empty: the program's own
  // private temporary folder.
  std::filesystem::path temporaryFolder;
  // None: an operation that needs FTP reports an FTP error.
  std::shared_ptr<ScaleFtp> ftp;
};

// What hidden mode leaves in ReturnValue when an operation fails for its scale.
enum class HiddenFailure : int { kNoConnection = 2, kNotSent = 3, kFtpError = 19 };

// One upload as the window asked for it.
struct UploadJob {
  UploadCommand command{};
  // A device's IP: the one device to load, or the device of commands 12 and 14;
  // empty for every device.
  std::string target;
  RegistrySnapshot registry;  // as it was when the upload started
  // Started by the service for one scale: the first failure ends the upload.
  bool hidden = false;
};

// Where an upload's progress goes; called on the uploader's thread.
class UploadListener {
 public:
  virtual void DeviceStarted(quint32 packedAddress, int position, int count) = 0;
  virtual void Result(UploadCode code, quint32 packedAddress) = 0;

 protected:
  ~UploadListener() = default;
};

// Opens a connection to a scale: the ping first, then TCP within the connect
// time-out. Nothing when it fails, with the code: 9 no ping answer, 2 no connection.
std::unique_ptr<scalelink::ScaleConnection> OpenScaleConnection(const std::string& address,
                                                                int port,
                                                                const UploaderTools& tools,
                                                                UploadCode& failure);

// The frame of every direct upload: the devices of the run, the address and
// connection of the device being served, the packets and their send loops, and
// the reports. The operations are functions on it; Execute picks one by the
// command and reports the end (11) after it.
class TUploader {
 public:
  static constexpr size_t kPacketSize = 10240;
  static constexpr int kRecordRetries = 5;
  static constexpr int kTextRecordAttempts = 6;
  static constexpr int kClearFileAttempts = 3;
  static constexpr int kPictureSlots = 10;

  TUploader(UploadJob job, UploaderTools tools, UploadListener& listener,
            const std::atomic<bool>& cancelled, ConfiguratorLog* log = nullptr);
  ~TUploader();
  TUploader(const TUploader&) = delete;
  TUploader& operator=(const TUploader&) = delete;

  // Runs the operation of the command, then reports the end.
  void Execute();

  // The device loop: serve(device) for every device of the run that admit
  // lets through, in registry order, each announced first. It stops after a
  // cancel, after StopDeviceLoop, and in hidden mode after the first failure.
  using DeviceFilter = std::function<bool(const DeviceFields&)>;
  void ForEachDevice(const DeviceFilter& admit,
                     const std::function<void(const DeviceFields&)>& serve);
  // Serves no further device of the running loop: a failure that ends the operation.
  void StopDeviceLoop() { loopStopped_ = true; }
  // Admits every device when the target is empty, else the device of that IP.
  bool TargetAdmits(const DeviceFields& device) const;
  // Makes device the one served: its number, type, FTP mode and address (its
  // IP, or the prefix form when the prefix mode is on).
  void SelectDevice(const DeviceFields& device);

  // The port is SocketPort + the last octet; the address the one given, else
  // the prefix + "." + the last octet.
  void SetAddress(const std::optional<std::string>& address, int64_t ipNumber);
  // False when the scale could not be reached, with the code reported when report is set.
  bool Connect(bool report);
  void Disconnect();
  bool Connected() const { return connection_ != nullptr; }
  void Report(UploadCode code);

  // The prepared records of the current step and the file their packets go to.
  std::vector<std::string>& Records() { return records_; }
  void SetRecordKind(RecordKind kind) { recordKind_ = kind; }
  // Cuts a text of hex records into the records, passing over the line ends
  // between them; reports 7 when it ends inside a record.
  bool CutHexRecords(std::string_view text);
  // The packet of a hex record in the packet buffer; its length, 0 (with 7
  // reported) when the record cannot be read.
  size_t BuildPacket(std::string_view hexRecord);
  std::span<const uint8_t> Packet() const { return packet_; }
  // Sends every prepared record, each acknowledged with 06 within its retries.
  bool SendRecordList();
  // A text record: 12 hex digits of record number and length, then raw text.
  bool SendTextRecord(uint8_t file, std::string_view textRecord);
  // Clears a whole data file of the connected scale.
  bool ClearFile(RecordKind kind);
  // Sends a command once and reads the one byte of its answer; nothing when
  // either fails.
  std::optional<uint8_t> SendCommand(std::span<const uint8_t> command);
  // Clears a data file of the device at the current address over a connection of its own.
  void ClearDeviceFile(RecordKind kind);
  // Slots 1 to 10 whose old picture records are to go.
  std::array<bool, kPictureSlots + 1>& PictureSlotsToDelete() { return slotsToDelete_; }
  void DeletePictureRecords();
  static UploadCode FtpResultToCode(int ftpResult);

  const UploadJob& Job() const { return job_; }
  const UploaderTools& Tools() const { return tools_; }
  const CommonSettings& Settings() const { return job_.registry.settings; }
  std::filesystem::path TemporaryFolder() const;
  const std::string& Address() const { return address_; }
  int Port() const { return port_; }
  int DeviceType() const { return deviceType_; }
  bool FtpMode() const { return ftpMode_; }
  bool Cancelled() const { return cancelled_.load(); }
  // The failure that ended a hidden-mode upload: what the operation named
  // (2 no connection, 3 not sent, 19 FTP), else the first code reported, so
  // that no failure passes for success. 0 when nothing failed.
  int ReturnValue() const { return returnValue_; }
  void SetReturnValue(int value) { returnValue_ = value; }
  // In hidden mode only: the operation failed so, and no further device is served.
  void FailInHiddenMode(HiddenFailure failure);
  void Log(std::string_view text) const;

 private:
  enum class Failure { kSend, kReceive, kReply };
  static UploadCode CodeOf(Failure failure);
  uint8_t DataFile(RecordKind kind) const;
  uint8_t ClearedFile(RecordKind kind) const;

  UploadJob job_;
  UploaderTools tools_;
  UploadListener& listener_;
  const std::atomic<bool>& cancelled_;
  ConfiguratorLog* log_;

  std::string address_;
  int port_ = 0;
  int64_t currentDevice_ = 0;
  int deviceType_ = 0;
  bool ftpMode_ = false;
  std::unique_ptr<scalelink::ScaleConnection> connection_;
  std::vector<std::string> records_;
  RecordKind recordKind_ = RecordKind::kNone;
  std::vector<uint8_t> packet_;
  std::array<bool, kPictureSlots + 1> slotsToDelete_{};
  int returnValue_ = 0;
  bool loopStopped_ = false;
};

}  // namespace configurator
