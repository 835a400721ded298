// The main window through its widgets, on a temporary program folder, with a
// fake link whose outcomes the tests post.
#include "configurator/ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "common/Version.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/Cp1251Text.h"
#include "configurator/data/SearchList.h"
#include "configurator/data/ServiceIntake.h"
#include "configurator/data/tests/FakeOperationLink.h"
#include "configurator/ui/DevProp.h"
#include "configurator/ui/DevicesPage.h"
#include "configurator/ui/MonitorWindow.h"
#include "configurator/ui/OperationProgress.h"
#include "configurator/ui/OperatorsPage.h"
#include "configurator/ui/PrefixPage.h"
#include "configurator/ui/ScalesPage.h"
#include "configurator/ui/ScrollShopPage.h"
#include "configurator/ui/tests/CaptionChecks.h"
#include "configurator/ui/tests/WindowFixture.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"

namespace configurator::ui {
namespace {

using testing::AnswerNextModal;
using testing::Child;
using testing::ChooseModel;
using testing::ClickOk;
using testing::WindowFixture;
using FakeLink = configurator::testing::FakeOperationLink;

// Folders that exist, prefix mode 127.0.0 and three devices out of order: a
// string order would put 127.0.0.10 before 127.0.0.9.
const std::string kIniHead =
    "[Main]\r\nUSEPREFIX=1\r\nIPPrefix=127.0.0\r\nServerIP=127.0.0.1\r\nMask=*.*\r\n"
    "ExportFileDir=/tmp/export\r\nLogFileDir=/tmp/logs\r\n"
    "ServerIPMrkr=10.1.2.3\r\nBeltSpeed=4\r\n";
const std::string kDevices =
    "[Device127.0.0.10]\r\nIP=127.0.0.10\r\nName=\xC2\xE5\xF1\xFB 10\r\nUseByType=1\r\n"
    "[Device127.0.0.9]\r\nIP=127.0.0.9\r\nName=\xC2\xE5\xF1\xFB 9\r\n"
    "[Device127.0.0.20]\r\nIP=127.0.0.20\r\nName=Pack\r\nDeviceType=4\r\n";

// Each test starts with a window opened on kIniHead plus kDevices and wired to link_. Open, Click,
// SetText, Find, Lines, IniBytes, window_, devices_ and boxes_ come from WindowFixture. Tests that
// need another file reset or reopen the window themselves.
class MainWindowTest : public ::testing::Test, public WindowFixture {
 protected:
  // Opens the window on the shared file, then records the settings' intake as already taken by the
  // service. Without that record the first "ScalesSend" would ask about moving the export folder,
  // and tests that expect no question on a first send would fail.
  void SetUp() override {
    Open(kIniHead + kDevices, link_);
    // The service has the file's folders already.
    devices_->RecordSentIntake(IntakeOf(devices_->Settings()));
  }

  // The devices page's tree. Rows are top-level items, one per registered device.
  QTreeWidget& List() { return window_->Devices().List(); }
  QStringList Column(int column) {
    QStringList texts;
    for (int i = 0; i < List().topLevelItemCount(); ++i)
      texts << List().topLevelItem(i)->text(column);
    return texts;
  }
  // Starts "Синхронизировать время" and lets the start delay pass.
  void StartSyncTime() {
    // Clicks the button by its object name.
    Click("SyncTime");
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  }
  // Delivers an upload outcome as the link would, with address 0 when ip is empty. A non-empty ip
  // must parse, because IpToNumber's result is dereferenced. processEvents lets the window handle
  // the signal before the caller asserts. In these tests code 11 ends the operation.
  void Post(int code, const std::string& ip) {
    emit link_.UploadResult(static_cast<UploadCode>(code),
                            ip.empty() ? 0 : NumberToInAddr(*IpToNumber(ip)));
    QCoreApplication::processEvents();
  }

 public:
  // The ways the technician opens the device dialog on the selected row; public
  // so that tables can point at them.
  void PressAdd() { Click("Add"); }
  // Member-function pointers to these four openers fill the case tables, so one loop covers every
  // way of reaching the device dialog.
  void PressProperties() { Click("Properties"); }
  // Emits the tree's signal directly for the current item and column 0, so no mouse event or
  // visible window is needed.
  void DoubleClickRow() { emit List().itemDoubleClicked(List().currentItem(), 0); }
  // Chooses the popup's copy command, which opens the dialog pre-filled from the selected device.
  void CopyFromPopup() { ChooseFromPopup(QStringLiteral("Копировать весы")); }

 protected:
  // One entry per shown message box, in order, as "caption: text". An expected list such as
  // {"Внимание !: Поиск завершен !"} compares the whole sequence, so an extra box fails the check.
  QStringList Captions() {
    QStringList captions;
    for (const Message& message : boxes_.shown) captions << message.caption + ": " + message.text;
    return captions;
  }

