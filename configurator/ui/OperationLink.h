#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

#include "configurator/data/LinkEngine.h"
#include "configurator/data/RegistrySnapshot.h"

namespace configurator::ui {

// What the main window asks of the workers that talk to the service and the
// devices, and the outcomes they post back. Outcomes are queued signals: the
// window handles them on its own thread and never touches a worker's state.
class OperationLink : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // True while an operation of the workers runs.
  virtual bool Busy() const = 0;
  // Starts upload command number command for target (a device's IP), or for
  // every device when target is empty.
  virtual void StartUpload(int command, const std::string& target) = 0;
  // Sends the common settings and the devices to the service.
  virtual void SendParameters(RegistrySnapshot snapshot) = 0;
  // The command of the last upload started.
  virtual int LastCommand() const = 0;

 signals:
  // The outcome of SendParameters and the version the service reported.
  void ParametersResult(int code, QString serviceVersion);
  // One step of an upload for the device at packedAddress; code 11 ends it.
  void UploadResult(int code, quint32 packedAddress);
  // The outcome of the packers' link.
  void PackerResult(int code);
};

// The link engine to the service. Uploads to the devices are not here yet:
// one started ends at once with an internal error, so the window shows the
// operation as incomplete.
class ServiceOperationLink : public OperationLink {
  Q_OBJECT
 public:
  explicit ServiceOperationLink(ConfiguratorLog& log, QObject* parent = nullptr);

  bool Busy() const override { return engine_.Busy(); }
  void StartUpload(int command, const std::string& target) override;
  void SendParameters(RegistrySnapshot snapshot) override;
  int LastCommand() const override { return lastCommand_; }

 private:
  LinkEngine engine_;
  int lastCommand_ = 0;
};

}  // namespace configurator::ui
