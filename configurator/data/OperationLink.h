#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "configurator/data/LinkEngine.h"
#include "configurator/data/OperationOutcomes.h"
#include "configurator/data/RegistrySnapshot.h"
#include "configurator/data/Uploader.h"

namespace configurator {

// What the operations ask of the workers that talk to the service and the
// devices, and the outcomes they post back. Outcomes are queued signals: they
// are handled on the owner's thread, which never touches a worker's state.
class OperationLink : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // True while an operation of the workers runs.
  virtual bool Busy() const = 0;
  // Starts command for target (a device's IP), or for every device when
  // target is empty, on the registry as it is now.
  virtual void StartUpload(UploadCommand command, const std::string& target,
                           RegistrySnapshot registry) = 0;
  // Sends the common settings and the devices to the service.
  virtual void SendParameters(RegistrySnapshot snapshot) = 0;
  // The command of the last upload started.
  virtual UploadCommand LastCommand() const = 0;
  // Stops the running upload once the device being served is done: no
  // further device is started, and the end follows.
  virtual void Cancel() = 0;

 signals:
  // The outcome of SendParameters and the version the service reported.
  void ParametersResult(linkformat::LinkOutcome outcome, QString serviceVersion);
  // The upload turns to the device at packedAddress, the position-th of count.
  void DeviceStarted(quint32 packedAddress, int position, int count);
  // One step of an upload for the device at packedAddress; kFinished ends it.
  void UploadResult(configurator::UploadCode code, quint32 packedAddress);
  // The outcome of the packers' link.
  void PackerResult(configurator::PackerOutcome outcome);
};

// The link engine to the service, and the uploads to the devices, each run by
// an uploader on a thread of its own.
class ServiceOperationLink : public OperationLink {
  Q_OBJECT
 public:
  explicit ServiceOperationLink(ConfiguratorLog& log, UploaderTools tools = {},
                                QObject* parent = nullptr);
  // Stops a running upload after its device and waits for it.
  ~ServiceOperationLink() override;
  ServiceOperationLink(const ServiceOperationLink&) = delete;
  ServiceOperationLink& operator=(const ServiceOperationLink&) = delete;

  bool Busy() const override { return engine_.Busy() || uploading_; }
  void StartUpload(UploadCommand command, const std::string& target,
                   RegistrySnapshot registry) override;
  void SendParameters(RegistrySnapshot snapshot) override;
  UploadCommand LastCommand() const override { return lastCommand_; }
  // A parameters send runs to its end.
  void Cancel() override { cancelled_ = true; }
  // The link engine clears the packers' daily mark in the settings file once its day has passed.
  void WatchDailyMarks(const std::filesystem::path& settingsFile) {
    engine_.WatchDailyMarks(DailyUploadMarks(settingsFile));
  }

 private:
  // Hands the uploader's progress to the link's thread as signals.
  class Relay;

  void StopUpload();

  ConfiguratorLog& log_;
  UploaderTools tools_;
  LinkEngine engine_;
  UploadCommand lastCommand_{};  // none yet
  bool uploading_ = false;       // the end of the upload was not signalled yet
  std::atomic<bool> cancelled_ = false;
  std::unique_ptr<Relay> relay_;
  std::thread uploader_;
};

}  // namespace configurator
