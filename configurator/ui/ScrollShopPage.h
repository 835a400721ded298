#pragma once

#include <array>

#include "configurator/ui/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace configurator::ui {

// "Бегущая строка и магазин": the three scroll rows of the scales' display and
// the eight lines of the shop's name, with the load of both into the scales.
class ScrollShopPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit ScrollShopPage(QWidget* parent = nullptr);

  // Takes the rows and shop lines only: the other keys have pages of their own.
  void Collect(SettingsDraft& draft) const override;
  void ShowCorrections(const CommonSettings& settings) override;
  QWidget* FieldWidget(SettingsField field) override;

  QPushButton& LoadButton() { return *load_; }

 signals:
  void CancelClicked();
  void SaveClicked();
  void LoadClicked();

 protected:
  void Fill(const CommonSettings& settings) override;

 private:
  QComboBox* NewList(const QStringList& items, const QString& name);
  // While the shop name comes with the import files, its lines here are not used.
  void EnableShopLines();

  std::array<QLineEdit*, 3> rows_{};
  std::array<QComboBox*, 3> types_{};
  std::array<QComboBox*, 3> speeds_{};
  QCheckBox* noScrollMessages_;
  std::array<QLineEdit*, 8> shopLines_{};
  std::array<QComboBox*, 8> fonts_{};
  QComboBox* alignment_;
  QCheckBox* fromImportFile_;
  QPushButton* load_;
};

}  // namespace configurator::ui
