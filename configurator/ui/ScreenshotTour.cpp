/*
 * Walks the main window through a fixed tour and saves a PNG of each page, dialog and message into
 * one folder. ScreenshotBoxes serves the window's messages and file questions: it shows each one,
 * saves its picture, and answers with the message's default answer or the next queued file.
 * ScriptedUploads replays the code and address pairs in next, then a finish, whenever an upload
 * starts. TakeScreenshots runs the steps in a set order and Settle lets events run between them;
 * the Scales page edits at the end rely on the steps before. The result is 0 only when every step
 * saved its pictures.
 */
#include "configurator/ui/ScreenshotTour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <array>
#include <cstdio>
#include <fstream>
#include <utility>

#include "configurator/data/AddressForms.h"
#include "configurator/data/Cp1251Text.h"
#include "configurator/data/SearchList.h"
#include "configurator/ui/Code128Dialog.h"
#include "configurator/ui/DevPropScreenshots.h"
#include "configurator/ui/DevicesPage.h"
#include "configurator/ui/LabelsPage.h"
#include "configurator/ui/LayoutScreenshots.h"
#include "configurator/ui/LogosPage.h"
#include "configurator/ui/MainWindow.h"
#include "configurator/ui/ModesPage.h"
#include "configurator/ui/MonitorWindow.h"
#include "configurator/ui/OperationProgress.h"
#include "configurator/ui/OperatorsPage.h"
#include "configurator/ui/PackersPage.h"
#include "configurator/ui/PicturesPage.h"
#include "configurator/ui/ResultLogWindow.h"
#include "configurator/ui/ScalesPage.h"
#include "platform/Bitmap.h"