  // Records each started operation as a pair of command number and target address, plus counts of
  // sends, cancels and served scales. Tests drive outcomes through its signals. It outlives any
  // window the tests reopen, so tables clear its records per case.
  FakeLink link_;
};

// Only what is built is offered: no empty page, no command that would end in
// an error at once.
TEST_F(MainWindowTest, BuiltPagesStandInOrderWithTheDevicesPageActiveAndBuiltUploadsOffered) {
  // The window's title is compared as a whole string.
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Конфигурационный модуль Zevra-SM"));
  // Eleven captions are expected in tab order.
  QTabWidget& pages = window_->Pages();
  // "Упаковщики" is built but never shown.
  const QStringList captions{
      "Упаковщики", "Устройства", "Этикетки",  "Логотипы",  "Бегущая строка и магазин",
      "Весы",       "Префикс IP", "Раскладки", "Операторы", "Картинки",
      "Режимы"};
  // A missing or extra page fails here before the per-tab checks index past the list.
  ASSERT_EQ(pages.count(), captions.size());
  // Tab 0 must exist but stay hidden; every other tab must be visible.
  for (int i = 0; i < pages.count(); ++i) {
    EXPECT_EQ(pages.tabText(i), captions.at(i));
    EXPECT_EQ(pages.isTabVisible(i), i != 0) << i;
  }
  // The devices page, not the first tab, is current after opening.
  EXPECT_EQ(pages.currentWidget(), &window_->Devices());
  // The commands menu shows while the file has no NoServer key; the next test covers the hidden
  // case.
  EXPECT_TRUE(window_->CommandsMenu().menuAction()->isVisible());

  // isHidden checks the button's own flag, so these pass even though the window is never shown.
  EXPECT_FALSE(Find<QPushButton>("SyncTime").isHidden());
  EXPECT_FALSE(Find<QPushButton>("Search").isHidden());
  EXPECT_FALSE(Find<QPushButton>("ScrollShopLoad").isHidden());
  EXPECT_FALSE(Find<QPushButton>("sbUploadOper").isHidden());
  // The popup acts on the selected device, so one row is made current first.
  List().setCurrentItem(List().topLevelItem(0));
  QStringList popupCommands;
  // A zero timer fires only once an event loop runs. The popup opened by the signal runs one, so
  // the lambda can read its actions and close it, and the emit below returns with popupCommands
  // filled.
  QTimer::singleShot(0, [&popupCommands] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    for (QAction* action : popup->actions()) popupCommands << action->text();
    popup->close();
  });
  // The point only places the popup; the commands depend on the selected row.
  emit window_->Devices().PopupRequested(QPoint(10, 10));
  // The action texts include the "&" mnemonic marker, so they are compared exactly as the menu
  // holds them.
  EXPECT_EQ(popupCommands,
            QStringList({"&Очистить товары", "Загрузить этикетку", "Загрузить картинки",
                         "Загрузить название магазина", "Удалить картинки-логотипы",
                         "Синхронизировать время", "Копировать весы"}));
}

// NoServer=1 follows kIniHead's last key, so it lands in [Main]. The window is reset first so only
// the reopened one exists.
TEST_F(MainWindowTest, NoServerHidesTheScalesPageAndTheCommands) {
  window_.reset();
  Open(kIniHead + "NoServer=1\r\n", link_);
  // The scales page is found by widget, not by index, because hidden tabs keep their indexes.
  EXPECT_FALSE(window_->Pages().isTabVisible(window_->Pages().indexOf(&window_->Scales())));
  EXPECT_FALSE(window_->CommandsMenu().menuAction()->isVisible());
}

// The splitter is asked to give the list 900 of 1000 pixels. The maximum height of 250 must win
// over that request.
TEST_F(MainWindowTest, TheMessageListIsNeverHigherThan250Pixels) {
  window_->resize(900, 1000);
  window_->Splitter().setSizes({100, 900});
  EXPECT_LE(window_->Messages().height(), 250);
  EXPECT_EQ(window_->Messages().maximumHeight(), 250);
}

// If any page's minimum size exceeded 1180x820, showing the window would enlarge it and the size
// check would fail.
TEST_F(MainWindowTest, PagesShowEveryCaptionAndColumnWholeAtTheWindowsSize) {
  window_->resize(1180, 820);
  window_->show();
  EXPECT_EQ(window_->size(), QSize(1180, 820)) << "no page needs more room than that";
  for (QWidget* page : std::initializer_list<QWidget*>{&window_->Devices(), &window_->ScrollShop(),
                                                       &window_->Scales(), &window_->Prefix(),
                                                       &window_->Operators()}) {
    // The page's class name labels any failure from this iteration.
    SCOPED_TRACE(page->metaObject()->className());
    window_->Pages().setCurrentWidget(page);
    // Lets the newly current page lay out before its captions are measured.
    QApplication::processEvents();
    EXPECT_EQ(testing::UnreadableCaptions(*page), std::vector<std::string>());
  }
  // Each device column must be at least as wide as its header's hint and every cell's hint, so no
  // text in the three rows is cut off.
  for (int column = 0; column < List().columnCount(); ++column) {
    EXPECT_GE(List().columnWidth(column), List().header()->sectionSizeHint(column)) << column;
    for (int row = 0; row < List().topLevelItemCount(); ++row) {
      const QModelIndex cell = List().model()->index(row, column);
      EXPECT_GE(List().columnWidth(column), List().sizeHintForIndex(cell).width())
          << cell.data().toString().toStdString();
    }
  }
}

TEST_F(MainWindowTest, DevicesAreListedByAddressNumberWithTheirColumns) {
  EXPECT_EQ(Column(0), QStringList({"127.0.0.9", "127.0.0.10", "127.0.0.20"}));
  EXPECT_EQ(Column(1), QStringList({"Весы 9", "Весы 10", "Pack"}));
  // Days, hours, and nothing for a packer.
  EXPECT_EQ(Column(5), QStringList({"В днях", "В часах", ""}));
  EXPECT_EQ(List().currentItem(), List().topLevelItem(0));
  EXPECT_EQ(List().headerItem()->text(0), QStringLiteral("IP - адрес"));
}

TEST_F(MainWindowTest, RemoveAsksAndOnYesDropsTheDeviceAndItsSection) {
  List().setCurrentItem(List().topLevelItem(1));
  // boxes_.answers queues the replies the fixture's message boxes give, one per question.
  boxes_.answers = {MessageAnswer::kNo};
  Click("Remove");
  // The question comes first; on No nothing is removed.
  ASSERT_EQ(boxes_.shown.size(), 1U);
  const Message& question = boxes_.shown.front();
  EXPECT_EQ(question.caption, QStringLiteral("Подтверждение"));
  EXPECT_EQ(question.text, QStringLiteral("Удалить выделенное устройство?"));
  EXPECT_EQ(question.icon, MessageIcon::kQuestion);
  EXPECT_EQ(question.defaultAnswer, MessageAnswer::kNo);
  EXPECT_EQ(List().topLevelItemCount(), 3);

  // The same click with Yes removes the row and the device's section.
  boxes_.answers = {MessageAnswer::kYes};
  Click("Remove");
  EXPECT_EQ(Column(0), QStringList({"127.0.0.9", "127.0.0.20"}));
  // The selection moves to the first remaining row.
  EXPECT_EQ(List().currentItem(), List().topLevelItem(0));
  // The section is gone from the file itself, not only from the list.
  EXPECT_EQ(IniBytes().find("[Device127.0.0.10]"), std::string::npos);
  EXPECT_EQ(devices_->Count(), 2);
}

// Cancelling the device dialog, however it was opened, changes nothing.
TEST_F(MainWindowTest, DeviceEditingThatChangesNothingKeepsTheListAndItsSelection) {
  // Byte snapshot of the settings file; any write by the dialog, even an identical rewrite, would
  // show up as a difference.
  const std::string before = IniBytes();
  List().setCurrentItem(List().topLevelItem(1));
  // All four openers run in turn on the same selection (row 1).
  for (void (MainWindowTest::*open)() :
       {&MainWindowTest::PressAdd, &MainWindowTest::PressProperties,
        &MainWindowTest::DoubleClickRow, &MainWindowTest::CopyFromPopup}) {
    bool opened = false;
    // The handler only notes that the dialog appeared; it never presses OK, so each opening ends
    // without acceptance.
    AnswerNextModal<TfrmDevProp>([&opened](TfrmDevProp&) { opened = true; });
    (this->*open)();
    EXPECT_TRUE(opened);
  }
  EXPECT_EQ(Column(0), QStringList({"127.0.0.9", "127.0.0.10", "127.0.0.20"}));
  // Row 1 stays selected after four opened and unaccepted dialogs.
  EXPECT_EQ(List().currentItem(), List().topLevelItem(1));
  EXPECT_EQ(IniBytes(), before);
  EXPECT_TRUE(boxes_.shown.empty());
}

// Cases cover each opener. Properties and double click edit the selected device, so its old
// section must vanish. Add and copy create a new device and keep the old ones.
TEST_F(MainWindowTest, TheDeviceDialogAddsAndChangesDevicesInTheRegistryAndTheSortedList) {
  struct Case {
    const char* name;
    int row;  // selected before
    void (MainWindowTest::*open)();
    const char* lastOctet;
    const char* deviceName;  // nullptr: left as it is
    QStringList addresses;   // the list after
    const char* selected;    // its address
    const char* selectedName;
    const char* gone;  // the section no longer written, or nullptr
  };
  const Case cases[] = {
      {"Добавить",
       0,
       &MainWindowTest::PressAdd,
       "15",
       "Весы 15",
       {"127.0.0.9", "127.0.0.10", "127.0.0.15", "127.0.0.20"},
       "127.0.0.15",
       "Весы 15",
       nullptr},
      {"Свойства, a new address sorts first",
       1,
       &MainWindowTest::PressProperties,
       "5",
       nullptr,
       {"127.0.0.5", "127.0.0.9", "127.0.0.20"},
       "127.0.0.5",
       "Весы 10",
       "127.0.0.10"},
      {"double click, a new address and name",
       0,
       &MainWindowTest::DoubleClickRow,
       "30",
       "Весы 30",
       {"127.0.0.10", "127.0.0.20", "127.0.0.30"},
       "127.0.0.30",
       "Весы 30",
       "127.0.0.9"},
      {"Копировать весы keeps the original",
       0,
       &MainWindowTest::CopyFromPopup,
       "11",
       "Весы 11",
       {"127.0.0.9", "127.0.0.10", "127.0.0.11", "127.0.0.20"},
       "127.0.0.11",
       "Весы 11",
       nullptr},
  };
  // Each case reopens the window on the unchanged text, so earlier cases' additions and renames do
  // not carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old window is destroyed before Open, so finds match only the new one.
    window_.reset();
    Open(kIniHead + kDevices, link_);
    List().setCurrentItem(List().topLevelItem(c.row));
    AnswerNextModal<TfrmDevProp>([&c](TfrmDevProp& d) {
      // Only the last octet is typed, yet the results read 127.0.0.x, so the dialog must present
      // the prefix octets already filled.
      Child<QLineEdit>(d, "EIP4").setText(QString::fromLatin1(c.lastOctet));
      if (c.deviceName != nullptr) {
        Child<QLineEdit>(d, "EName").setText(QString::fromUtf8(c.deviceName));
      }
      // The dialog is accepted here, unlike in the cancel test.
      ClickOk(d);
    });
    (this->*c.open)();
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Column(0), c.addresses);
    ASSERT_NE(List().currentItem(), nullptr);
    EXPECT_EQ(List().currentItem()->text(0), QString::fromLatin1(c.selected));
    EXPECT_EQ(List().currentItem()->text(1), QString::fromUtf8(c.selectedName));
    // The registry's count matches the list length, so no device was added or dropped outside the
    // list.
    EXPECT_EQ(devices_->Count(), c.addresses.size());
    platform::IniFile ini(folder_ / kSettingsFileName);
    // The name is read back from the file and compared with testsupport::W of the expected name,
    // the form the file holds it in.
    EXPECT_EQ(ini.ReadString(std::string("Device") + c.selected, "Name", ""),
              testsupport::W(c.selectedName));
    // Set only in cases where the dialog changed a device's address.
    if (c.gone != nullptr) {
      EXPECT_EQ(IniBytes().find(std::string("[Device") + c.gone + "]"), std::string::npos);
    }
  }
}

