// The "Режимы" page through its widgets, in the main window on a temporary
// program folder.
#include "configurator/ui/ModesPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>

#include "configurator/data/tests/FakeOperationLink.h"
#include "configurator/ui/tests/CaptionChecks.h"
#include "configurator/ui/tests/WindowFixture.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"

namespace configurator::ui {
namespace {

using testing::WindowFixture;

// The caption carried by both the range error and the success message on this page.
const QString kProgramTitle = QStringLiteral("Конфигурационный модуль Zevra-SM");

class ModesPageTest : public ::testing::Test, public WindowFixture {
 protected:
  // Groups А-Б (513) and В-Д (1283); 31 names no last letter.
  void SetUp() override {
    // AlphaRange lists group numbers separated by semicolons. Each number is the first letter's
    // place plus 256 times the last letter's place, so 513 = 1 + 256 × 2 means А-Б. The middle 31
    // has place 0 for its last letter and is left out of the list.
    Open(
        "[Main]\r\nUSEPREFIX=1\r\n[MODE_RANGES]\r\nAlphaRangeON=1\r\n"
        "AlphaRange=513;31;1283\r\nDigitsRangeON=0\r\nDigitsAmount=300\r\n",
        link_);
    // The window is shown so that enabled state and focus are those of visible widgets; the focus
    // check in the adding test depends on it.
    window_->resize(1180, 820);
    window_->show();
    window_->Pages().setCurrentWidget(&window_->Modes());
  }

  QListWidget& Groups() { return Find<QListWidget>("lbAlphaRanges"); }
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; i < Groups().count(); ++i) rows << Groups().item(i)->text();
    return rows;
  }
  // Numbers reads the page's values rather than the list texts, so tests see exactly the numbers a
  // save would write.
  std::vector<uint16_t> Numbers() {
    std::vector<uint16_t> numbers;
    for (const AlphaGroup& group : window_->Modes().Values().groups) {
      numbers.push_back(group.number);
    }
    return numbers;
  }
  // Each letter is picked by its text; a letter missing from a list would set that list's index to
  // -1.
  void ChooseLetters(const QString& first, const QString& last) {
    auto& firstList = Find<QComboBox>("cbFirstLetter");
    auto& lastList = Find<QComboBox>("cbLastLetter");
    firstList.setCurrentIndex(firstList.findText(first));
    lastList.setCurrentIndex(lastList.findText(last));
  }
  // Reads the settings file directly with "-" as the default, so a missing key shows up as "-"
  // rather than as an empty string.
  std::string StoredKey(const char* key) {
    return platform::IniFile(folder_ / kSettingsFileName).ReadString("MODE_RANGES", key, "-");
  }

  configurator::testing::FakeOperationLink link_;
};

TEST_F(ModesPageTest, ThePageShowsTheStoredGroupsAndTheWholeAlphabet) {
  auto& modes = Find<QTabWidget>("ModeTabs");
  // The page has a single mode tab.
  ASSERT_EQ(modes.count(), 1);
  EXPECT_EQ(modes.tabText(0), QStringLiteral("Режим1"));
  EXPECT_EQ(Rows(), QStringList({"А-Б", "В-Д"}));
  EXPECT_EQ(Numbers(), std::vector<uint16_t>({513, 1283}));
  EXPECT_TRUE(Find<QCheckBox>("cbAlphaRangeOn").isChecked());
  EXPECT_FALSE(Find<QCheckBox>("cbDigitsRangeOn").isChecked());
  EXPECT_EQ(Find<QSpinBox>("seDigitsAmount").value(), 300);
  EXPECT_EQ(Find<QSpinBox>("seDigitsAmount").minimum(), 1);
  EXPECT_EQ(Find<QSpinBox>("seDigitsAmount").maximum(), 50000);
  for (const char* name : {"cbFirstLetter", "cbLastLetter"}) {
    auto& letters = Find<QComboBox>(name);
    QString alphabet;
    for (int i = 0; i < letters.count(); ++i) alphabet += letters.itemText(i);
    // Both lists hold the same 30 letters, with no Й, Ъ or Ь. Group numbers use places in this
    // order, so Ё is 7th and Я is 30th.
    EXPECT_EQ(alphabet, QStringLiteral("АБВГДЕЁЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ")) << name;
    EXPECT_EQ(letters.currentIndex(), 0) << name;
  }
  // Loading the stored groups does not count as an edit.
  EXPECT_FALSE(window_->Modes().Edited());
  EXPECT_EQ(testing::UnreadableCaptions(window_->Modes()), std::vector<std::string>());
}

