#pragma once

#include <array>
#include <vector>

#include "configurator/ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace configurator::ui {

class AddressEdit;

// "Весы": the service's address, folders, barcode and label formats and options.
class ScalesPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit ScalesPage(QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;
  void ShowCorrections(const CommonSettings& settings) override;
  QWidget* FieldWidget(SettingsField field) override;
  // The import format chosen on the page at this moment, saved or not.
  int ChosenImportFormat() const;

 signals:
  void CancelClicked();
  void SaveClicked();
  void SendClicked();
  // The CSV (4600) format was chosen: its files are loaded with the prefix.
  void PrefixWanted();

 protected:
  void Fill(const CommonSettings& settings) override;

 private:
  struct KeyCheck {
    QCheckBox* box;
    bool CommonSettings::*key;
  };
  QComboBox* NewList(const QStringList& items, const QString& name);
  QCheckBox* NewCheck(const QString& caption, bool CommonSettings::*key, const QString& name);
  QCheckBox& CheckOf(bool CommonSettings::*key);
  void ApplyCsv4600Presets();

  AddressEdit* server_;
  QLineEdit* pollInterval_;
  QLineEdit* mask_;
  QLineEdit* exportDir_;
  QLineEdit* logDir_;
  QComboBox* barFormat_;
  QComboBox* barFormatPiece_;
  QComboBox* labelWidth_;
  QLineEdit* barPrefix_;
  QComboBox* textToOem_;
  QComboBox* importFormat_;
  QLineEdit* pluInBarcode_;
  QCheckBox* showButtonNumber_;
  QLineEdit* buttonNumberSize_;
  QCheckBox* sortAlpha_;
  // Per kg, then per 100 g; each: default, without second price, with 'P' date, both.
  std::array<QComboBox*, 8> labelFormats_{};
  QSpinBox* daysForLog_;
  QSpinBox* daysForBad_;
  QLineEdit* ftpTimeout_;
  std::vector<KeyCheck> checks_;
};

}  // namespace configurator::ui
