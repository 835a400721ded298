// "Операторы" through its widgets, in the main window on a temporary program
// folder, with a fake link that records the uploads started.
#include "configurator/ui/OperatorsPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <regex>

#include "configurator/data/AddressForms.h"
#include "configurator/data/tests/FakeOperationLink.h"
#include "configurator/ui/tests/CaptionChecks.h"
#include "configurator/ui/tests/WindowFixture.h"

namespace configurator::ui {
namespace {

namespace fs = std::filesystem;
using testing::WindowFixture;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// kIni turns the address prefix on and kDevice adds one device section; SetUp joins them so every
// test starts with exactly one device, while OpenWith(kIni) alone gives an empty device list for
// the upload refusal.
const std::string kIni = "[Main]\r\nUSEPREFIX=1\r\nIPPrefix=127.0.0\r\n";
const std::string kDevice = "[Device127.0.0.9]\r\nIP=127.0.0.9\r\nName=Scale\r\n";

// WindowFixture supplies the temporary program folder, the main window, the log and the recorded
// message boxes; this class adds the Operators page shortcuts and the fake link.
class OperatorsPageTest : public ::testing::Test, public WindowFixture {
 protected:
  void SetUp() override { OpenWith(kIni + kDevice); }

  // Reopening builds a new window on the same folder, so an oper.dat written before is read back
  // as the next start would read it.
  void OpenWith(const std::string& ini) {
    Open(ini, link_);
    window_->Pages().setCurrentWidget(&window_->Operators());
    // Boxes shown while the window is built are dropped, so a test sees only the messages its own
    // clicks cause.
    boxes_.shown.clear();
  }
  fs::path OperFile() const { return folder_ / "Operators" / "oper.dat"; }
  // Only the name and password are typed; the number, the auto-numbering flag and the PLU range
  // are whatever the widgets hold at the moment of the click.
  void AddOperator(const QString& name, const QString& password) {
    SetText("edtOperName", name);
    SetText("edtOperPassw", password);
    Click("sbAddOper");
  }
  // Returns ID, name and PLU range as shown; a missing row yields an empty list, so a comparison
  // fails instead of dereferencing null.
  QStringList Row(int row) {
    const QTreeWidgetItem* item = window_->Operators().List().topLevelItem(row);
    if (item == nullptr) return {};
    return {item->text(0), item->text(1), item->text(2)};
  }
  int Rows() { return window_->Operators().List().topLevelItemCount(); }
  // Each recorded box becomes "caption: text", which lets a whole message be compared as one
  // string.
  QStringList Shown() {
    QStringList texts;
    for (const Message& message : boxes_.shown) texts << message.caption + ": " + message.text;
    return texts;
  }

