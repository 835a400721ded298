#include "configurator/ui/LayoutsPage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "configurator/data/tests/FakeOperationLink.h"
#include "configurator/ui/DevProp.h"
#include "configurator/ui/LayoutEditor.h"
#include "configurator/ui/tests/WindowFixture.h"

namespace configurator::ui {
namespace {

using testing::AnswerNextModal;
using testing::Child;
using testing::ClickOk;
using testsupport::W;

// Every record ends with these 64 zero characters, so the expected file text can be built without
// spelling them out.
const std::string kNoText(64, '0');

// One key as the file keeps it.
std::string Record(int key, const char* codeAndKind) {
  // Holds eight digits and the terminator, so keys up to 99999999 print in full, e.g. key 1 gives
  // "00000001".
  char number[9];
  std::snprintf(number, sizeof number, "%08d", key);
  // The record is the eight-digit key, the fixed "002c", the caller's code and kind in hex, "00"
  // and the zeros; Record(1, "0000007b00") holds code 0x7b = 123 with kind 00.
  return number + std::string("002c") + codeAndKind + "00" + kNoText;
}

// The 127.0.0.5 scale is given layout 1.
const std::string kIni =
    "[Main]\r\n[Device127.0.0.5]\r\nIP=127.0.0.5\r\nName=\xC2\xE5\xF1\xFB 5\r\nLayoutNumber=1\r\n"
    "[Device127.0.0.6]\r\nIP=127.0.0.6\r\nName=\xC2\xE5\xF1\xFB 6\r\n";

// window_, folder_, devices_ and boxes_ and the Open and Click helpers come from WindowFixture.
class LayoutsPageTest : public ::testing::Test, public testing::WindowFixture {
 protected:
  void SetUp() override {
    // The window talks to link_, so a test can read link_.started and emit its results.
    Open(kIni, link_);
    window_->show();
    ShowPage();
  }

  // A store of layouts with these ids, named after them, written where the
  // program reads it, and read.
  void StoreLayouts(std::initializer_list<int32_t> ids) {
    TDigiLayouts store;
    for (int32_t id : ids) {
      // Every stored layout is of type 0; only the id and the name tell them apart in the list.
      auto layout = std::make_unique<TDigiLayout>(0, false);
      layout->id = id;
      layout->name = "L" + std::to_string(id);
      store.AddLayout(std::move(layout), false);
    }
    std::string error;
    ASSERT_TRUE(store.SaveLayouts(File(), error)) << error;
    // Without this reload the window would keep listing what it read before the file was
    // rewritten.
    window_->LoadLayouts();
  }

  std::filesystem::path File() const { return folder_ / "Layout" / "layout.dat"; }
  LayoutsPage& Page() { return window_->LayoutPage(); }
  void ShowPage() { window_->Pages().setCurrentWidget(&Page()); }
  QTreeWidget& List() { return Page().List(); }
  QStringList Column(int column) {
    QStringList texts;
    for (int i = 0; i < List().topLevelItemCount(); ++i)
      texts << List().topLevelItem(i)->text(column);
    return texts;
  }
  // Gives an empty string when no row is current, or when the current row is not selected.
  QString SelectedId() {
    const QTreeWidgetItem* item = List().currentItem();
    return item != nullptr && item->isSelected() ? item->text(0) : QString();
  }
  // An id that no row shows leaves the current row as it was.
  void Select(const QString& id) {
    for (int i = 0; i < List().topLevelItemCount(); ++i) {
      if (List().topLevelItem(i)->text(0) == id) List().setCurrentItem(List().topLevelItem(i));
    }
  }
  // Opens the editor with button and lets act fill it in before OK.
  void Edit(const char* button, std::function<void(TfrmLayout&)> act) {
    // The answer must be registered before Click, because the modal editor blocks until it closes;
    // act runs inside it, and OK then accepts the editor.
    AnswerNextModal<TfrmLayout>([act = std::move(act)](TfrmLayout& editor) {
      act(editor);
      Child<QPushButton>(editor, "btnOk").click();
    });
    Click(button);
  }
  QStringList Shown() {
    QStringList shown;
    for (const Message& message : boxes_.shown) shown << message.caption + ": " + message.text;
    return shown;
  }

