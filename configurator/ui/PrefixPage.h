#pragma once

#include "configurator/ui/SettingsPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace configurator::ui {

class AddressEdit;

// "Префикс IP": the devices' address prefix, prefix mode and the search range.
class PrefixPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit PrefixPage(QWidget* parent = nullptr);

  // Takes the page's keys; a field is "0"-prepended, so an empty one is 0.
  void Collect(SettingsDraft& draft) const override;
  void ShowCorrections(const CommonSettings& settings) override;
  QWidget* FieldWidget(SettingsField field) override;

  QCheckBox& UsePrefix() { return *usePrefix_; }

 signals:
  void SaveClicked();

 protected:
  void Fill(const CommonSettings& settings) override;

 private:
  AddressEdit* prefix_;
  QCheckBox* usePrefix_;
  QLineEdit* from_;
  QLineEdit* to_;
  QPushButton* save_;
};

}  // namespace configurator::ui
