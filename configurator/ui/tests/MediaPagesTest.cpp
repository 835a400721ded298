// The label, logo and picture pages through their widgets, in the main window
// on a temporary program folder, with a fake link.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include "configurator/data/AddressForms.h"
#include "configurator/data/Cp1251Text.h"
#include "configurator/data/MediaLibrarySaves.h"
#include "configurator/data/tests/FakeOperationLink.h"
#include "configurator/ui/LabelsPage.h"
#include "configurator/ui/LogosPage.h"
#include "configurator/ui/PicturesPage.h"
#include "configurator/ui/tests/WindowFixture.h"

namespace configurator::ui {
namespace {

namespace fs = std::filesystem;
using testing::WindowFixture;
using testsupport::BmpFile;
using testsupport::ReadFileBytes;
using testsupport::W;
using testsupport::WriteFileBytes;
using FakeLink = configurator::testing::FakeOperationLink;

// Two scales, the second an SM-120 on label slot 2; logo 1 named.
const std::string kIni =
    "[Main]\r\nUSEPREFIX=1\r\nIPPrefix=127.0.0\r\nExportFileDir=/tmp/export\r\n"
    "LogFileDir=/tmp/logs\r\nPattern2Name=SM120\r\nLogo0Name=\xC7\xED\xE0\xEA\r\n"
    "Pict3Name=\xD0\xFB\xE1\xE0\r\n"
    "[Device127.0.0.9]\r\nIP=127.0.0.9\r\nName=Nine\r\n"
    "[Device127.0.0.12]\r\nIP=127.0.0.12\r\nName=Twelve\r\nDeviceType=10\r\nPatternIndex=2\r\n";

// Each test opens the main window on kIni through the fixture, with link_ standing in for the
// scales link; a test sets boxes_.files before a click to answer the file dialog that click opens.
class MediaPagesTest : public ::testing::Test, public WindowFixture {
 protected:
  // Open runs before every test, and the case loops call it again so each case starts from the
  // same stored settings.
  void SetUp() override { Open(kIni, link_); }