// Another device's address is refused in every mode: the dialog stays open
// with the message, and once cancelled nothing has changed.
TEST_F(MainWindowTest, TheDeviceDialogRefusesAnotherDevicesAddress) {
  struct Case {
    const char* name;
    void (MainWindowTest::*open)();
    const char* lastOctet;
    const char* deviceName;
  };
  const Case cases[] = {
      {"Добавить", &MainWindowTest::PressAdd, "9", "Весы 15"},
      {"Свойства", &MainWindowTest::PressProperties, "20", nullptr},
      {"Копировать весы", &MainWindowTest::CopyFromPopup, "20", "Весы 11"},
  };
  // The file must be byte-identical after all three refusals.
  const std::string before = IniBytes();
  // Row 1 is selected once for all cases, so Properties and copy start from 127.0.0.10.
  List().setCurrentItem(List().topLevelItem(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so exactly one refusal message can be counted.
    boxes_.shown.clear();
    bool stayedOpen = false;
    AnswerNextModal<TfrmDevProp>([&c, &stayedOpen](TfrmDevProp& d) {
      Child<QLineEdit>(d, "EIP4").setText(QString::fromLatin1(c.lastOctet));
      if (c.deviceName != nullptr) {
        Child<QLineEdit>(d, "EName").setText(QString::fromUtf8(c.deviceName));
      }
      ClickOk(d);
      // Read right after OK is pressed: a dialog still visible means acceptance was refused. The
      // handler then returns without accepting.
      stayedOpen = d.isVisible();
    });
    (this->*c.open)();
    EXPECT_TRUE(stayedOpen);
    // The refusal message is the only box shown.
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_EQ(boxes_.shown.front().text,
              QStringLiteral("Устройство с тем же IP или именем уже существует."));
    EXPECT_EQ(Column(0), QStringList({"127.0.0.9", "127.0.0.10", "127.0.0.20"}));
    EXPECT_EQ(IniBytes(), before);
  }
}

// The presets of a new device follow the "Весы" page's choice, saved or not.
TEST_F(MainWindowTest, ANewDeviceTakesThePresetsOfTheImportFormatChosenOnTheScalesPage) {
  // The format is chosen on the scales page but never saved, and the new dialog must still follow
  // it.
  struct Case {
    int chosenFormat;
    const char* rows;  // after "SM 100/5100" is chosen over 9 rows
  };
  // With format 3 chosen, picking the model replaces the typed 9 with 15. With format 0 it leaves
  // 9.
  for (const Case& c : {Case{3, "15"}, Case{0, "9"}}) {
    SCOPED_TRACE(c.chosenFormat);
    Find<QComboBox>("ImportFileFormat").setCurrentIndex(c.chosenFormat);
    QString rows;
    AnswerNextModal<TfrmDevProp>([&rows](TfrmDevProp& d) {
      // 9 is typed before the model is chosen, so a preset must overwrite it to make a difference.
      Child<QLineEdit>(d, "edIngrCount").setText(QStringLiteral("9"));
      ChooseModel(d, "SM 100/5100");
      // Read while the dialog is still open, after the model choice has applied its presets.
      rows = Child<QLineEdit>(d, "edIngrCount").text();
    });
    PressAdd();
    EXPECT_EQ(rows, QString::fromLatin1(c.rows));
  }
}

// The layouts of Layout/layout.dat are the device dialog's choices; a file that
// cannot be read whole is reported, and the layouts that could be read stay.
TEST_F(MainWindowTest, TheLayoutFileGivesTheDialogItsChoicesOrItsReadError) {
  // Four cases: no file, a file read whole, a file with one bad entry, and text that is not XML.
  // Expected choices and messages are set for each.
  struct Case {
    const char* file;
    QStringList choices;
    QStringList shown;
  };
  // The good file comes from the source tree's test data.
  const std::string good = testsupport::ReadFileBytes(
      testsupport::SourceFile("configurator/data/tests/data/layout.dat"));
  std::string unreadable = good;
  // Inserts an x right after the first "<id>" tag. The expected choices then lack the first layout
  // only, while the two after it still load.
  unreadable.replace(unreadable.find("<id>"), 4, "<id>x");
  const QStringList fixtureNames = {QStringLiteral("Фрукты и овощи"),
                                    QStringLiteral("Молоко & <сыр>"), QStringLiteral("Ёлка №1")};
  const QString readError = QStringLiteral("Ошибка: Ошибка при чтении файла раск ладок.");
  for (const Case& c :
       {Case{nullptr, {}, {}}, Case{"good", fixtureNames, {}},
        Case{"unreadable", fixtureNames.mid(1), {readError}}, Case{"not xml", {}, {readError}}}) {
    // Names the case; the no-file case has a null file.
    SCOPED_TRACE(c.file == nullptr ? "none" : c.file);
    // The loop never deletes layout.dat, so the no-file case is placed first, before any case
    // writes the file.
    Open(kIniHead + kDevices, link_);
    boxes_.shown.clear();
    if (c.file != nullptr) {
      const std::string_view name = c.file;
      // "<root" is an unclosed tag, so the whole file fails to read.
      const std::string bytes = name == "good" ? good : name == "unreadable" ? unreadable : "<root";
      std::filesystem::create_directories(folder_ / "Layout");
      testsupport::WriteFileBytes(folder_ / "Layout" / "layout.dat", bytes);
    }
    // Open ran before the file was written, so the layouts are reloaded explicitly.
    window_->LoadLayouts();
    // A read error is reported at load time, not when the dialog opens.
    EXPECT_EQ(Captions(), c.shown);
    QStringList choices;
    AnswerNextModal<TfrmDevProp>([&choices](TfrmDevProp& d) {
      auto& list = Child<QComboBox>(d, "cmbLayouts");
      for (int i = 0; i < list.count(); ++i) choices << list.itemText(i);
    });
    PressAdd();
    // Containment rather than equality: the combo box may hold entries beyond the file's layouts.
    // With no expected layouts, the box must be empty.
    for (const QString& name : c.choices) EXPECT_TRUE(choices.contains(name)) << name.toStdString();
    if (c.choices.isEmpty()) {
      EXPECT_TRUE(choices.isEmpty()) << choices.join(QLatin1Char(',')).toStdString();
    }
  }
}

// Command 13 with an empty target starts for all devices.
TEST_F(MainWindowTest, AnOperationStartsOnceWithItsProgressAndEndsWithTheSuccessMessage) {
  StartSyncTime();
  EXPECT_EQ(link_.started.front(), (std::pair<int, std::string>{13, ""}));
  // Progress opens and the starting button stays disabled until the operation ends.
  EXPECT_TRUE(window_->Progress().isVisible());
  EXPECT_FALSE(Find<QPushButton>("SyncTime").isEnabled());
  // A second start while the first runs does nothing.
  link_.busy = true;
  Click("SyncTime");
  // Waits long enough for a delayed start to be recorded, so a started size of 1 proves none
  // happened.
  QTest::qWait(700);
  EXPECT_EQ(link_.started.size(), 1U);

  Post(0, "127.0.0.9");
  link_.busy = false;
  // The end outcome closes progress, re-enables the button, and, with no failed outcome, shows the
  // information box.
  Post(11, "");
  EXPECT_EQ(Lines(), QStringList({"Весы: Весы 9 (IP: 127.0.0.9) : Передача данных произведена !"}));
  EXPECT_FALSE(window_->Progress().isVisible());
  EXPECT_TRUE(Find<QPushButton>("SyncTime").isEnabled());
  EXPECT_EQ(Captions(), QStringList({"Внимание !: Операция обмена данными успешно завершена !"}));
  EXPECT_EQ(boxes_.shown.back().icon, MessageIcon::kInformation);
}

// What the outcomes say is the data layer's; the window shows it: lines with
// the last one selected, the progress closed by a read report, the warning.
TEST_F(MainWindowTest, OutcomesBecomeLinesAndAFailedOperationEndsWithTheWarning) {
  // Command 13 starts for all devices.
  StartSyncTime();
  Post(9, "10.9.9.9");
  // The read-report outcome adds its own line and already closes the progress, before any end
  // outcome.
  Post(12, "127.0.0.9");
  EXPECT_EQ(Lines(), QStringList({"Весы: нет в списке (IP: 10.9.9.9) : Нет связи с устройством !",
                                  "Отчет весов считан !"}));
  // The newest line is made current.
  EXPECT_EQ(window_->Messages().currentRow(), 1);
  EXPECT_FALSE(window_->Progress().isVisible());
  // The end outcome after a failed one gives a warning instead of the success box.
  Post(11, "");
  EXPECT_EQ(Captions(), QStringList({"Внимание !: Обмен данными завершен не полностью !\rПроверьте "
                                     "список событий !"}));
  EXPECT_EQ(boxes_.shown.back().icon, MessageIcon::kWarning);

  // Every packer outcome from 0 to 10, then a busy answer to a parameter send. The count below
  // includes the two lines already shown.
  for (int code = 0; code <= 10; ++code) emit link_.PackerResult(static_cast<PackerOutcome>(code));
  emit link_.ParametersResult(linkformat::LinkOutcome::kBusy, {});
  QCoreApplication::processEvents();
  // The last line is the busy server's, and it becomes the current row.
  EXPECT_EQ(window_->Messages().count(), 13);
  EXPECT_TRUE(Lines().back().startsWith(QStringLiteral("Сервер занят ! ")));
  EXPECT_EQ(window_->Messages().currentRow(), 12);
}

// An upload over three scales: the progress names the one served with its
// count; a cancel, by the button or Escape, lets that scale finish, starts
// no other and ends with the warning.
TEST_F(MainWindowTest, TheProgressNamesEachScaleWithItsCountAndACancelStopsAfterIt) {
  // Queues three addresses for the fake link to serve one by one.
  for (const char* ip : {"127.0.0.9", "127.0.0.10", "127.0.0.20"})
    link_.devices.push_back(NumberToInAddr(*IpToNumber(ip)));
  OperationProgress& progress = window_->Progress();
  auto& device = Child<QLabel>(progress, "ProgressDevice");
  auto& count = Child<QProgressBar>(progress, "ProgressCount");
  auto& cancel = Child<QPushButton>(progress, "ProgressCancel");
  // Progress opens window-modal with its waiting text.
  StartSyncTime();
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.windowModality(), Qt::WindowModal);
  EXPECT_EQ(Child<QLabel>(progress, "ProgressWaiting").text(),
            QStringLiteral("Подождите, производится  передача данных ..."));
  // Serves the first queued scale; processEvents then lets the window show what was emitted.
  ASSERT_TRUE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_EQ(device.text(), QStringLiteral("Весы: Весы 9 (IP: 127.0.0.9)"));
  // Count text is "served of total": 1 of the three queued.
  EXPECT_EQ(count.text(), QStringLiteral("1 из 3"));
  // Cancel reaches the link once and disables the button so it cannot be sent twice.
  cancel.click();
  EXPECT_EQ(link_.cancels, 1);
  EXPECT_FALSE(cancel.isEnabled());
  // Open until the scale being served is done.
  EXPECT_TRUE(progress.isVisible());
  // After a cancel the link serves no further scale, so only one was served.
  EXPECT_FALSE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_FALSE(progress.isVisible());
  EXPECT_EQ(link_.served, 1U);
  // The finished scale's line and the incomplete-exchange warning both appear.
  EXPECT_EQ(Lines(), QStringList({"Весы: Весы 9 (IP: 127.0.0.9) : Передача данных произведена !"}));
  EXPECT_EQ(Captions(), QStringList({"Внимание !: Обмен данными завершен не полностью !\rПроверьте "
                                     "список событий !"}));

  // The next upload names no scale until it serves one, and Escape cancels as the button does.
  link_.started.clear();
  link_.cancels = 0;
  link_.served = 0;
  link_.devices.clear();
  for (const char* ip : {"127.0.0.10", "10.9.9.9", "127.0.0.20"})
    link_.devices.push_back(NumberToInAddr(*IpToNumber(ip)));
  StartSyncTime();
  EXPECT_TRUE(device.text().isEmpty());
  EXPECT_TRUE(cancel.isEnabled());
  ASSERT_TRUE(link_.ServeNext(UploadCode::kNoAnswer));
  ASSERT_TRUE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_EQ(device.text(), QStringLiteral("Весы: нет в списке (IP: 10.9.9.9)"));
  EXPECT_EQ(count.text(), QStringLiteral("2 из 3"));
  // Escape on the progress window cancels like the button: one cancel, progress still open until
  // the scale in service ends.
  QTest::keyClick(&progress, Qt::Key_Escape);
  EXPECT_EQ(link_.cancels, 1);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_FALSE(link_.ServeNext());
  QCoreApplication::processEvents();
  EXPECT_FALSE(progress.isVisible());
  // Two scales were served before the cancel took effect.
  EXPECT_EQ(link_.served, 2U);
}

