#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/ui/LayoutChoice.h"
#include "configurator/ui/MessageBoxes.h"

class QWidget;

namespace configurator::ui {

class TfrmDevProp;

// Adds and changes the devices of the registry through the device properties
// dialog: the devices page's "Добавить", "Свойства" and "Копировать весы", and
// the devices that the search finds.
class DeviceEditor {
 public:
  enum class Mode { kNew, kEdit, kCopy };

  DeviceEditor(TDevices& devices, MessageBoxes& boxes,
               std::function<std::vector<LayoutChoice>()> layouts);
  ~DeviceEditor();

  // The import format chosen on the "Весы" page at this moment, saved or not,
  // whose presets a new device takes; the stored format until this is set.
  void SetChosenImportFormat(std::function<int()> chosen);

  // Each returns the device added or changed, or nothing when the technician
  // cancelled or the registry could not take it (the reason was shown).
  TDevice* Add(QWidget* parent);
  TDevice* Edit(QWidget* parent, TDevice& device);
  TDevice* Copy(QWidget* parent, const TDevice& device);

  // A device that the search found at ip, of the model that the search
  // reported as kind, added as "Добавить" would add it with nothing changed.
  // Nothing, silently, when it fails the dialog's checks (its address or name
  // is taken); nothing after the message when the registry could not take it.
  TDevice* AddFound(QWidget* parent, const std::string& ip, int kind);

  // The dialog of a mode, set up but not shown; device is the one edited or
  // copied. Showing it without waiting is how screenshots are taken.
  std::unique_ptr<TfrmDevProp> Prepare(QWidget* parent, Mode mode, const TDevice* device);

 private:
  TDevice* AddFrom(QWidget* parent, const DeviceFields& fields);
  void NotSaved(QWidget* parent);

  TDevices& devices_;
  MessageBoxes& boxes_;
  std::function<std::vector<LayoutChoice>()> layouts_;
  std::function<int()> chosenImportFormat_;
};

}  // namespace configurator::ui
