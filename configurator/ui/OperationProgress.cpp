/*
 * A fixed-size lime dialog showing a waiting text, the scale being served and a "position of
 * count" bar. Begin resets and shows it for each upload, and ShowDevice advances it. reject turns
 * both the cancel button and Escape into a single CancelRequested signal instead of closing the
 * dialog.
 */
#include "configurator/ui/OperationProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace configurator::ui {

namespace {

const QString kWaiting = QStringLiteral("Подождите, производится  передача данных ...");

}  // namespace

// Customizing the hints down to a title gives a frame with no close button, so the dialog cannot
// be dismissed from its frame.
OperationProgress::OperationProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      waiting_(new QLabel(kWaiting, this)),
      device_(new QLabel(this)),
      count_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Отмена"), this)) {
  setObjectName(QStringLiteral("OperationProgress"));
  setWindowTitle(QStringLiteral("Сообщение"));
  setWindowModality(Qt::WindowModal);
  // The object-name selector keeps the lime background off the child widgets.
  setStyleSheet(QStringLiteral("#OperationProgress { background-color: lime; }"));
  waiting_->setObjectName(QStringLiteral("ProgressWaiting"));
  device_->setObjectName(QStringLiteral("ProgressDevice"));
  count_->setObjectName(QStringLiteral("ProgressCount"));
  // With a range of 0 to 10 and a value of 3, the bar reads "3 из 10".
  count_->setFormat(QStringLiteral("%v из %m"));
  cancel_->setObjectName(QStringLiteral("ProgressCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(24, 16, 24, 16);
  layout->addWidget(waiting_);
  layout->addWidget(device_);
  layout->addWidget(count_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &OperationProgress::reject);
}

void OperationProgress::Begin() {
  waiting_->setText(kWaiting);
  device_->clear();
  // A 0-to-0 range makes the bar a busy indicator until ShowDevice gives it a real count.
  count_->setRange(0, 0);
  count_->reset();
  cancel_->setEnabled(true);
  show();
}

void OperationProgress::ShowDevice(const QString& scale, int position, int count) {
  device_->setText(QStringLiteral("Весы: ") + scale);
  count_->setRange(0, count);
  count_->setValue(position);
}

void OperationProgress::reject() {
  // The disabled button marks a cancel already asked for, so further presses and Escape emit
  // nothing more; Begin enables it again. QDialog::reject is never called, so the dialog stays
  // open.
  if (!cancel_->isEnabled()) return;
  cancel_->setEnabled(false);
  waiting_->setText(QStringLiteral("Операция будет прервана после текущих весов ..."));
  emit CancelRequested();
}

}  // namespace configurator::ui
