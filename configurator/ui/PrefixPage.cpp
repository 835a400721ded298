/*
 * Edits the address prefix, whether uploads use it, and the search range, all as digit fields.
 * Fill writes the settings into the fields and Collect reads them back into a draft as numbers.
 * After the checks, ShowCorrections rewrites only the fields whose numbers the checks changed.
 * FieldWidget lets a caller reach the widget behind a settings key.
 */
#include "configurator/ui/PrefixPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "configurator/ui/AddressEdit.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

PrefixPage::PrefixPage(QWidget* parent)
    : SettingsPage(parent),
      prefix_(new AddressEdit(
          {QStringLiteral("IPPrefix0"), QStringLiteral("IPPrefix1"), QStringLiteral("IPPrefix2")},
          this)),
      usePrefix_(new QCheckBox(QStringLiteral("Использовать префикс при загрузке"), this)),
      from_(NewDigitsField(this, 3, QStringLiteral("AutoIPFrom"))),
      to_(NewDigitsField(this, 3, QStringLiteral("AutoIPTo"))),
      save_(new QPushButton(QStringLiteral("Сохранить"), this)) {
  usePrefix_->setObjectName(QStringLiteral("USEPREFIX"));
  save_->setObjectName(QStringLiteral("PrefixSave"));

  auto* range = new QHBoxLayout;
  range->addWidget(from_);
  range->addWidget(new QLabel(QStringLiteral("–"), this));
  range->addWidget(to_);
  range->addStretch();

  auto* addresses = new QGroupBox(QStringLiteral("Адреса весов"), this);
  auto* form = new QFormLayout(addresses);
  form->addRow(QStringLiteral("Префикс IP - адреса весов:"), prefix_);
  form->addRow(usePrefix_);
  form->addRow(QStringLiteral("Диапазон для поиска весов:"), range);

  auto* column = new QVBoxLayout;
  column->addWidget(addresses);
  column->addWidget(save_, 0, Qt::AlignRight);
  column->addStretch();
  auto* page = new QHBoxLayout(this);
  page->addLayout(column);
  page->addStretch();

  // Defaults until Fill replaces them with the settings' own range.
  from_->setText(QStringLiteral("1"));
  to_->setText(QStringLiteral("255"));
  connect(save_, &QPushButton::clicked, this, &PrefixPage::SaveClicked);
}

void PrefixPage::Fill(const CommonSettings& settings) {
  const auto octets = settings.IpPrefixOctets();
  for (int i = 0; i < prefix_->Count(); ++i) {
    // at() requires IpPrefixOctets to give at least as many numbers as the edit has octets.
    prefix_->Octet(i).setText(QString::number(octets.at(static_cast<size_t>(i))));
  }
  usePrefix_->setChecked(settings.usePrefix);
  from_->setText(QString::number(settings.autoIpFrom));
  to_->setText(QString::number(settings.autoIpTo));
}

void PrefixPage::Collect(SettingsDraft& draft) const {
  QStringList octets;
  for (int i = 0; i < prefix_->Count(); ++i) {
    // An empty or unreadable octet becomes 0, so "192", "168", "" gives "192.168.0".
    octets << QString::number(FieldNumber(prefix_->Octet(i)).value_or(0));
  }
  draft.settings.ipPrefix = octets.join(QLatin1Char('.')).toStdString();
  draft.settings.usePrefix = usePrefix_->isChecked();
  draft.settings.autoIpFrom = FieldNumber(*from_).value_or(0);
  draft.settings.autoIpTo = FieldNumber(*to_).value_or(0);
}

void PrefixPage::ShowCorrections(const CommonSettings& settings) {
  const std::vector<int> prefix =
      DottedNumbers(settings.ipPrefix, static_cast<size_t>(prefix_->Count()));
  for (int i = 0; i < prefix_->Count(); ++i) {
    // Only differing numbers are rewritten, so "010" beside a checked 10 stays as typed.
    ShowCorrected(prefix_->Octet(i), prefix.at(static_cast<size_t>(i)));
  }
  ShowCorrected(*from_, settings.autoIpFrom);
  ShowCorrected(*to_, settings.autoIpTo);
}

QWidget* PrefixPage::FieldWidget(SettingsField field) {
  switch (field) {
    case SettingsField::kIpPrefix:
      // The prefix key points at its first octet.
      return &prefix_->Octet(0);
    case SettingsField::kAutoIpFrom:
      return from_;
    case SettingsField::kAutoIpTo:
      return to_;
    default:
      // Keys that belong to other pages have no widget here.
      return nullptr;
  }
}

}  // namespace configurator::ui
