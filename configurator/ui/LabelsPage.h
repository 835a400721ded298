#pragma once

#include <array>
#include <filesystem>

#include "configurator/data/MediaLibrary.h"
#include "configurator/ui/SettingsPage.h"

class QLineEdit;
class QPushButton;

namespace configurator::ui {

class MessageBoxes;

// "Этикетки": the names of the six label format slots and the files chosen
// for them, taken into the library by a save.
class LabelsPage : public SettingsPage {
  Q_OBJECT
 public:
  explicit LabelsPage(MessageBoxes& boxes, QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;
  void ShowCorrections(const CommonSettings& settings) override;
  QWidget* FieldWidget(SettingsField field) override;
  // A chosen file not yet saved is an edit too.
  bool Edited() const override;

  // The files chosen and not yet saved; empty for a slot without one.
  std::array<std::filesystem::path, kLabelSlots> ChosenFiles() const;
  QPushButton& LoadButton() { return *load_; }

 signals:
  void SaveClicked();
  void CancelClicked();
  void LoadClicked();

 protected:
  // The names; no file is chosen then.
  void Fill(const CommonSettings& settings) override;

 private:
  void ChooseFile(size_t slot);

  MessageBoxes& boxes_;
  std::array<QLineEdit*, kLabelSlots> names_{};
  std::array<QLineEdit*, kLabelSlots> files_{};
  QPushButton* load_;
};

}  // namespace configurator::ui