// The reopened file adds ServerPort=3100 to kIniHead's ServerIP=127.0.0.1.
TEST_F(MainWindowTest, TheStatusBarShowsTheStoredServiceAddressAndTheVersionThatAnswered) {
  window_.reset();
  Open(kIniHead + "ServerPort=3100\r\n", link_);
  auto& address = Find<QLabel>("ServiceAddress");
  auto& version = Find<QLabel>("ServiceVersion");
  EXPECT_EQ(address.text(), QStringLiteral("Сервер загрузки: 127.0.0.1, порт 3100"));
  EXPECT_TRUE(version.text().isEmpty());
  // Typed is not stored.
  SetText("ServerIP3", "7");
  EXPECT_EQ(address.text(), QStringLiteral("Сервер загрузки: 127.0.0.1, порт 3100"));
  Click("ScalesSave");
  EXPECT_EQ(address.text(), QStringLiteral("Сервер загрузки: 127.0.0.7, порт 3100"));

  // A completed send carries the version that answered.
  emit link_.ParametersResult(linkformat::LinkOutcome::kDone, QStringLiteral("2.3.4"));
  QCoreApplication::processEvents();
  EXPECT_EQ(version.text(), QStringLiteral("Версия сервера загрузки: 2.3.4"));
  // A send that got no answer leaves the version that answered last.
  emit link_.ParametersResult(linkformat::LinkOutcome::kNoConnection, {});
  QCoreApplication::processEvents();
  EXPECT_EQ(version.text(), QStringLiteral("Версия сервера загрузки: 2.3.4"));
}

// Leaving a settings page with unsaved edits for another page asks first:
// Да saves as the page's button does, Нет shows the stored values, Отмена and
// a refused save stay on the page.
TEST_F(MainWindowTest, LeavingAPageWithUnsavedEditsAsksFirst) {
  // Each case edits one field on the scales page or the prefix page, answers the leave question,
  // and checks whether the page was left, what the field shows, and what the file holds.
  struct Case {
    const char* what;
    const char* field;
    QString text;
    MessageAnswer answer;
    bool left;
    QString textAfter;
    std::string stored;
    QStringList shownAfterQuestion;
  };
  // The scales page's question, compared as "caption: text".
  const QString scalesQuestion = "Подтверждение: Сохранить изменения на странице «Весы»?";
  // A refused Yes uses mask "*", which the scales checks reject, so the window stays on the page
  // and the file keeps "*.*".
  const Case cases[] = {
      {"Отмена", "Mask", "*.txt", MessageAnswer::kCancel, false, "*.txt", "*.*", {}},
      {"Нет", "Mask", "*.txt", MessageAnswer::kNo, true, "*.*", "*.*", {}},
      {"Да",
       "Mask",
       "*.txt",
       MessageAnswer::kYes,
       true,
       "*.txt",
       "*.txt",
       {"Информация: Общие параметры успешно сохранены."}},
      {"Да, refused",
       "Mask",
       "*",
       MessageAnswer::kYes,
       false,
       "*",
       "*.*",
       {"Ошибка !: Ошибка маски файла экспорта !"}},
      {"Да on the prefix page", "AutoIPTo", "100", MessageAnswer::kYes, true, "100", "100", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reopens on the shared file, so earlier saves do not carry over.
    Open(kIniHead + kDevices, link_);
    boxes_.shown.clear();
    // AutoIPTo is the prefix page's field; every other case edits the scales page.
    const bool scales = std::string_view(c.field) != "AutoIPTo";
    QWidget* page = scales ? static_cast<QWidget*>(&window_->Scales()) : &window_->Prefix();
    // Visiting and leaving the untouched page first proves a clean page asks nothing.
    window_->Pages().setCurrentWidget(page);
    // Untouched, the page is left without a word.
    window_->Pages().setCurrentWidget(&window_->Devices());
    window_->Pages().setCurrentWidget(page);
    EXPECT_TRUE(boxes_.shown.empty());

    // One edited field makes the page count as unsaved.
    SetText(c.field, c.text);
    boxes_.answers = {c.answer};
    // Leaving triggers the question, answered from the queue.
    window_->Pages().setCurrentWidget(&window_->Devices());
    ASSERT_FALSE(boxes_.shown.empty());
    const Message& question = boxes_.shown.front();
    EXPECT_EQ(question.caption + ": " + question.text,
              scales
                  ? scalesQuestion
                  : QStringLiteral("Подтверждение: Сохранить изменения на странице «Префикс IP»?"));
    EXPECT_EQ(question.buttons, MessageButtons::kYesNoCancel);
    EXPECT_EQ(question.icon, MessageIcon::kQuestion);
    // Skips the question itself to compare what followed it.
    EXPECT_EQ(Captions().mid(1), c.shownAfterQuestion);
    EXPECT_EQ(window_->Pages().currentWidget(), c.left ? &window_->Devices() : page);
    // No shows the stored text again, so "*.txt" reads back as "*.*".
    EXPECT_EQ(Find<QLineEdit>(c.field).text(), c.textAfter);
    platform::IniFile ini(folder_ / kSettingsFileName);
    EXPECT_EQ(ini.ReadString("Main", scales ? "Mask" : "AutoIPTo", ""), c.stored);
    // Saved or shown again, the page is left without a word next time.
    if (c.left) {
      boxes_.shown.clear();
      window_->Pages().setCurrentWidget(page);
      window_->Pages().setCurrentWidget(&window_->Devices());
      EXPECT_TRUE(boxes_.shown.empty());
    }
  }
}

// "Выход" asks about every page with unsaved edits, in page order, and closes
// only when each was saved or shown again.
TEST_F(MainWindowTest, ExitAsksAboutEveryPageWithUnsavedEdits) {
  // storedTo empty means AutoIPTo was never written, since the shared file has no such key.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, QString>> edits;
    std::vector<MessageAnswer> answers;
    bool closed;
    int questions;
    std::string storedMask;
    std::string storedTo;  // empty: the key was never written
  };
  // Yes on the scales page writes AutoIPTo=255 along with the mask. With both pages edited, that
  // one Yes saves the prefix page too, so only one question is asked. No then Yes saves only the
  // prefix page, leaving the mask at "*.*".
  const Case cases[] = {
      {"nothing edited", {}, {}, true, 0, "*.*", ""},
      {"Отмена", {{"Mask", "*.txt"}}, {MessageAnswer::kCancel}, false, 1, "*.*", ""},
      {"Нет", {{"Mask", "*.txt"}}, {MessageAnswer::kNo}, true, 1, "*.*", ""},
      {"Да", {{"Mask", "*.txt"}}, {MessageAnswer::kYes}, true, 1, "*.txt", "255"},
      {"Да, refused", {{"Mask", "*"}}, {MessageAnswer::kYes}, false, 1, "*.*", ""},
      {"both pages, Нет then Отмена",
       {{"Mask", "*.txt"}, {"AutoIPTo", "100"}},
       {MessageAnswer::kNo, MessageAnswer::kCancel},
       false,
       2,
       "*.*",
       ""},
      // The scales page's save stores the prefix page's values too.
      {"both pages, Да",
       {{"Mask", "*.txt"}, {"AutoIPTo", "100"}},
       {MessageAnswer::kYes},
       true,
       1,
       "*.txt",
       "100"},
      {"both pages, Нет then Да",
       {{"Mask", "*.txt"}, {"AutoIPTo", "100"}},
       {MessageAnswer::kNo, MessageAnswer::kYes},
       true,
       2,
       "*.*",
       "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kIniHead + kDevices, link_);
    boxes_.shown.clear();
    // The window is shown so that closing it can be seen through isVisible.
    window_->show();
    for (const auto& [field, text] : c.edits) SetText(field, text);
    boxes_.answers = c.answers;
    QAction* exit = nullptr;
    // Exit is a direct menu-bar action, found by its exact text.
    for (QAction* action : window_->menuBar()->actions()) {
      if (action->text() == QStringLiteral("Выход")) exit = action;
    }
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    // Closed exactly when the window is no longer visible.
    EXPECT_EQ(window_->isVisible(), !c.closed);
    int questions = 0;
    // Only three-button questions are counted; information and error boxes from saves are not.
    for (const Message& message : boxes_.shown) {
      if (message.buttons == MessageButtons::kYesNoCancel) ++questions;
    }
    EXPECT_EQ(questions, c.questions);
    platform::IniFile ini(folder_ / kSettingsFileName);
    EXPECT_EQ(ini.ReadString("Main", "Mask", ""), c.storedMask);
    EXPECT_EQ(ini.ReadString("Main", "AutoIPTo", ""), c.storedTo);
  }
}

// Each line of the search list is an address and a reported type separated by ";". A line with no
// separator, or with an address already registered, adds nothing.
TEST_F(MainWindowTest, TheSearchsDevicesAreAddedUnlessTakenOrWithoutASeparator) {
  struct Case {
    const char* line;
    bool added;
    int deviceType;
  };
  const Case cases[] = {
      {"127.0.0.30;1", true, 1},
      {"127.0.0.31;9", true, 9},
      {"127.0.0.32;0", true, 0},
      // Any other kind: the first model.
      {"127.0.0.33;7", true, 0},
      {"127.0.0.34", false, 0},
      {"127.0.0.9;1", false, 0},
  };
  std::string list;
  // Every line ends with CRLF.
  for (const Case& c : cases) list += std::string(c.line) + "\r\n";
  // The list is written only after the search has started and before its end is posted, so the end
  // outcome finds it.
  Click("Search");
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  testsupport::WriteFileBytes(folder_ / kSearchListName, list);
  Post(11, "");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string ip = std::string(c.line).substr(0, std::string(c.line).find(';'));
    const TDevice* device = devices_->FindByIpNumber(*IpToNumber(ip));
    if (!c.added) {
      // Not added: absent, or the device that held the address, unchanged.
      EXPECT_TRUE(device == nullptr || device->Name() != testsupport::W("Весы #") + ip.substr(8));
      continue;
    }
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Name(), testsupport::W("Весы #") + ip.substr(8));
    // Types 0, 1 and 9 are kept; 7 becomes 0.
    EXPECT_EQ(device->DeviceType(), c.deviceType);
  }
  EXPECT_EQ(Column(0), QStringList({"127.0.0.9", "127.0.0.10", "127.0.0.20", "127.0.0.30",
                                    "127.0.0.31", "127.0.0.32", "127.0.0.33"}));
  EXPECT_NE(IniBytes().find("[Device127.0.0.33]"), std::string::npos);
  // The list file is deleted once read.
  EXPECT_FALSE(std::filesystem::exists(folder_ / kSearchListName));
  EXPECT_EQ(Captions(), QStringList({"Внимание !: Поиск завершен !"}));
}

