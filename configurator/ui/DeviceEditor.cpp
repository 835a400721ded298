#include "configurator/ui/DeviceEditor.h"

#include <utility>

namespace configurator::ui {

DeviceEditor::DeviceEditor(TDevices& devices, MessageBoxes& boxes,
                           std::function<std::vector<LayoutChoice>()> layouts)
    : devices_(devices), boxes_(boxes), layouts_(std::move(layouts)) {}

// The dialog is not there yet: nothing is added or changed.
TDevice* DeviceEditor::Add(QWidget*) {
  return nullptr;
}
TDevice* DeviceEditor::Edit(QWidget*, TDevice&) {
  return nullptr;
}
TDevice* DeviceEditor::Copy(QWidget*, const TDevice&) {
  return nullptr;
}

}  // namespace configurator::ui