namespace configurator::ui {

namespace {

// Height in pixels of the title bar added above each picture.
constexpr int kCaptionHeight = 26;

// Ten rounds of event processing with 30 ms pauses, about 300 ms, so layouts, timers and posted
// events are done before a grab.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
}

// The progress of an upload as it serves the first of three scales.
bool SaveProgress(MainWindow& window, const TDevices& devices, ScreenshotBoxes& boxes) {
  OperationProgress& progress = window.Progress();
  progress.Begin();
  // Without devices the progress is saved with no device line.
  if (devices.Count() > 0) {
    const TDevice& device = devices.Items(0);
    progress.ShowDevice(FromCp1251(device.Name()) +
                            QStringLiteral(" (IP: %1)").arg(QString::fromStdString(device.IP())),
                        1, 3);
  }
  Settle();
  // Saved before hide, while the progress is still on screen.
  const bool saved = boxes.Save(progress, QStringLiteral("progress"));
  progress.hide();
  return saved;
}

// The folder chooser of the scales page, open on the export folder.
bool SaveFolderChooser(ScalesPage& page, ScreenshotBoxes& boxes) {
  // The zero timer fires once control returns to an event loop; when the click opens the chooser
  // modally, that is the chooser's own loop, where it saves the active modal widget and closes it,
  // letting click() return with saved set.
  bool saved = false;
  auto* choose = page.findChild<QAbstractButton*>(QStringLiteral("ExportFileDirChoose"));
  if (choose == nullptr) return false;
  QTimer::singleShot(0, [&boxes, &saved] {
    Settle();
    QWidget* chooser = QApplication::activeModalWidget();
    if (chooser == nullptr) return;
    saved = boxes.Save(*chooser, QStringLiteral("folder-chooser"));
    chooser->close();
  });
  choose->click();
  return saved;
}

// Starts an upload with starter and waits for its end, whose message the
// boxes save; then the window with the lines the upload left.
bool SaveUploadEnd(MainWindow& window, QPushButton& starter, const QString& name,
                   ScreenshotBoxes& boxes) {
  // After 5 s the upload counts as not ended and the step fails without a picture.
  constexpr int kLongestUploadMs = 5000;
  starter.click();
  QElapsedTimer waited;
  waited.start();
  while (window.OperationRunning() && waited.elapsed() < kLongestUploadMs) Settle();
  // One more pass after the loop so the end message and the window show the upload's last lines.
  Settle();
  return !window.OperationRunning() && boxes.Save(window, name);
}

// A time sync that every scale took, one that a scale missed, and a search
// that found a new scale and one already listed.
bool SaveUploadEnds(MainWindow& window, const TDevices& devices, ScreenshotBoxes& boxes,
                    ScriptedUploads& uploads) {
  // Addresses of every listed device, turned by NumberToInAddr into the form the upload results
  // carry.
  std::vector<quint32> addresses;
  for (int i = 0; i < devices.Count(); ++i) {
    addresses.push_back(NumberToInAddr(devices.Items(i).IpNumber()));
  }
  DevicesPage& page = window.Devices();
  window.Pages().setCurrentWidget(&page);
  uploads.next.clear();
  // First run: every device reports kDone.
  for (quint32 address : addresses) uploads.next.emplace_back(UploadCode::kDone, address);
  bool saved = SaveUploadEnd(window, page.SyncTime(), QStringLiteral("upload-done"), boxes);
  // Second run: the last device reports kNoAnswer instead; with no devices nothing is scripted and
  // only the finish is reported.
  if (!uploads.next.empty()) uploads.next.back().first = UploadCode::kNoAnswer;
  // The step is called before the && so it runs even when an earlier one failed.
  saved =
      SaveUploadEnd(window, page.SyncTime(), QStringLiteral("upload-incomplete"), boxes) && saved;
  // The search gets no scripted results, only the finish; what it finds comes from the list file
  // written next.
  uploads.next.clear();
  std::ofstream(devices.ProgramFolder() / kSearchListName, std::ios::binary)
      << "127.0.0.11;9\r\n"
      << (devices.Count() > 0 ? devices.Items(0).IP() : std::string("127.0.0.12")) << ";1\r\n";
  return SaveUploadEnd(window, page.Search(), QStringLiteral("search-done"), boxes) && saved;
}

// "Операторы" with two operators added through its fields, then the refusal
// of one without a name.
bool SaveOperators(MainWindow& window, ScreenshotBoxes& boxes) {
  OperatorsPage& page = window.Operators();
  window.Pages().setCurrentWidget(&page);
  auto* name = page.findChild<QLineEdit*>(QStringLiteral("edtOperName"));
  auto* password = page.findChild<QLineEdit*>(QStringLiteral("edtOperPassw"));
  auto* add = page.findChild<QPushButton*>(QStringLiteral("sbAddOper"));
  if (name == nullptr || password == nullptr || add == nullptr) return false;
  for (const auto& [typed, digits] : {std::pair{QStringLiteral("Иванова А.С."), "2718"},
                                      std::pair{QStringLiteral("Петров К.Н."), "31415"}}) {
    // Stops once the list holds two operators, so a list that already has them gets none added.
    if (window.OperatorList().List().size() >= 2) break;
    name->setText(typed);
    password->setText(QString::fromLatin1(digits));
    add->click();
  }
  Settle();
  const bool saved = boxes.Save(window, QStringLiteral("operators"));
  // Adding with an empty name brings the refusal message, which the boxes save as a message
  // picture.
  name->clear();
  add->click();
  return saved;
}

// The monitor as a load leaves it: every bar in each of its colours. The
// states are set after the first sweep and status reply, so that they stand.
bool SaveMonitor(MainWindow& window, ScreenshotBoxes& boxes) {
  // Row r takes the codes of kRowCodes[r % 3], so a fourth panel repeats the first row's codes.
  constexpr std::array<std::array<int, 3>, 3> kRowCodes{{
      {15, 1329, 1333},  // answers, loaded
      {16, 1330, 1336},  // silent, goods failed, menu never loaded
      {15, 1331, 1335},  // answers, loading
  }};
  // Triggers every top-level menu action titled "Мониторинг".
  for (QAction* action : window.menuBar()->actions()) {
    if (action->text() == QStringLiteral("Мониторинг")) action->trigger();
  }
  // findChild returns the first MonitorWindow child of the main window.
  auto* monitor = window.findChild<MonitorWindow*>();
  if (monitor == nullptr) return false;
  Settle();
  const auto& panels = monitor->Panels();
  for (size_t row = 0; row < panels.size(); ++row) {
    // Each panel gets its three codes in order, after the Settle above.
    for (int code : kRowCodes[row % kRowCodes.size()]) panels[row]->Apply(code);
  }
  const bool saved = boxes.Save(*monitor, QStringLiteral("monitor"));
  monitor->close();
  return saved;
}

// The packers page, which the window never shows, and the multi-barcode
// template dialog with a template of two identifiers.
bool SaveUnlistedWindows(MainWindow& window, ScreenshotBoxes& boxes) {
  QTabWidget& pages = window.Pages();
  // The packers tab is made visible just for its picture and hidden again after it.
  const int packers = pages.indexOf(&window.Packers());
  pages.setTabVisible(packers, true);
  pages.setCurrentIndex(packers);
  Settle();
  bool saved = boxes.Save(window, QStringLiteral("packers"));
  pages.setTabVisible(packers, false);
  // A stack dialog shown without exec, so the tour goes on and grabs it.
  Code128Dialog code128(&window);
  code128.SetTemplate(QStringLiteral("F (01)XXXXXXXXXXXXXX(31XX)XXXXXXCD"));
  code128.show();
  Settle();
  saved = boxes.Save(code128, QStringLiteral("code128")) && saved;
  code128.close();
  return saved;
}

// The numeric groups of the modes page, and the plain box of a group whose
// letters run backwards.
bool SaveModesPage(MainWindow& window, ScreenshotBoxes& boxes) {
  ModesPage& page = window.Modes();
  window.Pages().setCurrentWidget(&page);
  auto* kinds = page.findChild<QTabWidget*>(QStringLiteral("ModeKinds"));
  auto* last = page.findChild<QComboBox*>(QStringLiteral("cbLastLetter"));
  auto* add = page.findChild<QPushButton*>(QStringLiteral("bAlphaRange"));
  if (kinds == nullptr || last == nullptr || add == nullptr) return false;
  // First letter at position 4 and last at 2, so the range added by the click runs backwards.
  page.findChild<QComboBox*>(QStringLiteral("cbFirstLetter"))->setCurrentIndex(4);
  last->setCurrentIndex(2);
  add->click();
  // Tab 1 holds the numeric groups; tab 0 is restored after the picture.
  kinds->setCurrentIndex(1);
  Settle();
  const bool saved = boxes.Save(window, QStringLiteral("modes-digits"));
  kinds->setCurrentIndex(0);
  return saved;
}

// Writes the bitmap as a BMP file and returns its path as text, ready to queue in boxes.files.
QString WriteBitmap(const std::filesystem::path& file, const platform::Bitmap& bitmap) {
  const auto bytes = platform::WriteBmp(bitmap);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return QString::fromStdString(file.string());
}

// A monochrome picture of a scale with a word on it.
platform::Bitmap Picture(const char* word) {
  // A 128 × 64 one-bit picture with the word drawn at (8, 16), size 16, black on white.
  platform::Bitmap picture(128, 64, platform::PixelFormat::Indexed1);
  std::string error;
  platform::DrawBoldText(picture, 8, 16, word, 16, {0, 0, 0}, {255, 255, 255}, error);
  return picture;
}

// The media pages with files chosen through their choosers, and their messages.
bool SaveMediaPages(MainWindow& window, ScreenshotBoxes& boxes) {
  QTabWidget& pages = window.Pages();
  pages.setCurrentWidget(&window.Pictures());
  // Two files queued; each chooser opened below takes the front one.
  boxes.files = {WriteBitmap(boxes.Folder() / "sale.bmp", Picture("Акция")),
                 WriteBitmap(boxes.Folder() / "new.bmp", Picture("Новинка"))};
  for (const char* choose : {"bSelectPicture1", "bSelectPicture2"}) {
    window.Pictures().findChild<QPushButton*>(QString::fromLatin1(choose))->click();
  }
  Settle();
  bool saved = boxes.Save(window, QStringLiteral("pictures-chosen"));
  window.Pictures().findChild<QPushButton*>(QStringLiteral("bSavePictures"))->click();

  pages.setCurrentWidget(&window.Logos());
  // A picture standing upright is no logo.
  boxes.files = {WriteBitmap(boxes.Folder() / "tall.bmp",
                             platform::Bitmap(64, 128, platform::PixelFormat::Indexed1))};
  window.Logos().findChild<QPushButton*>(QStringLiteral("btnLoadLogo2"))->click();

  pages.setCurrentWidget(&window.Labels());
  // An empty queue, so the label chooser returns an empty path.
  boxes.files.clear();
  window.Labels().findChild<QPushButton*>(QStringLiteral("sbtnFindPattern0"))->click();
  window.Labels().findChild<QPushButton*>(QStringLiteral("sbtnSavePatterns"))->click();
  Settle();
  saved = boxes.Save(window, QStringLiteral("labels-saved")) && saved;
  return saved;
}

}  // namespace

