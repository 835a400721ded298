/*
 * Runs the device properties dialog for new, edited, copied and found devices and stores the
 * result in the registry. Prepare builds a dialog for one mode. Add, Edit and Copy show it modally
 * and read Values. Edit then updates the device in place; the others hand the fields to AddFrom,
 * which adds the device and writes its section. Every registry failure ends in the same error
 * message.
 */
#include "configurator/ui/DeviceEditor.h"

#include <utility>

#include "configurator/ui/DevProp.h"

namespace configurator::ui {

DeviceEditor::DeviceEditor(TDevices& devices, MessageBoxes& boxes,
                           std::function<std::vector<LayoutChoice>()> layouts)
    : devices_(devices), boxes_(boxes), layouts_(std::move(layouts)) {}

DeviceEditor::~DeviceEditor() = default;

void DeviceEditor::SetChosenImportFormat(std::function<int()> chosen) {
  chosenImportFormat_ = std::move(chosen);
}

std::unique_ptr<TfrmDevProp> DeviceEditor::Prepare(QWidget* parent, Mode mode,
                                                   const TDevice* device) {
  auto dialog = std::make_unique<TfrmDevProp>(boxes_, parent);
  if (mode == Mode::kNew) dialog->SetMode(false);
  dialog->SetRegistry(devices_);
  if (chosenImportFormat_) dialog->SetChosenImportFormat(chosenImportFormat_);
  if (mode != Mode::kNew) {
    dialog->SetCopyMode(mode == Mode::kCopy);
    dialog->SetMode(true);
  }
  // The layout list is fetched anew for each dialog; with no provider the dialog gets an empty
  // list.
  dialog->SetLayouts(layouts_ ? layouts_() : std::vector<LayoutChoice>{});
  // Fields are filled last, after the registry and layouts are set; a new dialog, or a null
  // device, is left as built.
  if (mode != Mode::kNew && device != nullptr) dialog->FillFrom(*device);
  return dialog;
}

TDevice* DeviceEditor::Add(QWidget* parent) {
  auto dialog = Prepare(parent, Mode::kNew, nullptr);
  // Cancelling returns nothing and leaves the registry untouched.
  if (dialog->exec() != QDialog::Accepted) return nullptr;
  const std::optional<DeviceFields> values = dialog->Values();
  return values ? AddFrom(parent, *values) : nullptr;
}

TDevice* DeviceEditor::Edit(QWidget* parent, TDevice& device) {
  auto dialog = Prepare(parent, Mode::kEdit, &device);
  if (dialog->exec() != QDialog::Accepted) return nullptr;
  const std::optional<DeviceFields> values = dialog->Values();
  // Empty Values means a field holds text that cannot be stored; the device is left unchanged.
  if (!values) return nullptr;
  // The section is written under the new address before the old one goes,
  // so a failed write leaves the device as it was.
  if (!device.UpdateFrom(*values)) {
    NotSaved(parent);
    return nullptr;
  }
  return &device;
}

TDevice* DeviceEditor::Copy(QWidget* parent, const TDevice& device) {
  auto dialog = Prepare(parent, Mode::kCopy, &device);
  if (dialog->exec() != QDialog::Accepted) return nullptr;
  const std::optional<DeviceFields> values = dialog->Values();
  return values ? AddFrom(parent, *values) : nullptr;
}

TDevice* DeviceEditor::AddFound(QWidget* parent, const std::string& ip, int kind) {
  auto dialog = Prepare(parent, Mode::kNew, nullptr);
  dialog->PrepareForShow();
  // The dialog is never shown: PrepareForShow stands in for showing it. A failed address split, or
  // any result other than kValid, drops the device with no message.
  if (!dialog->EnterFound(ip, kind) || dialog->Validate() != TfrmDevProp::kValid) return nullptr;
  const std::optional<DeviceFields> values = dialog->Values();
  return values ? AddFrom(parent, *values) : nullptr;
}

TDevice* DeviceEditor::AddFrom(QWidget* parent, const DeviceFields& fields) {
  TDevice* device = devices_.AddDevice(fields);
  if (device == nullptr) {
    NotSaved(parent);
    return nullptr;
  }
  // The message is shown first, then the device just added is removed again, so a failed write
  // leaves no half-added entry.
  if (!device->WriteSection()) {
    NotSaved(parent);
    devices_.RemoveDevice(*device, false, true);
    return nullptr;
  }
  return device;
}

void DeviceEditor::NotSaved(QWidget* parent) {
  boxes_.Show(parent,
              {.caption = QStringLiteral("Ошибка"),
               .text = QStringLiteral("Не удалось сохранить параметры устройства в реестр."),
               .icon = MessageIcon::kError});
}

}  // namespace configurator::ui
