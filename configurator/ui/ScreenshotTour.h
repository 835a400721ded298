#pragma once

#include <QString>
#include <filesystem>

#include "configurator/data/Devices.h"
#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {

class MainWindow;

// Message boxes that are shown, saved as pictures in a folder, and answered
// with their default button: the screenshot run's.
class ScreenshotBoxes : public MessageBoxes {
 public:
  explicit ScreenshotBoxes(std::filesystem::path folder);
  MessageAnswer Show(QWidget* parent, const Message& message) override;
  // Saves widget as folder/name.png; false when it could not be written.
  bool Save(QWidget& widget, const QString& name);
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  int messageCount_ = 0;
};

// Shows every visible page and window of the configurator in turn and saves
// each as a picture, the device dialog on the first device of devices; the
// program's exit code.
int TakeScreenshots(MainWindow& window, const TDevices& devices, ScreenshotBoxes& boxes);

}  // namespace configurator::ui
