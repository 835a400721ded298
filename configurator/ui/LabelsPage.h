#pragma once

#include <array>
#include <filesystem>

#include "configurator/data/MediaLibrary.h"
#include "configurator/ui/MediaPage.h"

class QLineEdit;

namespace configurator::ui {

class MessageBoxes;

// "Этикетки": the names of the six label format slots and the files chosen
// for them, taken into the library by a save.
class LabelsPage : public MediaPage {
 public:
  explicit LabelsPage(MessageBoxes& boxes, QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;

  // The files chosen and not yet saved; empty for a slot without one.
  std::array<std::filesystem::path, kLabelSlots> ChosenFiles() const;

 protected:
  // The names; no file is chosen then.
  void Fill(const CommonSettings& settings) override;
  bool Pending() const override;

 private:
  void ChooseFile(size_t slot);

  MessageBoxes& boxes_;
  std::array<QLineEdit*, kLabelSlots> files_{};
};

}  // namespace configurator::ui