TEST_F(MainWindowTest, PopupCommandsTargetTheSelectedDevice) {
  // Started the way the popup's actions start them: nothing is disabled.
  List().setCurrentItem(List().topLevelItem(2));
  // A null starter control means no button is disabled while the operation runs.
  window_->StartOperation(UploadCommand::kSyncTimeDevice, "127.0.0.20", nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  // Command 14 carries the target address.
  EXPECT_EQ(link_.started.front(), (std::pair<int, std::string>{14, "127.0.0.20"}));
  EXPECT_TRUE(Find<QPushButton>("SyncTime").isEnabled());
}

// Returns the first direct action whose text matches exactly, including any "&" marker, or
// nullptr. Submenus are not searched.
QAction* CommandNamed(QWidget& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Triggering twice must reuse the first monitor window rather than open a second.
TEST_F(MainWindowTest, TheMonitorMenuItemOpensOneMonitorWithARowPerDevice) {
  QAction* monitor = CommandNamed(*window_->menuBar(), QStringLiteral("Мониторинг"));
  ASSERT_NE(monitor, nullptr);
  monitor->trigger();
  monitor->trigger();
  const auto monitors = window_->findChildren<MonitorWindow*>();
  ASSERT_EQ(monitors.size(), 1);
  EXPECT_TRUE(monitors.front()->isVisible());
  EXPECT_EQ(monitors.front()->windowTitle(), QStringLiteral("Мониторинг устройств"));
  // One panel per registered device: three here.
  EXPECT_EQ(monitors.front()->Panels().size(), static_cast<size_t>(devices_->Count()));
  monitors.front()->close();
}

// The log folder lies under the test's temporary folder, holding one CSV line.
TEST_F(MainWindowTest, TheResultLogOpensInOneWindowOfItsOwnFromTheLogFolder) {
  const std::filesystem::path logs = temp_ / "logs";
  std::filesystem::create_directories(logs);
  testsupport::WriteFileBytes(logs / "sclogo.csv",
                              "01.12.2026,09:02:14,192.168.0.91,0,plu091.dat,\r\n");
  // This file has only LogFileDir in [Main], followed by the device sections.
  Open("[Main]\r\nLogFileDir=" + logs.string() + "\r\n" + kDevices, link_);
  QAction* log = CommandNamed(window_->CommandsMenu(), QStringLiteral("Журнал событий"));
  ASSERT_NE(log, nullptr);
  log->trigger();
  // A second trigger must not open a second window.
  log->trigger();
  const auto windows = window_->findChildren<ResultLogWindow*>();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows.front()->isVisible());
  // Not modal, so the main window stays usable while the log is open.
  EXPECT_FALSE(windows.front()->isModal());
  EXPECT_TRUE(windows.front()->windowTitle().contains(
      QString::fromStdString((logs / "sclogo.csv").string())));
  // The single CSV line gives one table row.
  EXPECT_EQ(windows.front()->Table().model()->rowCount(), 1);
  // Nothing is handed to the desktop unless asked for in the window.
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(boxes_.shown.empty());
}

// Accepting the dialog updates the registry's settings and writes the key to the file, then
// confirms.
TEST_F(MainWindowTest, LogSettingsAreStoredWithTheCommonSettings) {
  QDialog* dialog = window_->NewLogSettingsDialog();
  dialog->findChild<QCheckBox*>(QStringLiteral("ShowStartStatus"))->setChecked(true);
  dialog->accept();
  EXPECT_TRUE(devices_->Settings().showStartStatus);
  EXPECT_FALSE(devices_->Settings().showSecondStatus);
  EXPECT_NE(IniBytes().find("ShowStartStatus=1"), std::string::npos);
  EXPECT_EQ(Captions(), QStringList({"Информация: Данные сохранены успешно."}));
}

// The "Весы" page: each refusal in the order the checks run, nothing saved.
TEST_F(MainWindowTest, ScalesPageChecksRefuseInOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, QString>> fields;
    QString message;
  };
  const Case cases[] = {
      {"first server octet 0", {{"ServerIP0", "0"}}, "Ошибка: Ошибочный IP-адрес"},
      {"empty server octet", {{"ServerIP3", ""}}, "Ошибка: Ошибочный IP-адрес"},
      {"server octet 256", {{"ServerIP2", "256"}}, "Ошибка: Ошибочный IP-адрес"},
      {"prefix starting 0", {{"IPPrefix0", "0"}}, "Ошибка: Ошибочный IP-адрес"},
      {"empty log folder and bad mask",
       {{"LogFileDir", "  "}, {"Mask", "*"}},
       "Ошибка: Поле \"Директория файлов экспорта\" или поле \"Директория файла журнала событий\" "
       "не заполнено"},
      {"mask without a dot", {{"Mask", "*"}}, "Ошибка !: Ошибка маски файла экспорта !"},
      {"range from 0",
       {{"AutoIPFrom", "0"}},
       "Ошибка: Проверьте данные для автоматического поиска IP-адреса"},
      {"range to below from",
       {{"AutoIPFrom", "20"}, {"AutoIPTo", "10"}},
       "Ошибка: Проверьте данные для автоматического поиска IP-адреса"},
      {"range to 256",
       {{"AutoIPTo", "256"}},
       "Ошибка: Проверьте данные для автоматического поиска IP-адреса"},
      {"FTP timeout 256",
       {{"FtpTimeout", "256"}},
       "Ошибка: Значение \"FTP таймаут\" не может превышать 255"},
      {"empty FTP timeout",
       {{"FtpTimeout", ""}},
       "Ошибка: Значение \"FTP таймаут\" не является целым числом"},
      {"first server octet 00", {{"ServerIP0", "00"}}, "Ошибка: Ошибочный IP-адрес"},
      {"non Windows-1251 mask",
       {{"Mask", "*.中"}},
       "Ошибка: Поле \"Маска файла импорта\" содержит знак, которого нет в кодировке "
       "Windows-1251."},
  };
  const std::string before = IniBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cancel reloads the scales page from the stored settings, so a previous case's edits do not
    // leak.
    window_->findChild<QPushButton*>(QStringLiteral("ScalesCancel"))->click();
    // The prefix page is reloaded separately, since some cases edit its fields.
    window_->Prefix().Load(devices_->Settings());
    // Cleared so each case is compared against its single message.
    boxes_.shown.clear();
    for (const auto& [field, text] : c.fields) SetText(field, text);
    Click("ScalesSave");
    EXPECT_EQ(Captions(), QStringList({c.message}));
    EXPECT_EQ(IniBytes(), before);
  }
  // Two label-format lists at the same item.
  Click("ScalesCancel");
  boxes_.shown.clear();
  // LabelFormat5 is set to LabelFormat0's current item, making two lists share one value.
  Find<QComboBox>("LabelFormat5").setCurrentIndex(Find<QComboBox>("LabelFormat0").currentIndex());
  Click("ScalesSave");
  EXPECT_EQ(Captions(), QStringList({"Ошибка: Значения форматов этикетки не должно повторяться"}));
  EXPECT_EQ(IniBytes(), before);
}

