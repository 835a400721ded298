// The "Упаковщики" page through its widgets: what it hands the packer link
// and what it says.
#include "configurator/ui/PackersPage.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <vector>

#include "configurator/ui/tests/UiTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::ui {
namespace {

using testing::Child;
using testsupport::W;

// The page is built alone, without the main window; saves go to the store callback and messages to
// the recorded boxes.
class PackersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    page_ = std::make_unique<PackersPage>(boxes_);
    // Every settings object a save hands over is recorded, and the returned flag lets a test make
    // the store fail.
    page_->SetStore([this](const PackerSettings& settings) {
      handed_.push_back(settings);
      return storeSucceeds_;
    });
    // Filling the login and both folders lets Save pass its field checks; the four lists keep the
    // choice they start with.
    SetText("EUser", "packer");
    SetText("EPassword", "secret");
    SetText("EPackExportDir", "/srv/packers/export");
    SetText("EPackLogoDir", "/srv/packers/log");
  }

  void SetText(const char* name, const QString& text) {
    Child<QLineEdit>(*page_, name).setText(text);
  }
  QComboBox& List(const char* name) { return Child<QComboBox>(*page_, name); }
  void Save() { Child<QPushButton>(*page_, "PackSave").click(); }
  QStringList Captions() {
    QStringList captions;
    for (const Message& message : boxes_.shown) captions << message.caption + ": " + message.text;
    return captions;
  }

  testing::RecordingMessageBoxes boxes_;
  std::unique_ptr<PackersPage> page_;
  std::vector<PackerSettings> handed_;
  bool storeSucceeds_ = true;
};

// For each list: its object name, its item count and the texts of its first and last items.
TEST_F(PackersPageTest, TheListsHoldTheirItems) {
  struct ListItems {
    const char* name;
    int count;
    QString first;
    QString last;
  };
  const ListItems lists[] = {
      {"CBPackIngrFonts", 12, "S1 (5 x 7)", "M6 (22 x 40)"},
      {"CBPackL1Format", 22, "T1", "T29"},
      {"CBPackLabelWidth", 5, "37", "75"},
      {"CBPackBarFormat", 38, "Нет штрих - кода", "Формат 72"},
  };
  for (const auto& [name, count, first, last] : lists) {
    EXPECT_EQ(List(name).count(), count) << name;
    EXPECT_EQ(List(name).itemText(0), first) << name;
    EXPECT_EQ(List(name).itemText(count - 1), last) << name;
  }
  // Items are not consecutive: index 11 is T12 and index 12 is already T20.
  EXPECT_EQ(List("CBPackL1Format").itemText(11), QStringLiteral("T12"));
  EXPECT_EQ(List("CBPackL1Format").itemText(12), QStringLiteral("T20"));
  EXPECT_EQ(List("CBPackLabelWidth").itemText(3), QStringLiteral("58"));
  EXPECT_EQ(List("CBPackBarFormat").itemText(27), QStringLiteral("Формат 29"));
  // Login and password take at most twelve characters each.
  EXPECT_EQ(Child<QLineEdit>(*page_, "EUser").maxLength(), 12);
  EXPECT_EQ(Child<QLineEdit>(*page_, "EPassword").maxLength(), 12);
  EXPECT_EQ(Child<QLineEdit>(*page_, "EPassword").echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Child<QPushButton>(*page_, "PackSend").isEnabled());
}

// A row gives the list indices to choose and the codes a save must then hand over for them.
TEST_F(PackersPageTest, SaveHandsTheLoginFoldersAndTheCodesOfTheChosenItems) {
  struct Choice {
    int font;
    int format;
    int width;
    int barcode;
    // The codes handed over.
    uint8_t fontCode;
    uint8_t formatCode;
    uint8_t widthCode;
    uint8_t barcodeCode;
  };
  // Index -1 leaves a list with nothing chosen; the save then hands the codes 11, 1, 58 and 26.
  constexpr int kNothing = -1;
  // The codes do not follow the indices in one way: width index 3, the item "58", gives 58, but
  // format index 12, "T20", gives 50, and barcode index 27, "Формат 29", gives 29.
  const Choice choices[] = {
      {0, 0, 0, 27, 11, 1, 37, 29},
      {11, 12, 4, 36, 22, 50, 75, 71},
      {5, 21, 3, 20, 16, 59, 58, 21},
      {kNothing, kNothing, kNothing, kNothing, 11, 1, 58, 26},
  };
  for (const auto& choice : choices) {
    // The barcode index differs on every row, so it is enough to tell a failing row apart.
    SCOPED_TRACE(choice.barcode);
    handed_.clear();
    boxes_.shown.clear();
    List("CBPackIngrFonts").setCurrentIndex(choice.font);
    List("CBPackL1Format").setCurrentIndex(choice.format);
    List("CBPackLabelWidth").setCurrentIndex(choice.width);
    List("CBPackBarFormat").setCurrentIndex(choice.barcode);
    Save();
    // The fields go login, password, export folder, logo folder, then width, barcode, format and
    // font, an order unlike the one in which the lists are set.
    const PackerSettings expected{"packer",           "secret",         "/srv/packers/export",
                                  "/srv/packers/log", choice.widthCode, choice.barcodeCode,
                                  choice.formatCode,  choice.fontCode};
    ASSERT_EQ(handed_.size(), 1U);
    EXPECT_EQ(handed_[0], expected);
    EXPECT_EQ(Captions(), QStringList({"Внимание !: Параметры сохранены !"}));
    EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kInformation);
  }
}

