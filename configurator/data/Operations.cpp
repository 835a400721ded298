/*
 * Runs one upload at a time over an OperationLink and turns the link's results into message-list
 * lines and signals. Start records the command and target, then a single-shot timer hands them to
 * the link after kStartDelayMs, along with a registry snapshot taken at that moment. Running stays
 * true from the start until the kFinished code arrives, through starting_ together with the link's
 * busy state. transferOk_ collects both device failures and a cancel, and decides whether the end
 * is reported incomplete. Link signals arrive through queued connections, so each handler runs
 * later from this object's event loop, never inside the link's emit.
 */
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

// Returns the date and time in the default locale's short formats, joined by one space; this is
// the dateTime that the parameters line appends.
QString ShortDateTime() {
  const QLocale locale;
  return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(QTime::currentTime(), QLocale::ShortFormat);
}

// Empty text gives an empty list, so an outcome without a line emits NewLines with nothing in it.
QStringList LineIfAny(const QString& line) {
  return line.isEmpty() ? QStringList() : QStringList{line};
}

}  // namespace

Operations::Operations(OperationLink& link, const TDevices& devices, const TDigiLayouts& layouts,
                       const TOperators& operators, QObject* parent)
    : QObject(parent),
      link_(link),
      devices_(devices),
      layouts_(layouts),
      operators_(operators),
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
  // Refused while an upload runs and also while an earlier start is still in its delay, because
  // starting_ is already set then.
  if (Running()) return false;
  starting_ = true;
  command_ = command;
  target_ = target;
  // Reset here; Cancel may clear it during the delay, and the timer's lambda reads it right after
  // starting the link.
  transferOk_ = true;
  delaying_ = true;
  // The snapshot is taken when the delay ends, so edits made during the delay are sent. If Cancel
  // ran during the delay, the link is started and then cancelled at once, and transferOk_ is
  // already false, so the end is reported incomplete.
  QTimer::singleShot(kStartDelayMs, this, [this] {
    delaying_ = false;
    emit Started();
    link_.StartUpload(command_, target_, Snapshot());
    // Cancelled while waiting for the delay.
    if (!transferOk_) link_.Cancel();
  });
  return true;
}

RegistrySnapshot Operations::Snapshot() const {
  RegistrySnapshot snapshot = devices_.Snapshot();
  for (int i = 0; i < layouts_.Count(); ++i) snapshot.layouts.push_back(layouts_.Items(i));
  snapshot.operators = operators_.List();
  return snapshot;
}

void Operations::Cancel() {
  if (!Running()) return;
  transferOk_ = false;
  // During the delay the link has nothing to cancel yet; the pending lambda sees transferOk_ false
  // and cancels right after starting.
  if (!delaying_) link_.Cancel();
}

void Operations::OnDeviceStarted(quint32 packedAddress, int position, int count) {
  emit Serving(ScaleOf(packedAddress), position, count);
}

void Operations::OnUploadResult(UploadCode code, quint32 packedAddress) {
  if (IsUploadFailure(code)) transferOk_ = false;
  // The end marker clears starting_, after which Running depends on the link alone. Any earlier
  // failure or a cancel makes the end incomplete. Otherwise a search ends as kSearchDone, judged
  // by the link's last command rather than command_.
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
  // A report read has no table text, so this fixed line is its only line, and ReportRead is
  // emitted before it.
  if (code == UploadCode::kReportRead) {
    emit ReportRead();
    lines << QStringLiteral("Отчет весов считан !");
  }
  const QString text = UploadStepText(code);
  if (!text.isEmpty()) lines << QStringLiteral("Весы: ") + ScaleOf(packedAddress) + " : " + text;
  emit NewLines(lines);
}

// A line always names its scale: the registered device of the address, else
// the address itself; an outcome without an address is the target's, or all
// devices'.
QString Operations::ScaleOf(quint32 packedAddress) const {
  // Address 0 means the outcome belongs to no single device, so the target's address is used
  // instead, and an empty target means all devices. An address that does not parse, or is not
  // registered, is shown as not listed, still with its address.
  std::string ip = packedAddress != 0 ? InAddrToText(packedAddress) : target_;
  if (ip.empty()) return QStringLiteral("все устройства (IP: —)");
  std::string name;
  std::string registeredIp;
  const auto number = IpToNumber(ip);
  const QString shown = number && devices_.FindNameAndIp(*number, name, registeredIp)
                            ? FromCp1251(name)
                            : QStringLiteral("нет в списке");
  return shown + QStringLiteral(" (IP: ") + QString::fromStdString(ip) + QLatin1Char(')');
}

void Operations::OnParametersResult(linkformat::LinkOutcome outcome,
                                    const QString& serviceVersion) {
  // kUnexpectedReply has no line, so this emits NewLines with an empty list.
  QStringList lines =
      LineIfAny(ParametersResultText(outcome, ShortDateTime(), serviceVersion, ownVersion_));
  // The link carries no reason; the service logs it.
  if (outcome == linkformat::LinkOutcome::kRefused) {
    lines << QStringLiteral(
        "Весовой сервер отказал в приёме параметров. Причина записана в журнал сервиса.");
  }
  // The version is passed on only when the sending succeeded, the same case in which the line
  // compares it with ownVersion.
  if (outcome == linkformat::LinkOutcome::kDone) emit ServiceAnswered(serviceVersion);
  emit NewLines(lines);
}

void Operations::OnPackerResult(PackerOutcome outcome) {
  emit NewLines(LineIfAny(PackerResultText(outcome)));
}

}  // namespace configurator
