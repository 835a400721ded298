#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Devices.h"
#include "configurator/ui/MainWindow.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/OperationLink.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::ui::testing {

// Records every message box and answers from a script (then with its default).
class RecordingBoxes : public MessageBoxes {
 public:
  MessageAnswer Show(QWidget*, const Message& message) override {
    shown.push_back(message);
    if (answers.empty()) return message.defaultAnswer;
    const MessageAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<Message> shown;
  std::vector<MessageAnswer> answers;
};

// The offscreen platform, set before the application is made.
inline int& OffscreenArgc() {
  static int argc = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return 1;
  }();
  return argc;
}

// The main window on a temporary program folder whose CZevraSimple.ini starts
// with the given text.
class WindowFixture {
 public:
  void Open(const std::string& ini, OperationLink& link) {
    std::filesystem::create_directories(folder_);
    testsupport::WriteFileBytes(folder_ / kSettingsFileName, ini);
    devices_ = std::make_unique<TDevices>(folder_, log_);
    std::string error;
    if (!devices_->Load(error)) throw std::runtime_error(error);
    window_ = std::make_unique<MainWindow>(*devices_, link, boxes_, [this](const QString& path) {
      opened_.push_back(path);
      return openSucceeds_;
    });
  }

  template <class Widget>
  Widget& Find(const char* name) {
    auto* widget = window_->findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::runtime_error(std::string("no widget ") + name);
    return *widget;
  }
  void SetText(const char* field, const QString& text) { Find<QLineEdit>(field).setText(text); }
  void Click(const char* button) { Find<QPushButton>(button).click(); }
  QStringList Lines() {
    QStringList lines;
    for (int i = 0; i < window_->Messages().count(); ++i)
      lines << window_->Messages().item(i)->text();
    return lines;
  }
  std::string IniBytes() const { return testsupport::ReadFileBytes(folder_ / kSettingsFileName); }

  char name_[16] = "tests";
  char* argv_[2] = {name_, nullptr};
  QApplication application_{OffscreenArgc(), argv_};
  testsupport::TempDir temp_;
  std::filesystem::path folder_ = temp_ / "program";
  ConfiguratorLog log_{temp_ / kLogFileName};
  RecordingBoxes boxes_;
  std::unique_ptr<TDevices> devices_;
  std::unique_ptr<MainWindow> window_;
  std::vector<QString> opened_;
  bool openSucceeds_ = true;
};

}  // namespace configurator::ui::testing