// Records the command and emits each scripted pair in order, then kFinished with address 0; target
// and registry are not used.
void ScriptedUploads::StartUpload(UploadCommand command, const std::string& /*target*/,
                                  RegistrySnapshot /*registry*/) {
  lastCommand_ = command;
  for (const auto& [code, address] : next) emit UploadResult(code, address);
  emit UploadResult(UploadCode::kFinished, 0);
}

// Every parameter send reports kNoConnection.
void ScriptedUploads::SendParameters(RegistrySnapshot /*snapshot*/) {
  emit ParametersResult(linkformat::LinkOutcome::kNoConnection, {});
}

ScreenshotBoxes::ScreenshotBoxes(std::filesystem::path folder) : folder_(std::move(folder)) {
  // Makes the folder and any missing parents.
  std::filesystem::create_directories(folder_);
}

// Shows the box without waiting for a choice, saves it, and returns the message's default answer.
MessageAnswer ScreenshotBoxes::Show(QWidget* parent, const Message& message) {
  QMessageBox box(parent);
  PrepareMessageBox(box, message);
  box.show();
  Settle();
  // The counter rises before it is used, so names start at message-01; two digits zero-padded, a
  // hundredth becomes message-100.
  Save(box, QStringLiteral("message-%1").arg(++messageCount_, 2, 10, QLatin1Char('0')));
  return message.defaultAnswer;
}

