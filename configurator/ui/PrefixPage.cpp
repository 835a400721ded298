#include "configurator/ui/PrefixPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "configurator/ui/PageFields.h"

namespace configurator::ui {

PrefixPage::PrefixPage(QWidget* parent)
    : SettingsPage(parent),
      usePrefix_(new QCheckBox(QStringLiteral("Использовать префикс при загрузке"), this)),
      from_(NewDigitsField(this, 3, QStringLiteral("AutoIPFrom"))),
      to_(NewDigitsField(this, 3, QStringLiteral("AutoIPTo"))),
      save_(new QPushButton(QStringLiteral("Сохранить"), this)) {
  usePrefix_->setObjectName(QStringLiteral("USEPREFIX"));
  save_->setObjectName(QStringLiteral("PrefixSave"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Префикс IP - адреса \nвесов:"), this), 0, 0);
  for (int i = 0; i < 3; ++i) {
    prefix_.at(static_cast<size_t>(i)) =
        NewDigitsField(this, 3, QStringLiteral("IPPrefix%1").arg(i));
    grid->addWidget(prefix_.at(static_cast<size_t>(i)), 0, i + 1);
  }
  grid->addWidget(usePrefix_, 1, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Диапазон для \nпоиска весов:"), this), 2, 0);
  grid->addWidget(from_, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("–"), this), 2, 2, Qt::AlignCenter);
  grid->addWidget(to_, 2, 3);
  grid->addWidget(save_, 3, 3);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(4, 1);
  from_->setText(QStringLiteral("1"));
  to_->setText(QStringLiteral("255"));
  connect(save_, &QPushButton::clicked, this, &PrefixPage::SaveClicked);
}

void PrefixPage::Fill(const CommonSettings& settings) {
  const auto octets = settings.IpPrefixOctets();
  for (size_t i = 0; i < prefix_.size(); ++i) prefix_.at(i)->setText(QString::number(octets.at(i)));
  usePrefix_->setChecked(settings.usePrefix);
  from_->setText(QString::number(settings.autoIpFrom));
  to_->setText(QString::number(settings.autoIpTo));
}

void PrefixPage::Collect(SettingsDraft& draft) const {
  QStringList octets;
  for (const QLineEdit* field : prefix_) octets << QString::number(FieldNumber(*field).value_or(0));
  draft.settings.ipPrefix = octets.join(QLatin1Char('.')).toStdString();
  draft.settings.usePrefix = usePrefix_->isChecked();
  draft.settings.autoIpFrom = FieldNumber(*from_).value_or(0);
  draft.settings.autoIpTo = FieldNumber(*to_).value_or(0);
}

void PrefixPage::ShowCorrections(const CommonSettings& settings) {
  const std::vector<int> prefix = DottedNumbers(settings.ipPrefix, prefix_.size());
  for (size_t i = 0; i < prefix_.size(); ++i) ShowCorrected(*prefix_.at(i), prefix.at(i));
  ShowCorrected(*from_, settings.autoIpFrom);
  ShowCorrected(*to_, settings.autoIpTo);
}

QWidget* PrefixPage::FieldWidget(SettingsField field) {
  switch (field) {
    case SettingsField::kIpPrefix:
      return prefix_.front();
    case SettingsField::kAutoIpFrom:
      return from_;
    case SettingsField::kAutoIpTo:
      return to_;
    default:
      return nullptr;
  }
}

}  // namespace configurator::ui
