#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "configurator/data/Settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace configurator::ui {

class MessageBoxes;
class PrefixPage;

// "Весы": the service's address, folders, barcode and label formats and options.
class ScalesPage : public QWidget {
  Q_OBJECT
 public:
  ScalesPage(PrefixPage& prefix, MessageBoxes& boxes, QWidget* parent = nullptr);

  void Fill(const CommonSettings& settings);
  // The checks made before a save, in order; the first refusal is shown and
  // false returned. An empty button number size becomes "12".
  bool Check();
  // Takes the page's keys; false (the reason shown) when a text cannot be stored.
  bool Collect(CommonSettings& settings);
  // False after its message when the FTP timeout is not a number up to 255.
  bool CheckFtpTimeout();
  // The import format chosen on the page at this moment, saved or not.
  int ChosenImportFormat() const;

 signals:
  void CancelClicked();
  void SaveClicked();
  void SendClicked();

 private:
  struct KeyCheck {
    QCheckBox* box;
    bool CommonSettings::*key;
  };
  QComboBox* NewList(const QStringList& items, const QString& name);
  QCheckBox* NewCheck(const QString& caption, bool CommonSettings::*key, const QString& name);
  QLineEdit* NewFolderField(const QString& name, const QString& chooserTitle);
  void ApplyCsv4600Presets();
  bool ShowError(const QString& text, const QString& caption = QStringLiteral("Ошибка"));

  PrefixPage& prefix_;
  MessageBoxes& boxes_;
  std::array<QLineEdit*, 4> server_{};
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