TEST_F(ModesPageTest, TheCheckBoxesEnableTheirControls) {
  const char* alphaControls[] = {"lbAlphaRanges", "cbFirstLetter",  "cbLastLetter",
                                 "bAlphaRange",   "bDelAlphaRange", "bChangeAlphaRange",
                                 "bAlphaRangeUp", "bAlphaRangeDown"};
  // Digits start unticked: their spinner is off from the start.
  EXPECT_FALSE(Find<QSpinBox>("seDigitsAmount").isEnabled());
  // AlphaRangeON is stored as 1, so the first pass to false really changes the box. Each pass sets
  // the two boxes to opposite states, so both of them are checked both ways.
  for (bool on : {false, true, false}) {
    SCOPED_TRACE(on);
    Find<QCheckBox>("cbAlphaRangeOn").setChecked(on);
    for (const char* name : alphaControls) {
      EXPECT_EQ(Find<QWidget>(name).isEnabled(), on) << name;
    }
    Find<QCheckBox>("cbDigitsRangeOn").setChecked(!on);
    EXPECT_EQ(Find<QSpinBox>("seDigitsAmount").isEnabled(), !on);
    // The save button stays enabled whatever either box is set to.
    EXPECT_TRUE(Find<QWidget>("bAlphaRangesSave").isEnabled());
  }
}

TEST_F(ModesPageTest, AddingChecksTheOrderAndChangingTakesAnyTwoLetters) {
  ChooseLetters("В", "Д");
  Click("bAlphaRange");
  EXPECT_EQ(Rows(), QStringList({"А-Б", "В-Д", "В-Д"}));
  // В and Д stand 3rd and 5th in the alphabet.
  EXPECT_EQ(Numbers(), std::vector<uint16_t>({513, 1283, 3 + 256 * 5}));
  EXPECT_TRUE(boxes_.shown.empty());

  // A first letter that comes after the last one is refused with a message; focus moves to the
  // last-letter list and no row is added.
  ChooseLetters("Д", "В");
  Click("bAlphaRange");
  ASSERT_EQ(boxes_.shown.size(), 1U);
  EXPECT_EQ(boxes_.shown[0].caption, kProgramTitle);
  EXPECT_EQ(boxes_.shown[0].text,
            QStringLiteral("Ошибка! Неправильный диапазон алфавитных групп!"));
  EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kNone);
  EXPECT_EQ(window_->focusWidget(), &Find<QComboBox>("cbLastLetter"));
  EXPECT_EQ(Rows().size(), 3);

  // Nothing selected: nothing to change.
  Groups().setCurrentRow(-1);
  Click("bChangeAlphaRange");
  EXPECT_EQ(Rows(), QStringList({"А-Б", "В-Д", "В-Д"}));
  Groups().setCurrentRow(0);
  // Changing sets the selected row to the chosen letters without the order check, so Д-В becomes 5
  // + 256 × 3 = 773.
  Click("bChangeAlphaRange");
  EXPECT_EQ(Rows(), QStringList({"Д-В", "В-Д", "В-Д"}));
  EXPECT_EQ(Numbers(), std::vector<uint16_t>({5 + 256 * 3, 1283, 1283}));

  ChooseLetters("Ё", "Я");  // the 7th and the 30th letter
  Groups().setCurrentRow(2);
  Click("bChangeAlphaRange");
  EXPECT_EQ(Numbers(), std::vector<uint16_t>({773, 1283, 7 + 256 * 30}));
  // Delete removes the selected row, which is row 2 after the change above.
  Click("bDelAlphaRange");
  EXPECT_EQ(Rows(), QStringList({"Д-В", "В-Д"}));
  EXPECT_TRUE(window_->Modes().Edited());
}

