#include "configurator/data/Operations.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimer>

#include "common/Version.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/Cp1251Text.h"

namespace configurator {
namespace {

QString ShortDateTime() {
  const QLocale locale;
  return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(QTime::currentTime(), QLocale::ShortFormat);
}

QStringList LineIfAny(const QString& line) {
  return line.isEmpty() ? QStringList() : QStringList{line};
}

}  // namespace

Operations::Operations(OperationLink& link, const TDevices& devices, QObject* parent)
    : QObject(parent),
      link_(link),
      devices_(devices),
      ownVersion_(QString::fromLatin1(common::kVersionText)) {
  connect(&link_, &OperationLink::DeviceStarted, this, &Operations::OnDeviceStarted,
          Qt::QueuedConnection);
  connect(&link_, &OperationLink::UploadResult, this, &Operations::OnUploadResult,
          Qt::QueuedConnection);
  connect(&link_, &OperationLink::ParametersResult, this, &Operations::OnParametersResult,
          Qt::QueuedConnection);
  connect(&link_, &OperationLink::PackerResult, this, &Operations::OnPackerResult,
          Qt::QueuedConnection);
}

bool Operations::Running() const {
  return starting_ || link_.Busy();
}

bool Operations::Start(UploadCommand command, const std::string& target) {
  if (Running()) return false;
  starting_ = true;
  command_ = command;
  target_ = target;
  transferOk_ = true;
  delaying_ = true;
  QTimer::singleShot(kStartDelayMs, this, [this] {
    delaying_ = false;
    emit Started();
    link_.StartUpload(command_, target_);
    // Cancelled while waiting for the delay.
    if (!transferOk_) link_.Cancel();
  });
  return true;
}

void Operations::Cancel() {
  if (!Running()) return;
  transferOk_ = false;
  if (!delaying_) link_.Cancel();
}

void Operations::OnDeviceStarted(quint32 packedAddress, int position, int count) {
  std::string name;
  std::string ip;
  if (!devices_.FindNameAndIp(InAddrToNumber(packedAddress), name, ip)) {
    ip = InAddrToText(packedAddress);
  }
  emit Serving(FromCp1251(name), QString::fromStdString(ip), position, count);
}

void Operations::OnUploadResult(UploadCode code, quint32 packedAddress) {
  if (IsUploadFailure(code)) transferOk_ = false;
  if (code == UploadCode::kFinished) {
    starting_ = false;
    if (!transferOk_) {
      emit Finished(OperationEnd::kIncomplete);
    } else {
      emit Finished(link_.LastCommand() == UploadCommand::kSearch ? OperationEnd::kSearchDone
                                                                  : OperationEnd::kDone);
    }
    return;
  }
  QStringList lines;
  if (code == UploadCode::kReportRead) {
    emit ReportRead();
    lines << QStringLiteral("Отчет весов считан !");
  }
  const QString text = UploadStepText(code);
  if (!text.isEmpty()) {
    std::string name;
    std::string ip;
    devices_.FindNameAndIp(InAddrToNumber(packedAddress), name, ip);
    lines << QStringLiteral("Весы: ") + FromCp1251(name) + QStringLiteral(" (IP: ") +
                 QString::fromStdString(ip) + QStringLiteral(") : ") + text;
  }
  emit NewLines(lines);
}

void Operations::OnParametersResult(linkformat::LinkOutcome outcome,
                                    const QString& serviceVersion) {
  if (outcome == linkformat::LinkOutcome::kDone) emit ServiceAnswered(serviceVersion);
  emit NewLines(
      LineIfAny(ParametersResultText(outcome, ShortDateTime(), serviceVersion, ownVersion_)));
}

void Operations::OnPackerResult(PackerOutcome outcome) {
  emit NewLines(LineIfAny(PackerResultText(outcome)));
}

}  // namespace configurator
