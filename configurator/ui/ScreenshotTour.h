#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/data/OperationLink.h"
#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {

class MainWindow;

// Message boxes that are shown, saved as pictures in a folder, and answered
// with their default button: the screenshot run's.
class ScreenshotBoxes : public MessageBoxes {
 public:
  explicit ScreenshotBoxes(std::filesystem::path folder);
  MessageAnswer Show(QWidget* parent, const Message& message) override;
  // Shows the chooser, saves it, and answers with the next of files.
  QString ChooseFile(QWidget* parent, const FileQuestion& question) override;
  // Saves widget as folder/name.png; false when it could not be written.
  bool Save(QWidget& widget, const QString& name);
  const std::filesystem::path& Folder() const { return folder_; }

  std::vector<QString> files;  // the choosers' answers, in order; none chosen when they run out

 private:
  std::filesystem::path folder_;
  int messageCount_ = 0;
  int chooserCount_ = 0;
};

// The screenshot run's link: no scale is asked; an upload posts the outcomes
// set before it started, then its end, so that the run shows how uploads end.
class ScriptedUploads : public OperationLink {
 public:
  bool Busy() const override { return false; }
  void StartUpload(UploadCommand command, const std::string& target,
                   RegistrySnapshot registry) override;
  void SendParameters(RegistrySnapshot snapshot) override;
  UploadCommand LastCommand() const override { return lastCommand_; }
  void Cancel() override {}

  // The next upload's outcomes, each with the packed address of its device.
  std::vector<std::pair<UploadCode, quint32>> next;

 private:
  UploadCommand lastCommand_{};
};

// Shows every visible page and window of the configurator in turn and saves
// each as a picture, the device dialog on the first device of devices; the
// program's exit code. The window's uploads go over uploads.
int TakeScreenshots(MainWindow& window, const TDevices& devices, ScreenshotBoxes& boxes,
                    ScriptedUploads& uploads);

}  // namespace configurator::ui