  // Label slot n is the folder Pattern/PATTERNn under the program folder; tests list its files to
  // see what a save copied into it.
  fs::path Slot(int n) const { return folder_ / "Pattern" / ("PATTERN" + std::to_string(n)); }
  MediaLibrary Library() const { return MediaLibrary(folder_); }
  QStringList Captions() const {
    QStringList captions;
    for (const Message& message : boxes_.shown) captions << message.caption + ": " + message.text;
    return captions;
  }
  // Slot 0's file field has no number in its name (ELabelFormat), while slots 1 to 5 carry theirs,
  // so FileField(4) looks up ELabel4Format.
  QString FileField(int slot) {
    return Find<QLineEdit>(slot == 0 ? "ELabelFormat"
                                     : ("ELabel" + std::to_string(slot) + "Format").c_str())
        .text();
  }
  // The names are sorted because directory_iterator gives no set order; sorting lets tests compare
  // against a fixed vector.
  std::vector<std::string> FileNames(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
  // Writes a bitmap of the given width, height and bit depth under temp_ and returns its path,
  // ready to hand to the file dialog.
  fs::path WriteBmp(const std::string& name, int width, int height, int bits) {
    const auto bytes = BmpFile(width, height, bits);
    fs::path file = temp_ / name;
    WriteFileBytes(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return file;
  }
  QString DeviceColumn(int row, int column) {
    return window_->Devices().List().topLevelItem(row)->text(column);
  }
  // QTRY_COMPARE keeps the event loop running for up to 3000 ms, which is needed because
  // operations only start after a delay.
  void WaitStarted(size_t count) { QTRY_COMPARE_WITH_TIMEOUT(link_.started.size(), count, 3000); }
  // Emitting kFinished and then processing events lets the pages hear that the load ended, so they
  // enable their load buttons again before the next check.
  void Finish() {
    emit link_.UploadResult(UploadCode::kFinished, 0);
    QCoreApplication::processEvents();
  }

  FakeLink link_;
};

TEST_F(MediaPagesTest, ChoosingALabelFileNamesTheRowAfterItsFolder) {
  const fs::path fish = temp_ / "Fish";
  fs::create_directories(fish);
  WriteFileBytes(fish / "f34_1.dat", "format");
  // Both cases choose the same f34_1.dat; they differ only in whether f38_1.dat lies beside it.
  const struct {
    const char* what;
    bool withTexts;
    QStringList messages;
  } cases[] = {
      {"f38_1.dat beside it", true, {}},
      {"no f38_1.dat", false, {"Ошибка !: Шаблон не найден!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening restores the stored names and empty fields, so the second case does not see the
    // first case's choice.
    Open(kIni, link_);
    // The remove runs on every pass, so the case without texts finds no f38_1.dat even though the
    // first case wrote one.
    fs::remove(fish / "f38_1.dat");
    if (c.withTexts) WriteFileBytes(fish / "f38_1.dat", "texts");
    boxes_.files = {QString::fromStdString((fish / "f34_1.dat").string())};
    Click("sbtnFindPattern4");
    ASSERT_EQ(boxes_.questions.size(), 1u);
    EXPECT_EQ(boxes_.questions[0].caption, "шаблон этикетки");
    EXPECT_EQ(boxes_.questions[0].filter, "Шаблон этикеток (f34*.dat)");
    EXPECT_EQ(Captions(), c.messages);
    // With both files present, the slot takes the chosen file's folder name and the path field
    // shows the file. Without f38_1.dat, the name stays the stored one and the field stays empty.
    EXPECT_EQ(Find<QLineEdit>("edtPattern4name").text(),
              c.withTexts ? "Fish" : FromCp1251(devices_->Settings().patternNames[4]));
    EXPECT_EQ(FileField(4),
              c.withTexts ? QString::fromStdString((fish / "f34_1.dat").string()) : QString());
    boxes_.questions.clear();
    boxes_.shown.clear();
  }
}

TEST_F(MediaPagesTest, SavingLabelsTakesTheChosenRowsAndAlwaysEmptiesThePaths) {
  const fs::path meat = temp_ / "Meat";
  fs::create_directories(meat);
  WriteFileBytes(meat / "f34m.dat", "meat format");
  WriteFileBytes(meat / "f38m.dat", "meat texts");
  // One save applies two changes: a file chosen for slot 3 and a name typed for slot 0.
  boxes_.files = {QString::fromStdString((meat / "f34m.dat").string())};
  Click("sbtnFindPattern3");
  SetText("edtPattern0name", QStringLiteral("Весовой"));
  Click("sbtnSavePatterns");
  EXPECT_EQ(Captions(), QStringList({"Информация: Шаблоны сохранены успешно."}));
  // The save copies the chosen files into slot 3 under their own names; slot 0 was only renamed,
  // so it keeps its files.
  EXPECT_EQ(FileNames(Slot(3)), (std::vector<std::string>{"f34m.dat", "f38m.dat"}));
  EXPECT_EQ(FileNames(Slot(0)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
  EXPECT_NE(IniBytes().find(W("Pattern0Name=Весовой")), std::string::npos);
  // Slot 3's stored name is the name of the folder the chosen file came from.
  EXPECT_EQ(devices_->Settings().patternNames[3], "Meat");
  // After the save, every one of the six file fields is empty.
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(FileField(slot), "") << slot;
  // The device list shows the new names.
  EXPECT_EQ(DeviceColumn(0, 3), QStringLiteral("Весовой"));

  // A chosen file gone before the save: the slot keeps its format, the path goes.
  boxes_.shown.clear();
  boxes_.files = {QString::fromStdString((meat / "f34m.dat").string())};
  Click("sbtnFindPattern5");
  // The texts file disappears after it was chosen, so the save finds the pair incomplete.
  fs::remove(meat / "f38m.dat");
  Click("sbtnSavePatterns");
  // Two messages appear: one for the missing files and one for the failed save as a whole.
  EXPECT_EQ(Captions(), QStringList({"Ошибка: Файлы шаблонов не найдены.",
                                     "Ошибка: Не удалось сохранить шаблоны."}));
  // Slot 5 keeps the files it had, but its path field is still cleared.
  EXPECT_EQ(FileNames(Slot(5)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
  EXPECT_EQ(FileField(5), "");
}

TEST_F(MediaPagesTest, AnSm120WithoutItsThirdFileBlocksTheLoadOfItsFormat) {
  // The \r inside the text joins its two lines into one message.
  const QString blocked = QStringLiteral(
      "Ошибка !: Шаблон этикетки не соответствует весам SM-120. IP:127.0.0.12\rВнимание! Для "
      "весов SM-120 в папке должно быть три файла: F34.dat, F35.dat, F38.dat");
  Click("sbtnLoadPatterns");
  EXPECT_EQ(Captions(), QStringList({blocked}));
  // Waiting past the start delay shows that the refusal kept the operation from being queued at
  // all, not merely delayed it.
  QTest::qWait(Operations::kStartDelayMs + 100);
  EXPECT_TRUE(link_.started.empty());

  // From the popup for another device the load goes ahead, for that device.
  boxes_.shown.clear();
  auto& list = window_->Devices().List();
  list.setCurrentItem(list.topLevelItem(0));
  ChooseFromPopup(QStringLiteral("Загрузить этикетку"));
  WaitStarted(1);
  // The link records each start as the operation number plus the address; a popup load names its
  // one device.
  EXPECT_EQ(link_.started[0], (std::pair{1, std::string("127.0.0.9")}));
  EXPECT_TRUE(boxes_.shown.empty());
  Finish();

  // With f35.dat the SM-120 is served too, and the page's button waits for the end.
  WriteFileBytes(Slot(2) / "f35.dat", "");
  boxes_.shown.clear();
  Click("sbtnLoadPatterns");
  WaitStarted(2);
  // Started from the page's button, the address is empty, and the SM-120 no longer blocks the
  // load.
  EXPECT_EQ(link_.started[1], (std::pair{1, std::string()}));
  // The button stays disabled while its load runs and is enabled again only after Finish.
  EXPECT_FALSE(Find<QPushButton>("sbtnLoadPatterns").isEnabled());
  Finish();
  EXPECT_TRUE(Find<QPushButton>("sbtnLoadPatterns").isEnabled());
}

// The cases run in order against one image: both bad files come first, so the image must still be
// empty when each of them is refused.
TEST_F(MediaPagesTest, OnlyALogoFileReplacesTheFramesImage) {
  auto& image = Find<QLabel>("imgLogo2");
  EXPECT_TRUE(image.pixmap().isNull());
  const struct {
    const char* what;
    fs::path file;
    QStringList messages;
    bool replaced;
  } cases[] = {
      {"4 bits",
       WriteBmp("four.bmp", 128, 64, 4),
       {"Ошибка !: Неверный формат файла рисунка логотипа !"},
       false},
      {"cut short",
       [&] {
         // A file holding only the two bitmap signature bytes, too short to be read as a bitmap.
         fs::path file = temp_ / "short.bmp";
         WriteFileBytes(file, "BM");
         return file;
       }(),
       {"Ошибка !: Ошибка чтения файла логотипа " +
            QString::fromStdString((temp_ / "short.bmp").string()),
        "Ошибка !: Неверный формат файла рисунка логотипа !"},
       false},
      {"128 x 64, 1 bit", WriteBmp("logo.bmp", 128, 64, 1), {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.shown.clear();
    boxes_.files = {QString::fromStdString(c.file.string())};
    Click("btnLoadLogo2");
    // questions.back() is used because each case adds another dialog question to the same record.
    EXPECT_EQ(boxes_.questions.back().caption, "Выбор формата этикетки");
    EXPECT_EQ(boxes_.questions.back().filter, "Графический файл (*.bmp)");
    EXPECT_EQ(Captions(), c.messages);
    // Only the 128 x 64, 1-bit file replaces the picture; both refused files leave it null.
    EXPECT_EQ(image.pixmap().isNull(), !c.replaced);
  }
  // Loading an image marks the page as edited, and the save below clears that mark.
  EXPECT_TRUE(window_->Logos().Edited());
  Click("sbtnSaveLogo");
  EXPECT_EQ(Captions(), QStringList({"Информация: Логотипы сохранены успешно."}));
  // The saved logo file has a fixed size of 1086 bytes for this image.
  EXPECT_EQ(ReadFileBytes(Library().LogoFile(2)).size(), 1086u);
  EXPECT_FALSE(window_->Logos().Edited());
}

TEST_F(MediaPagesTest, CancelOnTheLogosPageRereadsImagesAndKeepsTypedNames) {
  SetText("edtLogo0Name", QStringLiteral("Новый"));
  boxes_.files = {QString::fromStdString(WriteBmp("logo.bmp", 128, 64, 1).string())};
  Click("btnLoadLogo3");
  ASSERT_FALSE(Find<QLabel>("imgLogo3").pixmap().isNull());
  // Cancel rereads every logo image from the library, so the unsaved image in slot 3 is gone while
  // slot 0 still shows an image.
  Click("sbtnCancelLogo");
  EXPECT_TRUE(Find<QLabel>("imgLogo3").pixmap().isNull());
  EXPECT_FALSE(Find<QLabel>("imgLogo0").pixmap().isNull()) << "the built-in logo";
  // The typed name survives Cancel, and the device list still shows the stored name because
  // nothing was saved.
  EXPECT_EQ(Find<QLineEdit>("edtLogo0Name").text(), QStringLiteral("Новый"));
  EXPECT_EQ(DeviceColumn(0, 4), QStringLiteral("Знак"));
}

TEST_F(MediaPagesTest, PicturesAreChosenSavedAndCancelledSlotBySlot) {
  boxes_.files = {QString::fromStdString(WriteBmp("pict.bmp", 64, 128, 4).string())};
  // A click on the slot's image chooses its file, as its "..." does.
  QTest::mouseClick(&Find<QLabel>("ImgPicture6"), Qt::LeftButton);
  // The click opened exactly one file dialog, and that dialog's answer filled the image.
  EXPECT_EQ(boxes_.questions.size(), 1u);
  EXPECT_FALSE(Find<QLabel>("ImgPicture6").pixmap().isNull());
  SetText("edPict3Name", QStringLiteral("Другое"));
  // Cancel puts the names back to their stored values and drops the unsaved image.
  Click("bCancelPictures");
  EXPECT_EQ(Find<QLineEdit>("edPict3Name").text(), QStringLiteral("Рыба"));
  EXPECT_EQ(Find<QLineEdit>("edPict0Name").text(),
            FromCp1251(devices_->Settings().pictureNames[0]));
  EXPECT_TRUE(Find<QLabel>("ImgPicture6").pixmap().isNull());

  // A bitmap is chosen again because the cancel dropped the first one.
  boxes_.files = {QString::fromStdString(WriteBmp("pict.bmp", 64, 128, 4).string())};
  Click("bSelectPicture7");
  Find<QCheckBox>("cbImg10").setChecked(true);
  Find<QCheckBox>("cbInvert").setChecked(true);
  Click("bSavePictures");
  EXPECT_EQ(Captions(), QStringList({"Информация: Картинки сохранены успешно."}));
  // The picture chosen through bSelectPicture7 is saved as library picture 6, while picture 0,
  // which was never chosen, gets no file.
  EXPECT_TRUE(LoadPictureImage(Library(), 6));
  EXPECT_FALSE(fs::exists(Library().PictureFile(0)));
  // The two check boxes are stored in the settings file as Img10 and invert_pictures.
  EXPECT_NE(IniBytes().find("Img10=1"), std::string::npos);
  EXPECT_NE(IniBytes().find("invert_pictures=1"), std::string::npos);
}

TEST_F(MediaPagesTest, LogosGoToEveryDeviceAfterAPopupLoadForOne) {
  auto& list = window_->Devices().List();
  list.setCurrentItem(list.topLevelItem(1));
  ChooseFromPopup(QStringLiteral("Загрузить картинки"));
  WaitStarted(1);
  EXPECT_EQ(link_.started[0], (std::pair{15, std::string("127.0.0.12")}));
  Finish();
  Click("sbtnLoadLogo");
  WaitStarted(2);
  // Logos started from the page's button go out with an empty address, unlike the popup's single
  // device.
  EXPECT_EQ(link_.started[1], (std::pair{4, std::string()}));
  EXPECT_FALSE(Find<QPushButton>("sbtnLoadLogo").isEnabled());
  Finish();
  // The pictures' own button waits for the end of their load.
  Click("bLoadPictures");
  WaitStarted(3);
  EXPECT_EQ(link_.started[2], (std::pair{15, std::string()}));
  EXPECT_FALSE(Find<QPushButton>("bLoadPictures").isEnabled());
  // Only the button of the running load is disabled; the previous Finish already enabled the logo
  // button again.
  EXPECT_TRUE(Find<QPushButton>("sbtnLoadLogo").isEnabled());
  Finish();
  EXPECT_TRUE(Find<QPushButton>("bLoadPictures").isEnabled());
}

TEST_F(MediaPagesTest, ANameWindows1251CannotHoldIsRefusedOnItsField) {
  window_->Pages().setCurrentWidget(&window_->Logos());
  // The check mark has no code in Windows-1251, so this name cannot be stored.
  SetText("edtLogo4Name", QStringLiteral("Логотип ✓"));
  Click("sbtnLoadLogo");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  // The message names the logo by a count that starts at one, so field edtLogo4Name shows up as
  // logo 5.
  EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("Название логотипа 5")));
  QTest::qWait(Operations::kStartDelayMs + 100);
  // Even after the start delay nothing has started, because the refusal happens before the
  // operation is queued.
  EXPECT_TRUE(link_.started.empty());
}

TEST_F(MediaPagesTest, LeavingAPageWithAChosenFileAsksFirst) {
  const fs::path meat = temp_ / "Meat";
  fs::create_directories(meat);
  WriteFileBytes(meat / "f34m.dat", "meat format");
  WriteFileBytes(meat / "f38m.dat", "meat texts");
  window_->Pages().setCurrentWidget(&window_->Labels());
  boxes_.files = {QString::fromStdString((meat / "f34m.dat").string())};
  Click("sbtnFindPattern1");
  // The queued kNo answers the confirmation raised when the page is left, so the change is dropped
  // instead of saved.
  boxes_.answers = {MessageAnswer::kNo};
  window_->Pages().setCurrentWidget(&window_->Devices());
  EXPECT_EQ(Captions(),
            QStringList({"Подтверждение: Сохранить изменения на странице «Этикетки»?"}));
  // Answering No still lets the switch happen; the chosen path is cleared and slot 1 keeps its
  // files.
  EXPECT_EQ(window_->Pages().currentWidget(), &window_->Devices());
  EXPECT_EQ(FileField(1), "");
  EXPECT_EQ(FileNames(Slot(1)), (std::vector<std::string>{"f34.dat", "f38.dat"}));
}

TEST_F(MediaPagesTest, TheWheelAnywhereOnThePicturesPageScrollsItsArea) {
  // The window is shown at this size so the pictures area is taller than its view, giving the
  // scroll bar a range.
  window_->resize(1000, 600);
  window_->show();
  window_->Pages().setCurrentWidget(&window_->Pictures());
  QApplication::processEvents();
  QScrollBar& bar = *window_->Pictures().Area().verticalScrollBar();
  ASSERT_GT(bar.maximum(), 0);
  // A wheel turned over the page's buttons or boxes reaches the page, as the
  // toolkit passes it up from a widget that does not scroll.
  PicturesPage& page = window_->Pictures();
  // The wheel event goes to the page itself, at the save button's position mapped into page
  // coordinates.
  const QPointF at = Find<QPushButton>("bSavePictures").mapTo(&page, QPointF(5, 5));
  // An angle delta of -120 is one notch down, which moves the bar forward.
  QWheelEvent down(at, page.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&page, &down);
  EXPECT_GT(bar.value(), 0);
  const int scrolled = bar.value();
  QWheelEvent up(at, page.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&page, &up);
  // One notch up moves the bar back below where the notch down had left it.
  EXPECT_LT(bar.value(), scrolled);
}

}  // namespace
}  // namespace configurator::ui
