#include "configurator/ui/LayoutEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <set>
#include <utility>

#include "configurator/ui/tests/CaptionChecks.h"
#include "configurator/ui/tests/UiTestSupport.h"

namespace configurator::ui {
namespace {

using testing::Child;

const QColor kAssigned(0xFF, 0xFF, 0xE1);
const QColor kEmpty(0xC0, 0xC0, 0xC0);
const QColor kFunction(196, 255, 136);

class LayoutEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureApplication(); }

  TfrmLayout& Open(TDigiLayout* layout, bool extendedMode = false) {
    dialog_ = std::make_unique<TfrmLayout>(layout, extendedMode, boxes_);
    dialog_->show();
    return *dialog_;
  }
  TCellButton& Cell(int key) {
    return Child<TCellButton>(*dialog_, ("Key" + std::to_string(key)).c_str());
  }
  QLineEdit& Plu() { return Child<QLineEdit>(*dialog_, "edtPLUNumber"); }
  QComboBox& Functions() { return Child<QComboBox>(*dialog_, "cbFuncKeys"); }
  void ChooseType(int type) { Child<QComboBox>(*dialog_, "cmbLayoutType").setCurrentIndex(type); }
  // Types the text into the PLU field and clicks the key's cell.
  void Put(const char* plu, int key) {
    QTest::keyClicks(&Plu(), QString::fromLatin1(plu));
    Cell(key).click();
  }
  void Press(const char* button) { Child<QPushButton>(*dialog_, button).click(); }
  // The colour the cell is painted in, away from its texts.
  QColor Painted(int key) { return Cell(key).grab().toImage().pixelColor(34, 6); }
  // The cell drawn at the top left and the one at the bottom left of the grid.
  std::pair<TCellButton*, TCellButton*> LeftCorners() {
    const auto& cells = dialog_->Cells();
    auto byPlace = [](const TCellButton* a, const TCellButton* b) {
      return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    };
    TCellButton* topLeft = *std::min_element(cells.begin(), cells.end(), byPlace);
    TCellButton* bottomLeft = *std::min_element(
        cells.begin(), cells.end(), [](const TCellButton* a, const TCellButton* b) {
          return std::pair(-a->y(), a->x()) < std::pair(-b->y(), b->x());
        });
    return {topLeft, bottomLeft};
  }

  testing::RecordingMessageBoxes boxes_;
  std::unique_ptr<TfrmLayout> dialog_;
};

// Every type as the technician picks it for a new layout: the grid's size,
// where key 1 lies and which numbers the left corners show, the cells kept
// for the totals, no two cells on one place, and every caption whole.
TEST_F(LayoutEditorTest, EveryTypeShowsTheGridOfItsKeyboard) {
  const struct {
    int type;
    size_t cells;
    int topLeftKey, topLeftShown;
    int bottomLeftKey, bottomLeftShown;
    std::set<int> disabled;
  } cases[] = {
      {0, 56, 49, 49, 1, 1, {55, 56}}, {1, 56, 49, 1, 1, 49, {}},
      {2, 32, 25, 25, 1, 1, {31, 32}}, {3, 120, 1, 1, 109, 109, {}},
      {4, 120, 109, 109, 1, 1, {}},
  };
  Open(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    ChooseType(c.type);
    ASSERT_EQ(dialog_->Cells().size(), c.cells);
    const auto [topLeft, bottomLeft] = LeftCorners();
    EXPECT_EQ(topLeft->Cell().key, c.topLeftKey);
    EXPECT_EQ(topLeft->Cell().shownNumber, c.topLeftShown);
    EXPECT_EQ(bottomLeft->Cell().key, c.bottomLeftKey);
    EXPECT_EQ(bottomLeft->Cell().shownNumber, c.bottomLeftShown);
    std::set<std::pair<int, int>> places;
    for (const TCellButton* cell : dialog_->Cells()) {
      places.insert({cell->x(), cell->y()});
      EXPECT_TRUE(cell->parentWidget()->rect().contains(cell->geometry())) << cell->Cell().key;
      EXPECT_EQ(cell->isEnabled(), !c.disabled.contains(cell->Cell().key)) << cell->Cell().key;
    }
    EXPECT_EQ(places.size(), c.cells);
    QApplication::processEvents();
    EXPECT_EQ(testing::UnreadableCaptions(*dialog_), std::vector<std::string>());
  }
}

TEST_F(LayoutEditorTest, TheTopNumbered120KeyboardLeavesAGapBetweenKeys60And61) {
  Open(nullptr);
  ChooseType(3);
  EXPECT_EQ(Cell(49).y() - Cell(37).y(), 44);
  EXPECT_EQ(Cell(61).y() - Cell(49).y(), 54);
  EXPECT_EQ(Cell(73).y() - Cell(61).y(), 44);
}