// A refusal is shown on the page that holds its field, the field focused; a
// value a check gave is shown in its field, refused or not.
TEST_F(MainWindowTest, ARefusalShowsThePageOfItsFieldAndFocusesIt) {
  struct Case {
    const char* field;
    QString text;
    const char* save;
    QWidget* page;
  };
  // Shown so focusWidget reports a real focus.
  window_->show();
  // AutoIPFrom is on the prefix page, Mask and FtpTimeout on the scales page. FtpTimeout saved
  // from the prefix page still shows the scales page.
  const Case cases[] = {
      {"AutoIPFrom", "0", "ScalesSave", &window_->Prefix()},
      {"Mask", "*", "ScalesSave", &window_->Scales()},
      {"FtpTimeout", "300", "PrefixSave", &window_->Scales()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Click("ScalesCancel");
    window_->Prefix().Load(devices_->Settings());
    window_->Pages().setCurrentWidget(&window_->Devices());
    // An empty button size would be filled in by a check that passes, so it is cleared in every
    // case.
    SetText("SM5500ButtonNumberSize", "");
    SetText(c.field, c.text);
    Click(c.save);
    EXPECT_EQ(window_->Pages().currentWidget(), c.page);
    // The refused field itself has focus.
    EXPECT_EQ(window_->focusWidget(), &Find<QLineEdit>(c.field));
  }
  // The mask is checked before an empty button number size becomes 12, the range after.
  for (const auto& [field, text, size] :
       {std::tuple{"Mask", "*", ""}, std::tuple{"AutoIPFrom", "0", "12"}}) {
    Click("ScalesCancel");
    window_->Prefix().Load(devices_->Settings());
    SetText("SM5500ButtonNumberSize", "");
    SetText(field, QString::fromUtf8(text));
    Click("ScalesSave");
    EXPECT_EQ(Find<QLineEdit>("SM5500ButtonNumberSize").text(), QString::fromUtf8(size)) << field;
  }
}

// kIniHead has no field for ServerIPMrkr or BeltSpeed, so their values must survive the scales
// page's save.
TEST_F(MainWindowTest, ScalesPageSavesItsKeysAndKeepsTheMarkersKeys) {
  SetText("ServerIP3", "7");
  SetText("SM5500ButtonNumberSize", "");
  // Surrounding blanks are trimmed before storing.
  SetText("Mask", " *.txt ");
  Find<QComboBox>("ImportFileFormat").setCurrentIndex(2);
  Find<QComboBox>("LabelFormat0").setCurrentIndex(0);
  Click("ScalesSave");
  EXPECT_EQ(Captions(), QStringList({"Информация: Общие параметры успешно сохранены."}));
  platform::IniFile ini(folder_ / kSettingsFileName);
  EXPECT_EQ(ini.ReadString("Main", "ServerIP", ""), "127.0.0.7");
  EXPECT_EQ(ini.ReadString("Main", "Mask", ""), "*.txt");
  // An empty button size is stored as 12.
  EXPECT_EQ(ini.ReadString("Main", "SM5500ButtonNumberSize", ""), "12");
  EXPECT_EQ(ini.ReadString("Main", "ImportFileFormat", ""), "2");
  // Item 0 of LabelFormat0 is stored as TicketFormat=1.
  EXPECT_EQ(ini.ReadString("Main", "TicketFormat", ""), "1");
  EXPECT_EQ(ini.ReadString("Main", "ServerIPMrkr", ""), "10.1.2.3");
  EXPECT_EQ(ini.ReadString("Main", "BeltSpeed", ""), "4");
  // The range 1..255 passes unchanged on this page.
  EXPECT_EQ(ini.ReadString("Main", "AutoIPTo", ""), "255");
}

// The prefix page clamps rather than refuses where it can. Prefix 300 becomes 255.0.0, and
// AutoIPTo 255 becomes 254. A range starting at 0, or ending below its start, is refused. Cases
// run in order on the same page without reloading.
TEST_F(MainWindowTest, PrefixPageClampsItsFieldsAndChecksTheRange) {
  struct Case {
    QString prefix0, from, to;
    QString message;  // empty: saved
    std::string storedPrefix, storedTo;
  };
  const Case cases[] = {
      {"10", "1", "255", "", "10.0.0", "254"},
      {"300", "5", "5", "", "255.0.0", "5"},
      {"10", "0", "100", "Ошибка: Проверьте данные для автоматического поиска IP-адреса", "", ""},
      {"10", "9", "8", "Ошибка: Проверьте данные для автоматического поиска IP-адреса", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix0.toStdString() + " " + c.from.toStdString() + ".." + c.to.toStdString());
    boxes_.shown.clear();
    // Taken per case, since successful cases change the file.
    const std::string before = IniBytes();
    SetText("IPPrefix0", c.prefix0);
    SetText("AutoIPFrom", c.from);
    SetText("AutoIPTo", c.to);
    Click("PrefixSave");
    // A refused case shows its one message and leaves the file as it was.
    if (!c.message.isEmpty()) {
      EXPECT_EQ(Captions(), QStringList({c.message}));
      EXPECT_EQ(IniBytes(), before);
      continue;
    }
    // A successful prefix save shows no box.
    EXPECT_TRUE(boxes_.shown.empty());
    platform::IniFile ini(folder_ / kSettingsFileName);
    EXPECT_EQ(ini.ReadString("Main", "IPPrefix", ""), c.storedPrefix);
    EXPECT_EQ(ini.ReadString("Main", "AutoIPTo", ""), c.storedTo);
  }
  // FtpTimeout is checked on the prefix page's save too.
  SetText("FtpTimeout", "300");
  boxes_.shown.clear();
  Click("PrefixSave");
  EXPECT_EQ(Captions(), QStringList({"Ошибка: Значение \"FTP таймаут\" не может превышать 255"}));
}

// The file starts with prefix mode off, mask "*.txt" and format 0, so presets and the restore are
// both visible.
TEST_F(MainWindowTest, Csv4600PresetsThenCancelRestoreThePageAndThePrefixMode) {
  window_.reset();
  std::string ini = kIniHead;
  // "USEPREFIX=1" is 11 characters, and "Mask=*.*" 8.
  ini.replace(ini.find("USEPREFIX=1"), 11, "USEPREFIX=0");
  ini.replace(ini.find("Mask=*.*"), 8, "Mask=*.txt\r\nImportFileFormat=0");
  Open(ini, link_);
  auto& format = Find<QComboBox>("ImportFileFormat");
  format.setCurrentIndex(3);
  // setCurrentIndex does not emit activated; that signal is emitted by hand to run what a user's
  // pick runs.
  emit format.activated(3);
  // The presets turn prefix mode on, which enables the search button.
  EXPECT_TRUE(Find<QCheckBox>("USEPREFIX").isChecked());
  EXPECT_TRUE(Find<QPushButton>("Search").isEnabled());
  EXPECT_EQ(Find<QLineEdit>("Mask").text(), QStringLiteral("*.*"));
  for (const char* box :
       {"IngrAutoFormat", "SM5500SortAlpha", "SM5500ShowButtonNumber", "MonitorPictures",
        "LoadPrice2", "ImageNumberEnable", "SyncTimeWhenLoading"}) {
    EXPECT_TRUE(Find<QCheckBox>(box).isChecked()) << box;
  }
  EXPECT_EQ(Find<QComboBox>("TextToOem").currentIndex(), 1);

  // Cancel restores the stored values, prefix mode included.
  Click("ScalesCancel");
  EXPECT_FALSE(Find<QCheckBox>("USEPREFIX").isChecked());
  EXPECT_FALSE(Find<QPushButton>("Search").isEnabled());
  EXPECT_EQ(Find<QComboBox>("ImportFileFormat").currentIndex(), 0);
  EXPECT_EQ(Find<QLineEdit>("Mask").text(), QStringLiteral("*.txt"));
  EXPECT_FALSE(Find<QCheckBox>("LoadPrice2").isChecked());
  EXPECT_EQ(Find<QComboBox>("TextToOem").currentIndex(), 0);
}

// A line added earlier must survive a send refused by the checks.
TEST_F(MainWindowTest, SendingWithAFailingCheckSendsNothingAndAddsNoLine) {
  window_->Messages().addItem(QStringLiteral("earlier"));
  SetText("Mask", "*");
  Click("ScalesSend");
  EXPECT_EQ(link_.sent, 0);
  EXPECT_EQ(Lines(), QStringList({"earlier"}));

  // With a good mask, the menu command sends once and clears the message lines.
  SetText("Mask", "*.*");
  QAction* send =
      CommandNamed(window_->CommandsMenu(), QStringLiteral("Передать параметры на весовой сервер"));
  ASSERT_NE(send, nullptr);
  send->trigger();
  EXPECT_EQ(link_.sent, 1);
  EXPECT_TRUE(Lines().isEmpty());
}

// A first start sends the packaged service the folders and format it has.
TEST_F(MainWindowTest, AFirstStartSendsThePackagedServicesIntakeUnasked) {
  struct Case {
    const char* name;
    std::optional<std::string> serviceFile;
    ServiceIntake sent;
  };
  const std::string home = serviceHome_.string();
  const Case cases[] = {
      {"no service file",
       std::nullopt,
       {home + "/SCALEUPLOAD/ExportDir", home + "/SCALEUPLOAD", 1}},
      {"the service's file",
       "[COMMON]\r\nExportDir=/srv/zevra/in\r\nLogoDir=/srv/zevra/log\r\nImportType=2\r\n",
       {"/srv/zevra/in", "/srv/zevra/log", 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.reset();
    // Both folders are removed so neither case sees the other's files.
    std::filesystem::remove_all(folder_);
    std::filesystem::remove_all(serviceHome_);
    if (c.serviceFile) {
      std::filesystem::create_directories(serviceHome_);
      // kServiceSettingsFileName is where the window reads the service's values.
      testsupport::WriteFileBytes(serviceHome_ / kServiceSettingsFileName, *c.serviceFile);
    }
    // nullopt opens with no settings file written.
    Open(std::nullopt, link_);
    boxes_.shown.clear();
    // link_ persists across cases, so the count is checked relative to this case's start.
    const int sentBefore = link_.sent;
    Click("ScalesSend");
    EXPECT_TRUE(Captions().isEmpty()) << Captions().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(link_.sent, sentBefore + 1);
    // Compares export folder, logo folder and import type against the expected intake.
    EXPECT_EQ(IntakeOf(link_.lastSent.settings), c.sent);
  }
}

TEST_F(MainWindowTest, ASendThatMovesTheExportFolderAsksFirstAndNoSendsNothing) {
  // The first send asks nothing, because SetUp recorded the file's intake as the service's.
  Click("ScalesSend");
  EXPECT_TRUE(boxes_.shown.empty());
  ASSERT_EQ(link_.sent, 1);

  SetText("ExportFileDir", "/srv/new");
  // A changed export folder asks first: a Yes/No question with No as the default.
  Click("ScalesSend");
  ASSERT_EQ(boxes_.shown.size(), 1U);
  const Message& question = boxes_.shown.front();
  EXPECT_EQ(question.caption, QStringLiteral("Подтверждение"));
  EXPECT_EQ(question.text, QStringLiteral("Папка экспорта весового сервера изменится:\nбыло: "
                                          "/tmp/export\nстанет: /srv/new\n\nПередать параметры?"));
  EXPECT_EQ(question.buttons, MessageButtons::kYesNo);
  EXPECT_EQ(question.defaultAnswer, MessageAnswer::kNo);
  // No: neither sent nor saved.
  EXPECT_EQ(link_.sent, 1);
  EXPECT_EQ(devices_->Settings().exportFileDir, "/tmp/export");

  // Yes sends the new folder and saves it to the settings.
  boxes_.answers = {MessageAnswer::kYes};
  Click("ScalesSend");
  EXPECT_EQ(link_.sent, 2);
  EXPECT_EQ(link_.lastSent.settings.exportFileDir, "/srv/new");
  EXPECT_EQ(devices_->Settings().exportFileDir, "/srv/new");
  // Once the service took it, the same folder goes unasked.
  emit link_.ParametersResult(linkformat::LinkOutcome::kDone, {});
  QCoreApplication::processEvents();
  boxes_.shown.clear();
  Click("ScalesSend");
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(link_.sent, 3);
}

TEST_F(MainWindowTest, ARefusedFolderOrSendSaysWhy) {
  // Shown so the refused field's focus can be checked.
  window_->show();
  // A relative path is refused before anything is sent.
  SetText("ExportFileDir", "export");
  Click("ScalesSend");
  EXPECT_EQ(link_.sent, 0);
  EXPECT_EQ(Captions(), QStringList({"Ошибка: Поле \"Директория файлов импорта\": папка "
                                     "\"export\" не подходит весовому серверу: путь должен "
                                     "начинаться от корня (с \"/\")."}));
  EXPECT_EQ(window_->focusWidget(), &Find<QLineEdit>("ExportFileDir"));

  // The service refuses what it checks beyond the path; a refused send is
  // not the service's, so the next one asks again.
  SetText("ExportFileDir", "/srv/new");
  boxes_.shown.clear();
  boxes_.answers = {MessageAnswer::kYes};
  Click("ScalesSend");
  ASSERT_EQ(link_.sent, 1);
  // A refusal adds a processing-error line and a line about the refusal's reason.
  emit link_.ParametersResult(linkformat::LinkOutcome::kRefused, {});
  QCoreApplication::processEvents();
  ASSERT_EQ(Lines().size(), 2);
  EXPECT_TRUE(Lines().front().startsWith(QStringLiteral("Ошибка обработки команды на сервере ! ")));
  EXPECT_EQ(Lines().back(), QStringLiteral("Весовой сервер отказал в приёме параметров. Причина "
                                           "записана в журнал сервиса."));
  // The refused send did not record the folder as the service's, so this send asks again: a second
  // question.
  Click("ScalesSend");
  EXPECT_EQ(boxes_.shown.size(), 2U);
}

// Each command through its own control: the command and target the link is
// given, the list cleared or kept, the control that waits for the end.
TEST_F(MainWindowTest, EachUploadCommandStartsForItsTarget) {
  struct Case {
    const char* what;
    std::function<void(MainWindowTest&)> act;
    std::vector<MessageAnswer> answers;
    // Command number and target, the target empty when the command goes to all devices.
    std::optional<std::pair<int, std::string>> started;  // nothing: no start
    QStringList questions;
    const char* starter;  // disabled until the end; nullptr: nothing is
    bool keepsLines;
  };
  const QString clearQuestion = "Подтверждение: Вы уверены, что хотите удалить товары на весах?";
  // Numbers seen: 13 sync all, 14 sync one device, 12 clear goods, 10 shop name, 16 search.
  const Case cases[] = {
      {"Синхронизировать время",
       [](MainWindowTest& t) { t.Click("SyncTime"); },
       {},
       std::pair{13, std::string()},
       {},
       "SyncTime",
       false},
      {"popup Синхронизировать время",
       [](MainWindowTest& t) { t.ChooseFromPopup("Синхронизировать время"); },
       {},
       std::pair{14, std::string("127.0.0.10")},
       {},
       nullptr,
       false},
      {"popup Очистить товары, Да",
       [](MainWindowTest& t) { t.ChooseFromPopup("&Очистить товары"); },
       {MessageAnswer::kYes},
       std::pair{12, std::string("127.0.0.10")},
       {clearQuestion},
       nullptr,
       false},
      {"popup Очистить товары, Нет",
       [](MainWindowTest& t) { t.ChooseFromPopup("&Очистить товары"); },
       {MessageAnswer::kNo},
       std::nullopt,
       {clearQuestion},
       nullptr,
       true},
      {"popup Загрузить название магазина",
       [](MainWindowTest& t) { t.ChooseFromPopup("Загрузить название магазина"); },
       {},
       std::pair{10, std::string("127.0.0.10")},
       {},
       nullptr,
       false},
      {"page's Загрузить в весы",
       [](MainWindowTest& t) { t.Click("ScrollShopLoad"); },
       {},
       std::pair{10, std::string()},
       {},
       "ScrollShopLoad",
       false},
      {"Автопоиск",
       [](MainWindowTest& t) { t.Click("Search"); },
       {},
       std::pair{16, std::string()},
       {},
       "Search",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake link outlives each reopened window, so its starts are cleared per case.
    link_.started.clear();
    Open(kIniHead + kDevices, link_);
    // "earlier" shows whether a start clears the message list; the search keeps it.
    window_->Messages().addItem(QStringLiteral("earlier"));
    List().setCurrentItem(List().topLevelItem(1));
    boxes_.shown.clear();
    boxes_.answers = c.answers;
    c.act(*this);
    QStringList questions;
    for (const Message& message : boxes_.shown) questions << message.caption + ": " + message.text;
    // Questions are compared in full, so a command that should not ask fails on any box.
    EXPECT_EQ(questions, c.questions);
    if (!c.started) {
      // Waits past the start delay so a start, had one been scheduled, would have been recorded.
      QTest::qWait(Operations::kStartDelayMs + 200);
      EXPECT_TRUE(link_.started.empty());
      EXPECT_EQ(Lines(), QStringList({"earlier"}));
      continue;
    }
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
    EXPECT_EQ(link_.started.front(), *c.started);
    EXPECT_EQ(Lines(), c.keepsLines ? QStringList({"earlier"}) : QStringList());
    // Enabled unless this button started the operation.
    for (const char* button : {"SyncTime", "Search", "ScrollShopLoad"}) {
      EXPECT_EQ(Find<QPushButton>(button).isEnabled(),
                c.starter == nullptr || std::string_view(button) != c.starter)
          << button;
    }
    // The end outcome re-enables every starter.
    Post(11, "");
    for (const char* button : {"SyncTime", "Search", "ScrollShopLoad"}) {
      EXPECT_TRUE(Find<QPushButton>(button).isEnabled()) << button;
    }
  }
}

// The search over a list written by hand: a new address is added with the
// model it reported, a registered one is skipped, bad lines are passed over
// without losing the good ones around them.
TEST_F(MainWindowTest, TheSearchAddsItsNewScalesAndPassesOverBadLines) {
  Open(kIniHead + kDevices +
           "[Device127.0.0.5]\r\nIP=127.0.0.5\r\nName=" + testsupport::W("Весы 5") + "\r\n",
       link_);
  Click("Search");
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  testsupport::WriteFileBytes(folder_ / kSearchListName,
                              "127.0.0.5;1\r\n127.0.0.x;1\r\n\r\n127.0.0.7;1\r\n127.0.0.300;9\r\n"
                              "127.0.0.8\r\n127.0.0.11;9;1\r\n127.0.0.12;9");
  Post(11, "");

  const TDevice* seven = devices_->FindByIpNumber(*IpToNumber("127.0.0.7"));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->Name(), testsupport::W("Весы #7"));
  EXPECT_EQ(seven->DeviceType(), 1);
  const TDevice* five = devices_->FindByIpNumber(*IpToNumber("127.0.0.5"));
  ASSERT_NE(five, nullptr);
  // The registered device keeps its name and type despite the list's type 1.
  EXPECT_EQ(five->Name(), testsupport::W("Весы 5"));
  EXPECT_EQ(five->DeviceType(), 0);
  EXPECT_EQ(Column(0), QStringList({"127.0.0.5", "127.0.0.7", "127.0.0.9", "127.0.0.10",
                                    "127.0.0.12", "127.0.0.20"}));
  EXPECT_EQ(Column(1), QStringList({"Весы 5", "Весы #7", "Весы 9", "Весы 10", "Весы #12", "Pack"}));
  // Written to the registry's file, not only listed.
  EXPECT_EQ(
      platform::IniFile(folder_ / kSettingsFileName).ReadString("Device127.0.0.7", "Name", ""),
      testsupport::W("Весы #7"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / kSearchListName));
  // The log reports the lines that named no scale as four.
  EXPECT_NE(testsupport::ReadFileBytes(log_.Path()).find("4 lines that name no scale"),
            std::string::npos);
  EXPECT_EQ(Captions(), QStringList({"Внимание !: Поиск завершен !"}));
}

// Without a list the search still ends with its message; a list that cannot
// be read says why and is kept.
TEST_F(MainWindowTest, TheSearchEndsWithItsMessageWhateverTheList) {
  struct Case {
    const char* what;
    bool folderInPlace;
    QString caption;
    MessageIcon icon;
  };
  const Case cases[] = {
      {"no list", false, "Внимание !: Поиск завершен !", MessageIcon::kInformation},
      {"a folder in its place", true, "Внимание !: ", MessageIcon::kWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_.started.clear();
    Open(kIniHead + kDevices, link_);
    boxes_.shown.clear();
    // A folder at the list's path makes reading the list fail.
    if (c.folderInPlace) std::filesystem::create_directories(folder_ / kSearchListName);
    Click("Search");
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
    Post(11, "");
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_TRUE(Captions().front().startsWith(c.caption)) << Captions().front().toStdString();
    EXPECT_EQ(boxes_.shown.front().icon, c.icon);
    EXPECT_EQ(devices_->Count(), 3);
    EXPECT_EQ(std::filesystem::exists(folder_ / kSearchListName), c.folderInPlace);
    // Removed so the next case starts without it.
    std::filesystem::remove_all(folder_ / kSearchListName);
  }
}

// "Бегущая строка и магазин" as stored, with an empty second row shown as one
// blank; the shop lines greyed while the name comes with the import files.
TEST_F(MainWindowTest, TheScrollAndShopPageShowsTheStoredRowsAndShopLines) {
  Open(kIniHead + testsupport::W("ScrollMessageRow1=Свежий хлеб\r\nScrollMessageRow2=\r\n"
                                 "ScrollMessageRow3=Скидки\r\nScrollMessageType1=0\r\n"
                                 "ScrollMessageType2=4\r\nScrollMessageType3=9\r\n"
                                 "ScrollMessageSpeed1=2\r\nScrollMessageSpeed2=0\r\n"
                                 "NoScrollMessages=0\r\nShopName1=ООО Ромашка\r\n"
                                 "ShopName2=ул. Ленина, 1\r\nShopFontSize1=9\r\n"
                                 "ShopFontSize2=3\r\nShopNameAligment=1\r\nAutoSNLoading=1\r\n"),
       link_);
  const struct {
    const char* field;
    QString text;
  } texts[] = {{"edtRow1", "Свежий хлеб"},    {"edtRow2", " "},
               {"edtRow3", "Скидки"},         {"edtShop1", "ООО Ромашка"},
               {"edtShop2", "ул. Ленина, 1"}, {"edtShop3", ""}};
  for (const auto& [field, text] : texts) EXPECT_EQ(Find<QLineEdit>(field).text(), text) << field;
  const struct {
    const char* list;
    QString shown;
  } lists[] = {
      {"cbRowType1", "прокрутка влево"},
      {"cbRowType2", "мигание"},
      // A kind the scales do not know shows as the page's default.
      {"cbRowType3", "неподвижно"},
      {"cbRowSpeed1", "быстро"},
      {"cbRowSpeed2", "медленно"},
      {"cbFontSize1", "M5, размер 18х44"},
      {"cbFontSize2", "S4, размер 7х16"},
      {"cbShopNameAligment", "по левому краю"},
  };
  for (const auto& [list, shown] : lists) {
    EXPECT_EQ(Find<QComboBox>(list).currentText(), shown) << list;
  }
  EXPECT_FALSE(Find<QCheckBox>("cbNoScrollMessages").isChecked());
  auto& fromImport = Find<QCheckBox>("cbAutoSNLoad");
  EXPECT_TRUE(fromImport.isChecked());
  // With AutoSNLoading=1, all eight shop lines and their font sizes are disabled.
  for (int line = 1; line <= 8; ++line) {
    EXPECT_FALSE(Find<QLineEdit>(QStringLiteral("edtShop%1").arg(line).toLatin1()).isEnabled());
    EXPECT_FALSE(Find<QComboBox>(QStringLiteral("cbFontSize%1").arg(line).toLatin1()).isEnabled());
  }
  // Unchecking the box enables them.
  fromImport.setChecked(false);
  EXPECT_TRUE(Find<QLineEdit>("edtShop8").isEnabled());
  EXPECT_TRUE(Find<QComboBox>("cbFontSize8").isEnabled());
  // Rows and shop lines each accept at most 98 characters.
  EXPECT_EQ(Find<QLineEdit>("edtRow1").maxLength(), 98);
  EXPECT_EQ(Find<QLineEdit>("edtShop2").maxLength(), 98);
}

// "Сохранить" writes the page's keys and nothing else, "Отмена" shows the
// stored values again; a save the file refuses, or a text it cannot hold, is
// said and leaves the page edited.
TEST_F(MainWindowTest, TheScrollAndShopPageSavesRevertsAndSaysWhenItCouldNotSave) {
  // The edit changes one field of another page, Mask, to show that this page's save leaves it
  // alone.
  const auto edit = [this] {
    SetText("edtRow1", "Акция");
    SetText("edtRow2", "");
    Find<QComboBox>("cbRowType3").setCurrentIndex(3);
    Find<QComboBox>("cbRowSpeed3").setCurrentIndex(2);
    Find<QCheckBox>("cbNoScrollMessages").setChecked(false);
    SetText("edtShop4", "  Магазин у дома ");
    Find<QComboBox>("cbFontSize4").setCurrentIndex(7);
    Find<QComboBox>("cbShopNameAligment").setCurrentIndex(1);
    Find<QCheckBox>("cbAutoSNLoad").setChecked(true);
    SetText("Mask", "*.txt");  // another page's: not saved here
  };
  window_->show();
  window_->Pages().setCurrentWidget(&window_->ScrollShop());
  edit();
  EXPECT_TRUE(window_->ScrollShop().Edited());
  // Saving clears the page's edited state.
  Click("ScrollShopSave");
  EXPECT_EQ(Captions(), QStringList({"Информация: Бегущие строки и данные о магазине успешно "
                                     "сохранены."}));
  EXPECT_FALSE(window_->ScrollShop().Edited());
  // An emptied row shows as one blank after saving.
  EXPECT_EQ(Find<QLineEdit>("edtRow2").text(), QStringLiteral(" "));
  platform::IniFile ini(folder_ / kSettingsFileName);
  const std::pair<const char*, std::string> stored[] = {
      {"ScrollMessageRow1", testsupport::W("Акция")},
      {"ScrollMessageType3", "3"},
      {"ScrollMessageSpeed3", "2"},
      {"NoScrollMessages", "0"},
      {"ShopName4", testsupport::W("Магазин у дома")},
      {"ShopFontSize4", "7"},
      {"ShopNameAligment", "1"},
      {"AutoSNLoading", "1"},
      {"Mask", "*.*"},
  };
  // Mask still holds the stored "*.*": the scales page's edit was not written.
  for (const auto& [key, value] : stored) EXPECT_EQ(ini.ReadString("Main", key, ""), value) << key;
  // An empty row is written as one blank, which reads back as nothing.
  EXPECT_NE(IniBytes().find("ScrollMessageRow2= \r\n"), std::string::npos);
  // The scales page keeps its edit.
  EXPECT_EQ(Find<QLineEdit>("Mask").text(), QStringLiteral("*.txt"));

  SetText("edtShop4", "Другой");
  Find<QComboBox>("cbRowType1").setCurrentIndex(2);
  // Cancel shows the stored values again and clears the edited state.
  Click("ScrollShopCancel");
  EXPECT_EQ(Find<QLineEdit>("edtShop4").text(), QStringLiteral("Магазин у дома"));
  EXPECT_EQ(Find<QComboBox>("cbRowType1").currentText(), QStringLiteral("прокрутка влево"));
  EXPECT_FALSE(window_->ScrollShop().Edited());

  // A text outside Windows-1251: refused on its field, nothing written.
  boxes_.shown.clear();
  // Unchecked so the shop lines are enabled and the refused field can take focus.
  Find<QCheckBox>("cbAutoSNLoad").setChecked(false);
  SetText("edtShop3", QStringLiteral("Кафе ☕"));
  Click("ScrollShopSave");
  EXPECT_EQ(Captions(), QStringList({"Ошибка: Поле \"Название магазина 3\" содержит знак, которого "
                                     "нет в кодировке Windows-1251."}));
  EXPECT_EQ(window_->focusWidget(), &Find<QLineEdit>("edtShop3"));
  // ShopName3 reads empty, the value the earlier save wrote, not the refused text; a missing key
  // would read "-".
  EXPECT_EQ(platform::IniFile(folder_ / kSettingsFileName).ReadString("Main", "ShopName3", "-"),
            "");

  // The file cannot be written: the error, and the page still edited.
  boxes_.shown.clear();
  SetText("edtShop3", "Кафе");
  // A folder where the writers' lock file belongs: every write fails.
  const auto lockFile = platform::LockFileOf(folder_ / kSettingsFileName);
  std::filesystem::remove(lockFile);
  std::filesystem::create_directory(lockFile);
  Click("ScrollShopSave");
  EXPECT_EQ(Captions(),
            QStringList({"Ошибка: Не удалось сохранить бегущие строки и данные о магазине."}));
  EXPECT_EQ(boxes_.shown.front().icon, MessageIcon::kError);
  // A failed write leaves the page marked edited.
  EXPECT_TRUE(window_->ScrollShop().Edited());
  // Its load saves first: it loads nothing the file could not keep.
  boxes_.shown.clear();
  // The page's load saves first. The failed save stops it: no start, and the same error.
  Click("ScrollShopLoad");
  QTest::qWait(Operations::kStartDelayMs + 200);
  EXPECT_TRUE(link_.started.empty());
  EXPECT_EQ(Captions(),
            QStringList({"Ошибка: Не удалось сохранить бегущие строки и данные о магазине."}));
}

// Leaving the page with unsaved edits asks like the other pages do.
TEST_F(MainWindowTest, LeavingTheScrollAndShopPageWithEditsAsksFirst) {
  window_->Pages().setCurrentWidget(&window_->ScrollShop());
  SetText("edtRow3", "Новинка");
  boxes_.answers = {MessageAnswer::kYes};
  window_->Pages().setCurrentWidget(&window_->Devices());
  EXPECT_EQ(Captions(), QStringList({"Подтверждение: Сохранить изменения на странице «Бегущая "
                                     "строка и магазин»?",
                                     "Информация: Бегущие строки и данные о магазине успешно "
                                     "сохранены."}));
  EXPECT_EQ(window_->Pages().currentWidget(), &window_->Devices());
  EXPECT_EQ(
      platform::IniFile(folder_ / kSettingsFileName).ReadString("Main", "ScrollMessageRow3", ""),
      testsupport::W("Новинка"));
}

// The common saves neither take the page's unsaved texts nor show them away,
// nor are they refused for a text of this page.
TEST_F(MainWindowTest, TheCommonSavesLeaveTheScrollAndShopPageAlone) {
  window_->show();
  SetText("edtRow1", QStringLiteral("Кофе ☕"));
  SetText("edtShop2", "Открыто");
  SetText("Mask", "*.txt");
  Click("ScalesSave");
  SetText("AutoIPTo", "100");
  Click("PrefixSave");
  // One box: the scales save's confirmation, since a successful prefix save shows none.
  EXPECT_EQ(Captions(), QStringList({"Информация: Общие параметры успешно сохранены."}));
  platform::IniFile ini(folder_ / kSettingsFileName);
  EXPECT_EQ(ini.ReadString("Main", "Mask", ""), "*.txt");
  EXPECT_EQ(ini.ReadString("Main", "AutoIPTo", ""), "100");
  // The "-" default shows that ShopName2 was never written.
  EXPECT_EQ(ini.ReadString("Main", "ShopName2", "-"), "-");
  EXPECT_EQ(Find<QLineEdit>("edtRow1").text(), QStringLiteral("Кофе ☕"));
  EXPECT_EQ(Find<QLineEdit>("edtShop2").text(), QStringLiteral("Открыто"));
  // The page keeps its unsaved texts and stays marked edited.
  EXPECT_TRUE(window_->ScrollShop().Edited());
}

}  // namespace
}  // namespace configurator::ui
