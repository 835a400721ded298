#include "configurator/ui/ScreenshotTour.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

#include "configurator/ui/DevPropScreenshots.h"
#include "configurator/ui/MainWindow.h"
#include "configurator/ui/ScalesPage.h"

namespace configurator::ui {

namespace {

constexpr int kCaptionHeight = 26;

void Settle() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
}

}  // namespace

ScreenshotBoxes::ScreenshotBoxes(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

MessageAnswer ScreenshotBoxes::Show(QWidget* parent, const Message& message) {
  QMessageBox box(parent);
  ShapeMessageBox(box, message);
  box.show();
  Settle();
  Save(box, QStringLiteral("message-%1").arg(++messageCount_, 2, 10, QLatin1Char('0')));
  return message.defaultAnswer;
}

// Without a window manager no caption is drawn: the picture gets it on a bar
// above, so that it can be read too.
bool ScreenshotBoxes::Save(QWidget& widget, const QString& name) {
  const QString path = QString::fromStdString((folder_ / (name.toStdString() + ".png")).string());
  const QPixmap content = widget.grab();
  QPixmap picture(content.width(), content.height() + kCaptionHeight);
  picture.fill(QColor(0x2b, 0x57, 0x9a));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.drawText(QRect(8, 0, content.width() - 8, kCaptionHeight), Qt::AlignVCenter,
                   widget.window()->windowTitle());
  painter.drawPixmap(0, kCaptionHeight, content);
  painter.end();
  const bool saved = picture.save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toLocal8Bit().constData());
  return saved;
}

int TakeScreenshots(MainWindow& window, const TDevices& devices, ScreenshotBoxes& boxes) {
  bool saved = true;
  QTabWidget& pages = window.Pages();
  for (int i = 0; i < pages.count(); ++i) {
    if (!pages.isTabVisible(i)) continue;
    pages.setCurrentIndex(i);
    Settle();
    saved = boxes.Save(window, QStringLiteral("page-%1").arg(i, 2, 10, QLatin1Char('0'))) && saved;
  }
  if (devices.Count() > 0) {
    // New, edit, copy and "Self-Service": four pictures.
    saved = SaveDevPropScreenshots(window.Editor(), devices.Items(0), boxes.Folder()).size() == 4 &&
            saved;
  } else {
    std::printf("no device to show the device dialog with\n");
    saved = false;
  }
  QDialog* logSettings = window.NewLogSettingsDialog();
  logSettings->show();
  Settle();
  saved = boxes.Save(*logSettings, QStringLiteral("log-settings")) && saved;
  logSettings->close();
  window.WaitBox().show();
  Settle();
  saved = boxes.Save(window.WaitBox(), QStringLiteral("wait-box")) && saved;
  window.WaitBox().hide();
  // The about box, a refused save and a send's question come through the
  // message boxes.
  for (QAction* action : window.menuBar()->actions()) {
    if (action->text() == QStringLiteral("О программе")) action->trigger();
  }
  pages.setCurrentWidget(&window.Scales());
  window.Scales().findChild<QLineEdit*>(QStringLiteral("ServerIP0"))->setText(QStringLiteral("0"));
  window.Scales().findChild<QPushButton*>(QStringLiteral("ScalesSave"))->click();
  // A send that moves the service's export folder asks first.
  window.Scales()
      .findChild<QLineEdit*>(QStringLiteral("ServerIP0"))
      ->setText(QStringLiteral("127"));
  window.Scales()
      .findChild<QLineEdit*>(QStringLiteral("ExportFileDir"))
      ->setText(QStringLiteral("/srv/zevra/export"));
  window.Scales().findChild<QPushButton*>(QStringLiteral("ScalesSend"))->click();
  std::printf("screenshots in %s\n", boxes.Folder().c_str());
  return saved ? 0 : 1;
}

}  // namespace configurator::ui