QString ScreenshotBoxes::ChooseFile(QWidget* parent, const FileQuestion& question) {
  QFileDialog chooser(parent);
  PrepareFileChooser(chooser, question);
  // Opens in the picture folder, so the saved chooser lists the files written there.
  chooser.setDirectory(QString::fromStdString(folder_.string()));
  chooser.show();
  Settle();
  Save(chooser, QStringLiteral("file-chooser-%1").arg(++chooserCount_, 2, 10, QLatin1Char('0')));
  chooser.close();
  // With the queue empty the answer is an empty path; otherwise the front file is taken out and
  // returned.
  if (files.empty()) return {};
  QString file = files.front();
  files.erase(files.begin());
  return file;
}

// Without a window manager no caption is drawn: the picture gets it on a bar
// above, so that it can be read too.
bool ScreenshotBoxes::Save(QWidget& widget, const QString& name) {
  // The name becomes name.png in the folder; a second save with the same name overwrites the
  // first.
  const QString path = QString::fromStdString((folder_ / (name.toStdString() + ".png")).string());
  const QPixmap content = widget.grab();
  // The picture is the grab plus a bar of kCaptionHeight pixels on top, filled blue.
  QPixmap picture(content.width(), content.height() + kCaptionHeight);
  picture.fill(QColor(0x2b, 0x57, 0x9a));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  // The title of the top-level window holding the widget, in white, 8 px in and centred in the
  // bar's height.
  painter.drawText(QRect(8, 0, content.width() - 8, kCaptionHeight), Qt::AlignVCenter,
                   widget.window()->windowTitle());
  painter.drawPixmap(0, kCaptionHeight, content);
  painter.end();
  const bool saved = picture.save(path);
  // Every save prints its result and path.
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toLocal8Bit().constData());
  return saved;
}

