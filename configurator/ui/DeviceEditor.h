#pragma once

#include <functional>
#include <string>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/ui/MessageBoxes.h"

class QWidget;

namespace configurator::ui {

// A keyboard layout that a device may be given.
struct LayoutChoice {
  int id = 0;
  std::string name;  // Windows-1251
};

// Adds and changes the devices of the registry through the device properties
// dialog: the devices page's "Добавить", "Свойства" and "Копировать весы".
class DeviceEditor {
 public:
  DeviceEditor(TDevices& devices, MessageBoxes& boxes,
               std::function<std::vector<LayoutChoice>()> layouts);

  // Each returns the device added or changed, or nothing when the technician
  // cancelled or the registry could not take it (the reason was shown).
  TDevice* Add(QWidget* parent);
  TDevice* Edit(QWidget* parent, TDevice& device);
  TDevice* Copy(QWidget* parent, const TDevice& device);

 private:
  TDevices& devices_;
  MessageBoxes& boxes_;
  std::function<std::vector<LayoutChoice>()> layouts_;
};

}  // namespace configurator::ui