// A new "32 клавиши" layout: the last two cells show the totals they are
// kept for, and OK saves keys 1 to 30 with the totals behind them.
TEST_F(LayoutEditorTest, ANew32KeyLayoutSavesItsFirst30KeysAndTheTotals) {
  Open(nullptr);
  EXPECT_EQ(Child<QLineEdit>(*dialog_, "edtName").text(), QStringLiteral("<Новая раскладка>"));
  EXPECT_TRUE(Functions().isHidden());
  EXPECT_TRUE(Child<QLabel>(*dialog_, "labFuncKeys").isHidden());
  ChooseType(2);
  EXPECT_EQ(Cell(31).CodeText(), QStringLiteral("Пр. Ит"));
  EXPECT_EQ(Cell(32).CodeText(), QStringLiteral("Общ. Ит"));
  Cell(31).click();  // disabled: nothing happens
  Put("123", 1);
  Put("45", 30);
  Child<QLineEdit>(*dialog_, "edtName").setText(QStringLiteral("Мясо"));
  Child<QCheckBox>(*dialog_, "cbLoadOperkey").setChecked(true);
  Press("btnOk");

  ASSERT_EQ(dialog_->result(), QDialog::Accepted);
  const std::unique_ptr<TDigiLayout> layout = dialog_->TakeCreated();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->type, 2);
  EXPECT_EQ(layout->name, "\xCC\xFF\xF1\xEE");
  EXPECT_EQ(layout->bindkey, 1);
  const struct {
    uint8_t key;
    int32_t code;
    uint8_t kind;
  } keys[] = {{1, 123, kPluKey},
              {2, 0, kPluKey},
              {30, 45, kPluKey},
              {31, 16, kFunctionKey},
              {32, 17, kFunctionKey}};
  EXPECT_EQ(layout->keys.Count(), 32);
  for (const auto& key : keys) {
    ASSERT_NE(layout->keys.FindKey(key.key), nullptr) << int{key.key};
    EXPECT_EQ(layout->keys.FindKey(key.key)->code, key.code) << int{key.key};
    EXPECT_EQ(layout->keys.FindKey(key.key)->kind, key.kind) << int{key.key};
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

// The PLU field takes up to six digits only; a click assigns what it holds
// and empties it, and a second click clears the key again.
TEST_F(LayoutEditorTest, AClickAssignsTheTypedPluAndASecondClickClearsIt) {
  Open(nullptr);
  QTest::keyClicks(&Plu(), QStringLiteral("1a2-3 "));
  EXPECT_EQ(Plu().text(), QStringLiteral("123"));
  Cell(1).click();
  EXPECT_EQ(Cell(1).Key(), (CellKey{123, kPluKey}));
  EXPECT_EQ(Cell(1).CodeText(), QStringLiteral("123"));
  EXPECT_EQ(Cell(1).toolTip(), QStringLiteral("Артикул : 123"));
  EXPECT_EQ(Painted(1), kAssigned);
  EXPECT_TRUE(Plu().text().isEmpty());

  Put("77", 1);
  EXPECT_FALSE(Cell(1).Key().Assigned());
  EXPECT_TRUE(Cell(1).CodeText().isEmpty());
  EXPECT_TRUE(Cell(1).toolTip().isEmpty());
  EXPECT_EQ(Painted(1), kEmpty);

  Cell(2).click();  // nothing typed
  EXPECT_FALSE(Cell(2).Key().Assigned());
  QTest::keyClicks(&Plu(), QStringLiteral("12345678"));
  EXPECT_EQ(Plu().text(), QStringLiteral("123456"));
  Cell(2).click();
  EXPECT_EQ(Cell(2).Key().code, 123456);
}

// In the extended mode the function list is offered; a number typed and a
// function chosen exclude each other, and every cell takes a key.
TEST_F(LayoutEditorTest, TheExtendedModeAssignsVenderAndSavesEveryKey) {
  Open(nullptr, true);
  EXPECT_FALSE(Functions().isHidden());
  EXPECT_EQ(Functions().currentIndex(), -1);
  ASSERT_EQ(Functions().count(), 1);
  EXPECT_EQ(Functions().itemText(0), QStringLiteral("Vender(121)"));
  for (const TCellButton* cell : dialog_->Cells())
    EXPECT_TRUE(cell->isEnabled()) << cell->Cell().key;

  QTest::keyClicks(&Plu(), QStringLiteral("5"));
  Functions().setCurrentIndex(0);
  emit Functions().activated(0);
  EXPECT_TRUE(Plu().text().isEmpty());
  Cell(56).click();
  EXPECT_EQ(Cell(56).Key(), (CellKey{121, kFunctionKey}));
  EXPECT_EQ(Painted(56), kFunction);
  EXPECT_EQ(Functions().currentIndex(), -1);

  Functions().setCurrentIndex(0);
  emit Functions().activated(0);
  QTest::keyClicks(&Plu(), QStringLiteral("9"));
  EXPECT_EQ(Functions().currentIndex(), -1);
  Cell(55).click();
  EXPECT_EQ(Cell(55).Key(), (CellKey{9, kPluKey}));
  EXPECT_EQ(Painted(55), kAssigned);

  Press("btnOk");
  const std::unique_ptr<TDigiLayout> layout = dialog_->TakeCreated();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->keys.FindKey(55)->code, 9);
  EXPECT_EQ(layout->keys.FindKey(56)->code, 121);
  EXPECT_EQ(layout->keys.FindKey(56)->kind, kFunctionKey);
}