int TakeScreenshots(MainWindow& window, const TDevices& devices, ScreenshotBoxes& boxes,
                    ScriptedUploads& uploads) {
  bool saved = true;
  QTabWidget& pages = window.Pages();
  // Hidden tabs are skipped but names keep the tab index, so page-03 is always tab 3 and a hidden
  // tab leaves a gap.
  for (int i = 0; i < pages.count(); ++i) {
    if (!pages.isTabVisible(i)) continue;
    pages.setCurrentIndex(i);
    Settle();
    // Each step comes before the && so every step runs even after one failed.
    saved = boxes.Save(window, QStringLiteral("page-%1").arg(i, 2, 10, QLatin1Char('0'))) && saved;
  }
  saved = SaveUnlistedWindows(window, boxes) && saved;
  saved = SaveModesPage(window, boxes) && saved;
  if (devices.Count() > 0) {
    // The device dialog needs a device, and succeeds only when exactly kDevPropScreenshots
    // pictures were saved.
    saved = SaveDevPropScreenshots(window.Editor(), devices.Items(0), boxes.Folder()).size() ==
                kDevPropScreenshots &&
            saved;
  } else {
    std::printf("no device to show the device dialog with\n");
    saved = false;
  }
  saved = SaveLayoutScreenshots(window, boxes) && saved;
  QDialog* logSettings = window.NewLogSettingsDialog();
  logSettings->show();
  Settle();
  saved = boxes.Save(*logSettings, QStringLiteral("log-settings")) && saved;
  logSettings->close();
  // The log of the tour's home, with a failed load among its rows.
  for (QAction* action : window.CommandsMenu().actions()) {
    if (action->text() == QStringLiteral("Журнал событий")) action->trigger();
  }
  auto* resultLog = window.findChild<ResultLogWindow*>();
  Settle();
  // A missing log window counts as a failure.
  saved = resultLog != nullptr && boxes.Save(*resultLog, QStringLiteral("result-log")) && saved;
  if (resultLog != nullptr) resultLog->close();
  saved = SaveMonitor(window, boxes) && saved;
  saved = SaveProgress(window, devices, boxes) && saved;
  saved = SaveFolderChooser(window.Scales(), boxes) && saved;
  saved = SaveMediaPages(window, boxes) && saved;
  saved = SaveUploadEnds(window, devices, boxes, uploads) && saved;
  saved = SaveOperators(window, boxes) && saved;
  // The about box, the question about unsaved edits, a refused save and a
  // send's question come through the message boxes.
  for (QAction* action : window.menuBar()->actions()) {
    // The about box comes through the message boxes, so it is saved as the next message picture.
    if (action->text() == QStringLiteral("О программе")) action->trigger();
  }
  pages.setCurrentWidget(&window.Scales());
  window.Scales().findChild<QLineEdit*>(QStringLiteral("Mask"))->setText(QStringLiteral("*.txt"));
  // Leaving the Scales page with the mask edited brings the question about unsaved edits.
  pages.setCurrentWidget(&window.Devices());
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
  // 0 when every step saved, 1 otherwise.
  return saved ? 0 : 1;
}

}  // namespace configurator::ui
