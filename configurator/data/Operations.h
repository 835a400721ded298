#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

#include "configurator/data/Devices.h"
#include "configurator/data/DigiLayouts.h"
#include "configurator/data/OperationLink.h"
#include "configurator/data/Operators.h"

namespace configurator {

// The operations of the window and of the hidden mode on one link: one upload
// at a time, started after a short delay, its lines per device and its end;
// the outcomes of the parameters and the packers as lines. Whoever shows them
// only listens.
class Operations : public QObject {
  Q_OBJECT
 public:
  static constexpr int kStartDelayMs = 500;

  // Uploads take the devices, the layouts and the operators as they are when they start.
  Operations(OperationLink& link, const TDevices& devices, const TDigiLayouts& layouts,
             const TOperators& operators, QObject* parent = nullptr);

  // True from a start until the upload's end.
  bool Running() const;
  // Starts command for target, or every device when target is empty, after
  // the start delay; false, and nothing starts, while an upload runs.
  bool Start(UploadCommand command, const std::string& target);
  // Asks the running upload to stop after the device it serves; the
  // operation then ends incomplete, its other devices not served.
  void Cancel();
  void SendParameters(RegistrySnapshot snapshot) { link_.SendParameters(std::move(snapshot)); }

 signals:
  // The delay has passed and the link has the command.
  void Started();
  // The upload serves the position-th device of count, named as its lines
  // name it.
  void Serving(QString scale, int position, int count);
  // The service took the parameters sent and answered with its version.
  void ServiceAnswered(QString version);
  // A device's scale report was read.
  void ReportRead();
  // Lines for the message list after an outcome, maybe none; the last line
  // is then the one to show.
  void NewLines(QStringList lines);
  void Finished(configurator::OperationEnd end);

 private:
  void OnDeviceStarted(quint32 packedAddress, int position, int count);
  void OnUploadResult(UploadCode code, quint32 packedAddress);
  void OnParametersResult(linkformat::LinkOutcome outcome, const QString& serviceVersion);
  void OnPackerResult(PackerOutcome outcome);
  // The name and address a device's line shows.
  QString ScaleOf(quint32 packedAddress) const;
  RegistrySnapshot Snapshot() const;

  OperationLink& link_;
  const TDevices& devices_;
  const TDigiLayouts& layouts_;
  const TOperators& operators_;
  const QString ownVersion_;
  UploadCommand command_{};
  std::string target_;
  bool starting_ = false;
  bool delaying_ = false;  // the link has not got the command yet
  bool transferOk_ = false;
};

}  // namespace configurator