// The number of a group names its letters by their places in the alphabet
// both ways: what is saved shows the same letters when read again.
TEST_F(ModesPageTest, SavedGroupsComeBackAsTheLettersChosen) {
  // Three groups are added, one of them with equal first and last letters.
  for (const auto& [first, last] : {std::pair{"В", "Д"}, {"Ё", "Я"}, {"А", "А"}}) {
    ChooseLetters(QString::fromUtf8(first), QString::fromUtf8(last));
    Click("bAlphaRange");
  }
  const QStringList rows{"А-Б", "В-Д", "В-Д", "Ё-Я", "А-А"};
  ASSERT_EQ(Rows(), rows);
  Click("bAlphaRangesSave");
  // Reopening reads the groups back from what the save wrote.
  Open(std::nullopt, link_);
  EXPECT_EQ(Rows(), rows);
}

TEST_F(ModesPageTest, UpAndDownMoveTheSelectedRowExceptPastTheEnds) {
  ChooseLetters("Е", "Ж");
  Click("bAlphaRange");
  struct Move {
    int selected;
    const char* button;
    QStringList rows;
    int selectedAfter;
  };
  const Move moves[] = {
      {0, "bAlphaRangeUp", {"А-Б", "В-Д", "Е-Ж"}, 0},
      {2, "bAlphaRangeDown", {"А-Б", "В-Д", "Е-Ж"}, 2},
      {0, "bAlphaRangeDown", {"В-Д", "А-Б", "Е-Ж"}, 1},
      {1, "bAlphaRangeDown", {"В-Д", "Е-Ж", "А-Б"}, 2},
      {2, "bAlphaRangeUp", {"В-Д", "А-Б", "Е-Ж"}, 1},
  };
  // Up on the first row and Down on the last row leave the list unchanged. Any other move swaps
  // the row with its neighbour, and the selection follows the moved row.
  for (const auto& [selected, button, rows, selectedAfter] : moves) {
    SCOPED_TRACE(std::string(button) + " on row " + std::to_string(selected));
    Groups().setCurrentRow(selected);
    Click(button);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Groups().currentRow(), selectedAfter);
  }
  // The numbers moved with their texts.
  EXPECT_EQ(Numbers(), std::vector<uint16_t>({1283, 513, 6 + 256 * 8}));
}

TEST_F(ModesPageTest, SaveStoresTheGroupsInListOrderAndSaysWhenItCouldNot) {
  Groups().setCurrentRow(1);
  // Moving row 1 up puts 1283 first, and the stored AlphaRange keeps that order.
  Click("bAlphaRangeUp");
  Find<QCheckBox>("cbAlphaRangeOn").setChecked(false);
  Find<QCheckBox>("cbDigitsRangeOn").setChecked(true);
  Find<QSpinBox>("seDigitsAmount").setValue(45);
  Click("bAlphaRangesSave");
  ASSERT_EQ(boxes_.shown.size(), 1U);
  EXPECT_EQ(boxes_.shown[0].caption, kProgramTitle);
  EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Настройки \"Режима 2 групп\" сохранены!"));
  EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kNone);
  EXPECT_EQ(StoredKey("AlphaRange"), "1283;513");
  EXPECT_EQ(StoredKey("AlphaRangeON"), "0");
  EXPECT_EQ(StoredKey("DigitsRangeON"), "1");
  EXPECT_EQ(StoredKey("DigitsAmount"), "45");
  // After the save, the registry's mode values match the page.
  EXPECT_EQ(devices_->Modes(), window_->Modes().Values());
  EXPECT_FALSE(window_->Modes().Edited());

  // A folder where the writers' lock file belongs: every write fails, and
  // the page says so in place of the success.
  boxes_.shown.clear();
  // Replacing the lock file with a directory makes taking the lock fail, so the save cannot write
  // anything.
  const auto lockFile = platform::LockFileOf(folder_ / kSettingsFileName);
  std::filesystem::remove(lockFile);
  std::filesystem::create_directory(lockFile);
  Find<QSpinBox>("seDigitsAmount").setValue(46);
  Click("bAlphaRangesSave");
  ASSERT_EQ(boxes_.shown.size(), 1U);
  EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Ошибка"));
  EXPECT_EQ(boxes_.shown[0].text,
            QStringLiteral("Не удалось сохранить настройки \"Режима 2 групп\"."));
  EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kError);
  // The failed save leaves the page marked as edited and the stored 45 unchanged.
  EXPECT_TRUE(window_->Modes().Edited());
  std::filesystem::remove(lockFile);
  EXPECT_EQ(StoredKey("DigitsAmount"), "45");
}

}  // namespace
}  // namespace configurator::ui