  // Records every operation the page starts and the last upload handed to it; passed to Open each
  // time the window is rebuilt.
  configurator::testing::FakeOperationLink link_;
};

// Automatic numbering fills the gaps; the file is written at once, its
// owner's alone, the password masked; the spinner serves when it is off.
TEST_F(OperatorsPageTest, AddedOperatorsAreListedAndWrittenAtOnce) {
  // The Operators folder must exist right after opening, before anything is added.
  EXPECT_TRUE(fs::is_directory(OperFile().parent_path())) << "made at the start";
  EXPECT_TRUE(Find<QCheckBox>("cbAutoOperID").isChecked());
  EXPECT_FALSE(Find<QSpinBox>("seOperNum").isEnabled());
  // The range 10..500 set here is shown on each row as "10 - 500".
  Find<QSpinBox>("seMinPLU").setValue(10);
  Find<QSpinBox>("seMaxPLU").setValue(500);
  AddOperator(QStringLiteral("Иванов И.И."), QStringLiteral("123"));
  EXPECT_EQ(Row(0), QStringList({"1", "Иванов И.И.", "10 - 500"}));
  // Permissions must be exactly owner read and write, with nothing for group or others.
  EXPECT_EQ(fs::status(OperFile()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string file = ReadFileBytes(OperFile());
  // The password is checked only by its shape: a fixed hex prefix followed by eight hex digits
  // between the pwd tags.
  EXPECT_TRUE(std::regex_search(file, std::regex("<pwd>036C6F6E[0-9A-F]{8}</pwd>"))) << file;

  // Switching auto numbering off both enables the spinner and is written to the file at once as
  // autoenum 0.
  Find<QCheckBox>("cbAutoOperID").click();
  EXPECT_TRUE(Find<QSpinBox>("seOperNum").isEnabled());
  EXPECT_NE(ReadFileBytes(OperFile()).find("<autoenum>0</autoenum>"), std::string::npos);
  Find<QSpinBox>("seOperNum").setValue(3);
  AddOperator(QStringLiteral("Петров"), QStringLiteral("4"));
  Find<QCheckBox>("cbAutoOperID").click();
  // With IDs 1 and 3 taken and auto numbering back on, the next automatic ID is 2, the lowest free
  // number, not 4.
  AddOperator(QStringLiteral("Сидоров"), QStringLiteral("5"));
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Row(1).front(), "3");
  EXPECT_EQ(Row(2).front(), "2");
  // The row just added becomes current, even though it sits last and not in ID order.
  EXPECT_EQ(window_->Operators().List().currentItem()->text(0), "2") << "the added row";
  EXPECT_TRUE(boxes_.shown.empty()) << Shown().join('\n').toStdString();

  // As the next start shows them.
  OpenWith(kIni + kDevice);
  // After the reopen all three rows return, and auto numbering is on because the last click wrote
  // it back as on.
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Row(1), QStringList({"3", "Петров", "10 - 500"}));
  EXPECT_TRUE(Find<QCheckBox>("cbAutoOperID").isChecked());
}

// IDs 1 and 2 exist, and the typed number 2 is already taken, so the third case can fail only on
// the duplicate.
TEST_F(OperatorsPageTest, AddingChecksTheNameThePasswordAndATypedNumberInOrder) {
  AddOperator(QStringLiteral("A"), QStringLiteral("1"));
  AddOperator(QStringLiteral("B"), QStringLiteral("2"));
  Find<QCheckBox>("cbAutoOperID").click();
  Find<QSpinBox>("seOperNum").setValue(2);
  struct Case {
    QString name;
    QString password;
    QString text;
  };
  // The first case has both fields empty, yet only the name is reported, which fixes the order of
  // the checks; a name of spaces counts as empty.
  const Case cases[] = {
      {QStringLiteral("  "), QStringLiteral(""), QStringLiteral("Не заполнено поле \"Инициалы\"")},
      {QStringLiteral("C"), QStringLiteral(""), QStringLiteral("Не заполнено поле \"Пароль\"")},
      {QStringLiteral("C"), QStringLiteral("3"),
       QStringLiteral("Оператор с ID = 2 уже существует")},
  };
  // Only the file size is compared, which is enough to show that no failed attempt wrote an
  // operator.
  const std::string before = ReadFileBytes(OperFile());
  for (const Case& c : cases) {
    boxes_.shown.clear();
    AddOperator(c.name, c.password);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kError);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Ошибка добавления оператора: ") + c.text);
    EXPECT_EQ(Rows(), 2);
  }
  EXPECT_EQ(ReadFileBytes(OperFile()).size(), before.size());
}

// The fields take only what an operator may have.
TEST_F(OperatorsPageTest, TheFieldsTakeOnlyWhatAnOperatorMayHave) {
  // Letters, the dash and the space are dropped and at most six digits are kept: "12a3-4567 89"
  // gives 123456789, cut to 123456.
  auto& password = Find<QLineEdit>("edtOperPassw");
  QTest::keyClicks(&password, QStringLiteral("12a3-4567 89"));
  EXPECT_EQ(password.text(), QStringLiteral("123456"));
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
  auto& name = Find<QLineEdit>("edtOperName");
  // Twenty letters typed, sixteen kept.
  QTest::keyClicks(&name, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
  EXPECT_EQ(name.text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
  const auto& number = Find<QSpinBox>("seOperNum");
  // The operator number runs from 1 to 9995 and starts at 1.
  EXPECT_EQ(std::pair(number.minimum(), number.maximum()), std::pair(1, 9995));
  EXPECT_EQ(number.value(), 1);
  for (const char* plu : {"seMinPLU", "seMaxPLU"}) {
    const auto& spinner = Find<QSpinBox>(plu);
    EXPECT_EQ(std::pair(spinner.minimum(), spinner.maximum()), std::pair(1, 999999)) << plu;
  }
  // The upper PLU bound starts at its maximum, so an untouched range covers every PLU from the
  // minimum up.
  EXPECT_EQ(Find<QSpinBox>("seMaxPLU").value(), 999999);
}

TEST_F(OperatorsPageTest, DeletingAsksThenRewritesTheFileAndSelectsTheFirstRow) {
  for (const char* name : {"A", "B", "C"}) AddOperator(QString::fromLatin1(name), "1");
  QTreeWidget& list = window_->Operators().List();
  // Row 1 holds ID 2, the middle operator of the three.
  list.setCurrentItem(list.topLevelItem(1));
  // Both the scripted answer and the box's default are No, so nothing is deleted.
  boxes_.answers = {MessageAnswer::kNo};
  Click("sbDeleteOper");
  EXPECT_EQ(Rows(), 3);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(Shown().front(), "Подтверждение: Вы действительно хотите удалить оператора?");
  EXPECT_EQ(boxes_.shown[0].defaultAnswer, MessageAnswer::kNo);

  boxes_.answers = {MessageAnswer::kYes};
  Click("sbDeleteOper");
  EXPECT_EQ(Rows(), 2);
  // After deleting ID 2 the rows are 1 and 3, and the selection moves to the first row.
  EXPECT_EQ(Row(1).front(), "3");
  EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
  EXPECT_EQ(ReadFileBytes(OperFile()).find("<ID>2</ID>"), std::string::npos);
  // The in-memory operator list loses ID 2 as well as the file.
  EXPECT_EQ(window_->OperatorList().FindOperator(2), nullptr);
}

// A save that fails adds nothing, so the list, the file and what the scales
// would get agree.
TEST_F(OperatorsPageTest, AnOperatorThatCannotBeSavedIsNotAdded) {
  AddOperator(QStringLiteral("A"), QStringLiteral("1"));
  // A directory under the name .oper.dat.part beside the file makes the next save fail, as the
  // message checked below shows.
  fs::create_directory(OperFile().parent_path() / ".oper.dat.part");
  AddOperator(QStringLiteral("B"), QStringLiteral("2"));
  EXPECT_EQ(Shown(), QStringList({"Ошибка: Ошибка сохранения списка операторовэ"}));
  EXPECT_EQ(Rows(), 1);
  // Neither the page nor the in-memory list keeps B, and the failure is written to the
  // configurator log.
  EXPECT_EQ(window_->OperatorList().List().size(), 1u);
  EXPECT_NE(ReadFileBytes(log_.Path()).find("The operators are not saved"), std::string::npos);
}

// A file read in part is said so on the page and kept before it is rewritten.
TEST_F(OperatorsPageTest, AFileReadInPartIsShownAndKept) {
  EXPECT_TRUE(Find<QLabel>("OperReadInPart").isHidden());
  // The file is cut off: no closing operators tag, and the one operator has only an ID.
  const std::string broken = "<operators><autoenum>0</autoenum><oper><ID>1</ID></oper>";
  fs::create_directories(OperFile().parent_path());
  WriteFileBytes(OperFile(), broken);
  OpenWith(kIni + kDevice);
  // The partial read is shown only by the label on the page, never by a message box.
  EXPECT_FALSE(Find<QLabel>("OperReadInPart").isHidden());
  EXPECT_TRUE(boxes_.shown.empty());
  // The window is shown at a fixed size and laid out so that UnreadableCaptions can judge every
  // caption on the page.
  window_->resize(1180, 820);
  window_->show();
  QApplication::processEvents();
  EXPECT_EQ(testing::UnreadableCaptions(window_->Operators()), std::vector<std::string>());
  AddOperator(QStringLiteral("A"), QStringLiteral("1"));
  // The first save after a partial read copies the file's original bytes to oper.dat.bak before
  // rewriting it.
  EXPECT_EQ(ReadFileBytes(fs::path(OperFile()) += ".bak"), broken);
  EXPECT_EQ(Row(0).front(), "1");
}

TEST_F(OperatorsPageTest, LoadingStartsCommand11ForEveryDevice) {
  // With no operators the upload is refused before the devices are looked at.
  Click("sbUploadOper");
  EXPECT_EQ(Shown(), QStringList({"Ошибка: Пустой список операторов"}));
  AddOperator(QStringLiteral("A"), QStringLiteral("1"));

  // The reopen keeps operator A in the file but drops the device, so the refusal now names the
  // device list.
  OpenWith(kIni);
  boxes_.shown.clear();
  Click("sbUploadOper");
  EXPECT_EQ(Shown(), QStringList({"Ошибка: Пустой список устройств"}));

  OpenWith(kIni + kDevice);
  // This line must disappear: starting an upload clears the message list.
  window_->Messages().addItem(QStringLiteral("earlier"));
  Click("sbUploadOper");
  // The upload starts asynchronously, so the test waits up to three seconds for command 11,
  // started with an empty argument and carrying the one operator.
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(link_.started.size()), 1, 3000);
  EXPECT_EQ(link_.started.front(), (std::pair<int, std::string>{11, ""}));
  EXPECT_EQ(link_.lastUpload.operators.size(), 1u);
  EXPECT_EQ(Lines(), QStringList());
  // The button stays disabled until the link reports a finished result.
  EXPECT_FALSE(Find<QPushButton>("sbUploadOper").isEnabled());
  emit link_.UploadResult(UploadCode::kFinished, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Find<QPushButton>("sbUploadOper").isEnabled());
}

}  // namespace
}  // namespace configurator::ui