TEST_F(LayoutEditorTest, AStoredTopNumberedLayoutShowsKey49AtTheTopLeftAsNumber1) {
  TDigiLayout stored(1, false);
  stored.name = "\xD0\xFB\xE1\xE0";  // Рыба
  stored.bindkey = 1;
  stored.keys.GetOrAddKey(49).code = 7;
  stored.keys.GetOrAddKey(1).code = 8;
  Open(&stored);
  EXPECT_EQ(Child<QLineEdit>(*dialog_, "edtName").text(), QStringLiteral("Рыба"));
  EXPECT_EQ(Child<QComboBox>(*dialog_, "cmbLayoutType").currentIndex(), 1);
  EXPECT_TRUE(Child<QCheckBox>(*dialog_, "cbLoadOperkey").isChecked());
  const auto [topLeft, bottomLeft] = LeftCorners();
  EXPECT_EQ(topLeft->Cell().shownNumber, 1);
  EXPECT_EQ(topLeft->CodeText(), QStringLiteral("7"));
  EXPECT_EQ(bottomLeft->Cell().shownNumber, 49);
  EXPECT_EQ(bottomLeft->CodeText(), QStringLiteral("8"));
  // Keys 55 and 56 of this keyboard are no totals here: they show the functions they hold.
  EXPECT_EQ(Cell(56).CodeText(), QStringLiteral("17"));
  EXPECT_TRUE(Cell(56).isEnabled());
}

// A stored layout changes only on OK: cancelling after an edit asks whether
// to save, and the answer decides; without edits nothing is asked.
TEST_F(LayoutEditorTest, CancelAsksAboutEditsAndLeavesTheStoredLayoutUnlessSaved) {
  const struct {
    const char* edit;
    MessageAnswer answer;
    bool asked;
    bool open;  // the technician stays in the dialog
    uint8_t storedType;
  } cases[] = {
      {"none", MessageAnswer::kYes, false, false, 0},
      {"type", MessageAnswer::kNo, true, false, 0},
      {"type", MessageAnswer::kCancel, true, true, 0},
      {"type", MessageAnswer::kYes, true, false, 3},
      {"key", MessageAnswer::kNo, true, false, 0},
      {"name", MessageAnswer::kNo, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.edit << " answered " << static_cast<int>(c.answer));
    TDigiLayout stored(0, false);
    stored.keys.GetOrAddKey(3).code = 1234;
    const std::string storedKeys = stored.KeysToText();
    Open(&stored);
    boxes_.shown.clear();
    boxes_.answers = {c.answer};
    const std::string_view edit = c.edit;
    if (edit == "type") {
      ChooseType(3);
      ASSERT_EQ(dialog_->Cells().size(), 120u);
      EXPECT_EQ(Cell(3).Key().code, 1234);
    } else if (edit == "key") {
      Put("5", 4);
    } else if (edit == "name") {
      Child<QLineEdit>(*dialog_, "edtName").setText(QStringLiteral("x"));
    }
    Press("btnCancel");
    ASSERT_EQ(boxes_.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Подтверждение"));
      EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Сохранить изменения раскладки?"));
      EXPECT_EQ(boxes_.shown[0].buttons, MessageButtons::kYesNoCancel);
    }
    EXPECT_EQ(dialog_->isVisible(), c.open);
    EXPECT_EQ(stored.type, c.storedType);
    if (c.storedType == 0) {
      EXPECT_EQ(stored.KeysToText(), storedKeys);
    }
    EXPECT_FALSE(dialog_->TakeCreated());
    dialog_.reset();
  }
}

TEST_F(LayoutEditorTest, ANameThatWindows1251CannotHoldIsRefused) {
  TDigiLayout stored(0, false);
  stored.name = "a";
  Open(&stored);
  Child<QLineEdit>(*dialog_, "edtName").setText(QStringLiteral("Сыр 奶酪"));
  Press("btnOk");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Ошибка"));
  EXPECT_EQ(boxes_.shown[0].text,
            QStringLiteral("Поле \"Название:\" содержит знаки, которых нет в кодировке "
                           "Windows-1251. Замените их."));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(stored.name, "a");
}

}  // namespace
}  // namespace configurator::ui