TEST_F(PackersPageTest, RefusalsAndFailuresSayWhyAndOnlyAStoreFailureReachesTheStore) {
  struct Case {
    const char* field;
    QString text;
    QString said;
    bool storeSucceeds;
    size_t handed;
  };
  // Each case changes one field: an empty login or folder and a character the conversion refuses
  // stop before the store, while an empty password reaches it and only the failing store reports a
  // write error.
  const Case cases[] = {
      {"EUser", "", "Ошибка !: Поля ввода параметров не заполнены !", true, 0},
      {"EPackExportDir", "", "Ошибка !: Поля ввода параметров не заполнены !", true, 0},
      {"EPackLogoDir", "", "Ошибка !: Поля ввода параметров не заполнены !", true, 0},
      {"EPackLogoDir", "/srv/☕", "Ошибка !: Ошибка преобразования параметров !", true, 0},
      {"EPassword", "пароль☕", "Ошибка !: Ошибка преобразования параметров !", true, 0},
      {"EPassword", "", "Ошибка !: Ошибка записи параметров !", false, 1},
  };
  for (const auto& [field, text, said, storeSucceeds, handed] : cases) {
    SCOPED_TRACE(std::string(field) + " " + text.toStdString());
    // The field is put back after the case, so each case differs from the working setup by one
    // field only.
    const QString before = Child<QLineEdit>(*page_, field).text();
    SetText(field, text);
    storeSucceeds_ = storeSucceeds;
    handed_.clear();
    boxes_.shown.clear();
    Save();
    EXPECT_EQ(Captions(), QStringList({said}));
    EXPECT_EQ(boxes_.shown.at(0).icon, MessageIcon::kError);
    EXPECT_EQ(handed_.size(), handed);
    SetText(field, before);
  }
  // A page that nothing stores keeps nothing.
  PackersPage unwired(boxes_);
  boxes_.shown.clear();
  Child<QLineEdit>(unwired, "EUser").setText("packer");
  Child<QLineEdit>(unwired, "EPackExportDir").setText("/e");
  Child<QLineEdit>(unwired, "EPackLogoDir").setText("/l");
  Child<QPushButton>(unwired, "PackSave").click();
  EXPECT_EQ(Captions(), QStringList({"Ошибка !: Ошибка записи параметров !"}));
}

TEST_F(PackersPageTest, FillShowsTheStoredSettingsByTheirItems) {
  // The codes go width 43, barcode 71, format 55, font 17; they choose the items "43", index 36,
  // T25 and M1 (10 x 14).
  page_->Fill({W("Упаковщик"), "pw", "/e", "/l", 43, 71, 55, 17});
  EXPECT_EQ(Child<QLineEdit>(*page_, "EUser").text(), QStringLiteral("Упаковщик"));
  EXPECT_EQ(Child<QLineEdit>(*page_, "EPassword").text(), QStringLiteral("pw"));
  EXPECT_EQ(Child<QLineEdit>(*page_, "EPackExportDir").text(), QStringLiteral("/e"));
  EXPECT_EQ(Child<QLineEdit>(*page_, "EPackLogoDir").text(), QStringLiteral("/l"));
  EXPECT_EQ(List("CBPackLabelWidth").currentText(), QStringLiteral("43"));
  EXPECT_EQ(List("CBPackBarFormat").currentIndex(), 36);
  EXPECT_EQ(List("CBPackL1Format").currentText(), QStringLiteral("T25"));
  EXPECT_EQ(List("CBPackIngrFonts").currentText(), QStringLiteral("M1 (10 x 14)"));

  // Codes that no item has (a first start) show nothing chosen, and a save
  // hands over the codes of no choice.
  page_->Fill({"u", "", "/e", "/l", 0, 0, 0, 0});
  for (const char* name : {"CBPackLabelWidth", "CBPackL1Format", "CBPackIngrFonts"}) {
    EXPECT_EQ(List(name).currentIndex(), -1) << name;
  }
  EXPECT_EQ(List("CBPackBarFormat").currentText(), QStringLiteral("Нет штрих - кода"));
  Save();
  ASSERT_EQ(handed_.size(), 1U);
  EXPECT_EQ(handed_[0].labelWidth, 58);
  EXPECT_EQ(handed_[0].labelFormat, 1);
  EXPECT_EQ(handed_[0].ingredientFont, 11);
  EXPECT_EQ(handed_[0].barcodeFormat, 0);
}

}  // namespace
}  // namespace configurator::ui
