#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "configurator/data/LinkEngine.h"
#include "configurator/data/OperationOutcomes.h"
#include "configurator/data/RegistrySnapshot.h"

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
  // target is empty.
  virtual void StartUpload(UploadCommand command, const std::string& target) = 0;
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

// The link engine to the service. Uploads to the devices are not here yet:
// one started ends at once with an internal error, so the operation shows as
// incomplete.
class ServiceOperationLink : public OperationLink {
  Q_OBJECT
 public:
  explicit ServiceOperationLink(ConfiguratorLog& log, QObject* parent = nullptr);

  bool Busy() const override { return engine_.Busy(); }
  void StartUpload(UploadCommand command, const std::string& target) override;
  void SendParameters(RegistrySnapshot snapshot) override;
  UploadCommand LastCommand() const override { return lastCommand_; }
  // Nothing to stop between devices yet; a parameters send runs to its end.
  void Cancel() override {}

 private:
  LinkEngine engine_;
  UploadCommand lastCommand_{};  // none yet
};

}  // namespace configurator