  configurator::testing::FakeOperationLink link_;
};

// Selecting "2", leaving the page and coming back shows that the page reselects its first row and
// focuses the list.
TEST_F(LayoutsPageTest, TheListShowsTheStoredLayoutsSortedByTheTextOfTheirNumber) {
  StoreLayouts({2, 10, 1});
  Select("2");
  window_->Pages().setCurrentWidget(&window_->Devices());
  ShowPage();
  EXPECT_EQ(List().headerItem()->text(0), QStringLiteral("Номер"));
  EXPECT_EQ(List().headerItem()->text(1), QStringLiteral("Название раскладки"));
  EXPECT_LE(List().header()->sectionSize(0), 50);
  // The sort compares the text of the number, so "10" comes before "2".
  EXPECT_EQ(Column(0), QStringList({"1", "10", "2"}));
  EXPECT_EQ(Column(1), QStringList({"L1", "L10", "L2"}));
  EXPECT_EQ(SelectedId(), QStringLiteral("1"));
  EXPECT_EQ(window_->focusWidget(), &List());
}

// "Добавить" stores the editor's layout under the first free number, writes
// the file and selects the new row.
TEST_F(LayoutsPageTest, AddWritesTheNewLayoutToTheFileAndSelectsItsRow) {
  Edit("sbtnAddLayout", [](TfrmLayout& editor) {
    Child<QLineEdit>(editor, "edtName").setText(QStringLiteral("Мясо"));
    Child<QComboBox>(editor, "cmbLayoutType").setCurrentIndex(2);
    QTest::keyClicks(&Child<QLineEdit>(editor, "edtPLUNumber"), QStringLiteral("123"));
    Child<TCellButton>(editor, "Key1").click();
  });
  EXPECT_TRUE(boxes_.shown.empty()) << Shown().join('\n').toStdString();
  EXPECT_EQ(Column(0), QStringList({"1"}));
  EXPECT_EQ(Column(1), QStringList({"Мясо"}));
  EXPECT_EQ(SelectedId(), QStringLiteral("1"));

  // Key 1 holds PLU 123, keys 2 to 30 are empty, and keys 31 and 32 hold functions 0x10 and 0x11
  // with kind 01, the totals of the 32-key type.
  std::string keys = Record(1, "0000007b00");
  for (int key = 2; key <= 30; ++key) keys += Record(key, "0000000000");
  keys += Record(31, "0000001001") + Record(32, "0000001101");
  EXPECT_EQ(testsupport::ReadFileBytes(File()),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <layout>\n"
            "    <id>1</id>\n    <type>2</type>\n    <name>\xCC\xFF\xF1\xEE</name>\n"
            "    <data>" +
                keys + "</data>\n    <bindkey>0</bindkey>\n  </layout>\n</root>\n");

  // With ids 1, 2 and 4 stored, 3 is the first free number, so the new row lands between 2 and 4.
  StoreLayouts({1, 2, 4});
  Edit("sbtnAddLayout", [](TfrmLayout&) {});
  EXPECT_EQ(Column(0), QStringList({"1", "2", "3", "4"}));
  EXPECT_EQ(SelectedId(), QStringLiteral("3"));
  // The default name is written with its angle brackets escaped and its text in Windows-1251, as W
  // gives it.
  EXPECT_NE(
      testsupport::ReadFileBytes(File()).find("<name>&lt;" + W("Новая раскладка") + "&gt;</name>"),
      std::string::npos);
}

TEST_F(LayoutsPageTest, PropertiesChangesTheSelectedLayoutInTheFileAndItsRow) {
  StoreLayouts({1, 2});
  Select("2");
  Edit("sbtnEditLayout", [](TfrmLayout& editor) {
    EXPECT_EQ(Child<QLineEdit>(editor, "edtName").text(), QStringLiteral("L2"));
    Child<QLineEdit>(editor, "edtName").setText(QStringLiteral("Сыр"));
  });
  EXPECT_EQ(Column(1), QStringList({"L1", "Сыр"}));
  EXPECT_EQ(SelectedId(), QStringLiteral("2"));
  TDigiLayouts read;
  std::string error;
  ASSERT_TRUE(read.LoadLayouts(File(), false, error)) << error;
  ASSERT_NE(read.FindLayout(2), nullptr);
  EXPECT_EQ(read.FindLayout(2)->name, W("Сыр"));

  // Edited, cancelled and not saved: the file stays as it is.
  const std::string before = testsupport::ReadFileBytes(File());
  // This answer changes the name but does not click OK; the save question that follows is answered
  // No.
  AnswerNextModal<TfrmLayout>(
      [](TfrmLayout& editor) { Child<QLineEdit>(editor, "edtName").setText(QStringLiteral("x")); });
  boxes_.answers = {MessageAnswer::kNo};
  Click("sbtnEditLayout");
  EXPECT_EQ(testsupport::ReadFileBytes(File()), before);
  EXPECT_EQ(Column(1), QStringList({"L1", "Сыр"}));
}

// A layout that a scale is given cannot go; once the device dialog has taken
// it from the scale, it can.
TEST_F(LayoutsPageTest, ABoundLayoutIsDeletedOnlyAfterItsScaleIsUnbound) {
  StoreLayouts({1, 2});
  Select("1");
  boxes_.answers = {MessageAnswer::kYes};
  // The deletion is confirmed, yet it is refused, because the ini binds layout 1 to 127.0.0.5.
  Click("sbtnDelLayout");
  EXPECT_EQ(Shown(), QStringList({"Подтверждение: Удалить выделенную раскладку?",
                                  "Ошибка: Невозможно удалить раскладку, приявязанную к весам."}));
  EXPECT_EQ(boxes_.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(boxes_.shown[0].defaultAnswer, MessageAnswer::kNo);
  EXPECT_EQ(Column(0), QStringList({"1", "2"}));
  EXPECT_NE(window_->Layouts().FindLayout(1), nullptr);

  window_->Pages().setCurrentWidget(&window_->Devices());
  // The scale is picked by its address in number form, 127000000005 for 127.0.0.5.
  window_->Devices().Fill(*devices_, 127000000005);
  AnswerNextModal<TfrmDevProp>([](TfrmDevProp& dialog) {
    // BitBtn1 and OK leave the scale with no layout; the assertion below checks that its
    // layoutNumber is -1.
    Child<QPushButton>(dialog, "BitBtn1").click();
    ClickOk(dialog);
  });
  Click("Properties");
  ASSERT_EQ(devices_->FindByIpNumber(127000000005)->Fields().layoutNumber, -1);

  ShowPage();
  Select("1");
  boxes_.shown.clear();
  boxes_.answers = {MessageAnswer::kYes};
  Click("sbtnDelLayout");
  EXPECT_EQ(Shown(), QStringList({"Подтверждение: Удалить выделенную раскладку?"}));
  EXPECT_EQ(Column(0), QStringList({"2"}));
  EXPECT_EQ(SelectedId(), QStringLiteral("2"));
  EXPECT_EQ(window_->Layouts().FindLayout(1), nullptr);
  EXPECT_EQ(testsupport::ReadFileBytes(File()).find("<id>1</id>"), std::string::npos);
  EXPECT_NE(testsupport::ReadFileBytes(File()).find("<id>2</id>"), std::string::npos);

  // Answered "No": the last layout stays.
  boxes_.answers = {MessageAnswer::kNo};
  Click("sbtnDelLayout");
  EXPECT_EQ(Column(0), QStringList({"2"}));
}

// When the file cannot be written the technician is told; the layout stays
// listed and goes into the file with the next write that succeeds.
TEST_F(LayoutsPageTest, AFileThatCannotBeWrittenIsReportedAndTheLayoutStaysListed) {
  // A plain file named Layout stands where the folder must be created, so saving the layouts
  // fails.
  testsupport::WriteFileBytes(folder_ / "Layout", "in the way");
  Edit("sbtnAddLayout", [](TfrmLayout& editor) {
    Child<QLineEdit>(editor, "edtName").setText(QStringLiteral("A"));
  });
  EXPECT_EQ(Shown(), QStringList({"Ошибка: Не удалось сохранить раскладки."}));
  EXPECT_EQ(Column(1), QStringList({"A"}));

  // Once the blocking file is gone, the next add writes both the unsaved layout A and the new one.
  std::filesystem::remove(folder_ / "Layout");
  boxes_.shown.clear();
  Edit("sbtnAddLayout", [](TfrmLayout& editor) {
    Child<QLineEdit>(editor, "edtName").setText(QStringLiteral("B"));
  });
  EXPECT_TRUE(boxes_.shown.empty()) << Shown().join('\n').toStdString();
  TDigiLayouts read;
  std::string error;
  ASSERT_TRUE(read.LoadLayouts(File(), false, error)) << error;
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Items(0).name, "A");
  EXPECT_EQ(read.Items(1).name, "B");
}

// "Загрузить в весы" starts the layouts' upload for every device and stays
// disabled until it ends.
TEST_F(LayoutsPageTest, LoadStartsTheLayoutsUploadForEveryDevice) {
  // The line is there to show that starting the upload empties the message list.
  window_->Messages().addItem(QStringLiteral("old line"));
  QPushButton& load = Page().LoadButton();
  load.click();
  // The upload may start after the click has returned, so the check polls for up to 3000 ms.
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  EXPECT_EQ(link_.started[0],
            std::make_pair(static_cast<int>(UploadCommand::kKeyboardLayouts), std::string()));
  EXPECT_EQ(window_->Messages().count(), 0);
  EXPECT_FALSE(load.isEnabled());
  // Only a finished result from the link enables the button again.
  emit link_.UploadResult(UploadCode::kFinished, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(load.isEnabled());
}

}  // namespace
}  // namespace configurator::ui
