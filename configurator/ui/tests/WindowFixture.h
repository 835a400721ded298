#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Devices.h"
#include "configurator/data/OperationLink.h"
#include "configurator/ui/DevicesPage.h"
#include "configurator/ui/MainWindow.h"
#include "configurator/ui/tests/UiTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::ui::testing {

// The main window on a temporary program folder whose CZevraSimple.ini starts
// with the given text, or a first start without the file.
class WindowFixture {
 public:
  void Open(const std::optional<std::string>& ini, OperationLink& link) {
    EnsureApplication();
    window_.reset();  // before the registry it borrows
    std::filesystem::create_directories(folder_);
    if (ini) testsupport::WriteFileBytes(folder_ / kSettingsFileName, *ini);
    devices_ = std::make_unique<TDevices>(folder_, log_, serviceHome_);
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
  // Picks the command from the device list's popup, as a right click and Enter would.
  void ChooseFromPopup(const QString& command) {
    QTimer::singleShot(0, [command] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr);
      for (QAction* action : popup->actions()) {
        if (action->text() == command) popup->setActiveAction(action);
      }
      QTest::keyClick(popup, Qt::Key_Return);
    });
    emit window_->Devices().PopupRequested(QPoint(10, 10));
  }
  QStringList Lines() {
    QStringList lines;
    for (int i = 0; i < window_->Messages().count(); ++i)
      lines << window_->Messages().item(i)->text();
    return lines;
  }
  std::string IniBytes() const { return testsupport::ReadFileBytes(folder_ / kSettingsFileName); }

  testsupport::TempDir temp_;
  std::filesystem::path folder_ = temp_ / "program";
  // The packaged service's home: empty unless a test fills it.
  std::filesystem::path serviceHome_ = temp_ / "service";
  ConfiguratorLog log_{temp_ / kLogFileName};
  RecordingMessageBoxes boxes_;
  std::unique_ptr<TDevices> devices_;
  std::unique_ptr<MainWindow> window_;
  std::vector<QString> opened_;
  bool openSucceeds_ = true;
};

}  // namespace configurator::ui::testing
