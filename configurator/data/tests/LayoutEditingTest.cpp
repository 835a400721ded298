/*
 * Tests the keyboard layout editor. KeyboardCells places each keyboard type's keys on a grid with
 * the numbers they show. EditableKeyCount and each cell's reserved text mark the cells kept for
 * the totals, and PluNumberOf reads the PLU field. LayoutDraft copies a stored layout, or starts
 * empty from null, and takes edits through Click and SetType. StoreKeys is the only step that
 * writes the edits into a layout.
 */
#include "configurator/data/LayoutEditing.h"

#include <gtest/gtest.h>

#include <string>

namespace configurator {
namespace {

// Searches every cell for the given place and returns the first one found, or null when no cell
// sits there.
const KeyCell* CellAt(const std::vector<KeyCell>& cells, int row, int column) {
  for (const KeyCell& cell : cells) {
    if (cell.row == row && cell.column == column) return &cell;
  }
  return nullptr;
}

// Each type's grid: its size, and where its corner keys sit with the numbers
// they show.
TEST(LayoutEditingTest, EveryTypeLaysItsKeysOutInTheShapeOfItsKeyboard) {
  // Key is the position in the cell list, and shown is the number the cell displays. They differ
  // only for type 1: its bottom-left key 1 shows 49, and its top-right key 56 shows 8. Type 3
  // numbers keys from the top, so key 109 is bottom left; type 4 numbers them from the bottom.
  const struct {
    int type;
    int rows;
    int columns;
    int bottomLeftKey, bottomLeftShown;
    int topLeftKey, topLeftShown;
    int topRightKey, topRightShown;
  } cases[] = {
      {0, 7, 8, 1, 1, 49, 49, 56, 56},       {1, 7, 8, 1, 49, 49, 1, 56, 8},
      {2, 4, 8, 1, 1, 25, 25, 32, 32},       {3, 10, 12, 109, 109, 1, 1, 12, 12},
      {4, 10, 12, 1, 1, 109, 109, 120, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    const std::vector<KeyCell> cells = KeyboardCells(c.type, false);
    ASSERT_EQ(static_cast<int>(cells.size()), c.rows * c.columns);
    // Cells must come in key order 1, 2 and so on. CellAt returns the first cell at a place, so if
    // two cells shared a place, the later one would fail the "one per place" check.
    for (size_t n = 0; n < cells.size(); ++n) {
      ASSERT_EQ(cells[n].key, static_cast<int>(n) + 1);
      ASSERT_NE(CellAt(cells, cells[n].row, cells[n].column), nullptr);
      ASSERT_EQ(CellAt(cells, cells[n].row, cells[n].column)->key, cells[n].key) << "one per place";
    }
    const struct {
      int row, column, key, shown;
    } corners[] = {{c.rows - 1, 0, c.bottomLeftKey, c.bottomLeftShown},
                   {0, 0, c.topLeftKey, c.topLeftShown},
                   {0, c.columns - 1, c.topRightKey, c.topRightShown}};
    for (const auto& corner : corners) {
      const KeyCell* cell = CellAt(cells, corner.row, corner.column);
      ASSERT_NE(cell, nullptr) << corner.row << "," << corner.column;
      EXPECT_EQ(cell->key, corner.key) << corner.row << "," << corner.column;
      EXPECT_EQ(cell->shownNumber, corner.shown) << corner.row << "," << corner.column;
    }
  }
  // Type 5 has no grid.
  EXPECT_TRUE(KeyboardCells(5, false).empty());
}

// Only the 120-key keyboard numbered from the top parts its halves.
TEST(LayoutEditingTest, TheTopNumbered120KeyboardSetsKeys61To120Apart) {
  for (int type = 0; type < 5; ++type) {
    for (const KeyCell& cell : KeyboardCells(type, false)) {
      EXPECT_EQ(cell.belowGap, type == 3 && cell.key > 60) << type << " key " << cell.key;
    }
  }
  const std::vector<KeyCell> cells = KeyboardCells(3, false);
  // With 12 columns, key 60 ends row 4 and key 61 opens row 5, the first row with belowGap set.
  EXPECT_EQ(cells[59].row, 4);
  EXPECT_EQ(cells[60].row, 5);
}

// Without extended mode, a 56-key layout edits keys 1 to 54 and a 32-key layout keys 1 to 30. The
// last two cells carry the subtotal and total texts. Every other case keeps no cell and leaves
// reservedText null.
TEST(LayoutEditingTest, OutsideTheExtendedModeThe56And32KeyboardsKeepTheirTotalKeys) {
  const struct {
    int type;
    bool extended;
    int editable;
    int subtotalKey;  // 0: no cell is kept
  } cases[] = {
      {0, false, 54, 55}, {2, false, 30, 31}, {1, false, 56, 0}, {3, false, 120, 0},
      {4, false, 120, 0}, {0, true, 56, 0},   {2, true, 32, 0},  {5, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " extended " << c.extended);
    EXPECT_EQ(EditableKeyCount(c.type, c.extended), c.editable);
    for (const KeyCell& cell : KeyboardCells(c.type, c.extended)) {
      const char* expected = nullptr;
      if (c.subtotalKey != 0 && cell.key == c.subtotalKey) expected = kSubtotalCellText;
      if (c.subtotalKey != 0 && cell.key == c.subtotalKey + 1) expected = kTotalCellText;
      EXPECT_STREQ(cell.reservedText, expected) << cell.key;
    }
  }
}

// Blanks at either end are dropped. Any sign, inner blank, letter or seventh digit gives 0, and so
// does an empty field.
TEST(LayoutEditingTest, ThePluFieldAsksForANumberOfAtMostSixDigits) {
  const struct {
    const char* text;
    int32_t plu;
  } cases[] = {
      {"123", 123}, {" 42 ", 42},   {"000123", 123}, {"999999", 999999}, {"", 0},   {"  ", 0},
      {"0", 0},     {"1000000", 0}, {"12a", 0},      {"-5", 0},          {"+5", 0}, {"1 2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PluNumberOf(c.text), c.plu) << '"' << c.text << '"';
}

// A click on an assigned cell always clears it; an empty one takes the
// function when it is offered and chosen, else the PLU typed.
TEST(LayoutEditingTest, AClickAssignsAnEmptyCellAndClearsAnAssignedOne) {
  const struct {
    bool extended;
    CellKey before;
    const char* plu;
    bool function;
    CellKey after;
  } cases[] = {
      {false, {}, "123", false, {123, kPluKey}},
      {false, {123, kPluKey}, "77", false, {}},
      {false, {}, "", false, {}},
      {false, {}, "abc", false, {}},
      {true, {}, "", true, {121, kFunctionKey}},
      {true, {}, "5", true, {121, kFunctionKey}},
      {true, {121, kFunctionKey}, "5", false, {}},
      {false, {}, "5", true, {5, kPluKey}},  // no function is offered
      {false, {}, "", true, {}},
  };
  // An assigned starting cell is made by clicking the empty cell with the code as text, so that
  // path must itself work before the click under test.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "extended " << c.extended << " before " << c.before.code
                                    << " plu \"" << c.plu << "\" function " << c.function);
    // Outside extended mode, a click with the function chosen still takes the typed PLU, as the
    // cases with "5" show. Only in extended mode does it give function 121, whatever the PLU text.
    LayoutDraft draft(nullptr, c.extended);
    if (c.before.Assigned()) {
      draft.Click(7, std::to_string(c.before.code), c.before.kind == kFunctionKey);
      ASSERT_EQ(draft.Key(7), c.before);
    }
    draft.Click(7, c.plu, c.function);
    EXPECT_EQ(draft.Key(7), c.after);
  }
}

TEST(LayoutEditingTest, TheCellsKeptForTheTotalsCannotBeAssigned) {
  LayoutDraft draft(nullptr, false);
  draft.SetType(2);
  // Keys 31 and 32 of the type 2 keyboard are the reserved total cells, so these clicks leave them
  // unassigned. Key 30 is the last editable one.
  draft.Click(31, "5", false);
  draft.Click(32, "5", false);
  EXPECT_FALSE(draft.Key(31).Assigned());
  EXPECT_FALSE(draft.Key(32).Assigned());
  draft.Click(30, "5", false);
  EXPECT_TRUE(draft.Key(30).Assigned());
}

TEST(LayoutEditingTest, ANewLayoutOfThe32KeyboardGetsItsEditedKeysAndTheTotals) {
  LayoutDraft draft(nullptr, false);
  EXPECT_EQ(draft.Type(), 0);
  draft.SetType(2);
  draft.Click(1, "123", false);
  draft.Click(30, "999999", false);
  TDigiLayout layout(0, false);
  // The draft starts at type 0, and StoreKeys writes the draft's type as well as all its keys.
  // Each key becomes 88 characters of text with hex codes: 123 is 00007b and 999999 is 0f423f. The
  // total cells get function codes 16 and 17.
  draft.StoreKeys(layout);
  EXPECT_EQ(layout.type, 2);
  EXPECT_EQ(layout.keys.Count(), 32);
  const std::string text = layout.KeysToText();
  ASSERT_EQ(text.size(), 32u * 88u);
  const std::string kNoText(64, '0');
  EXPECT_EQ(text.substr(0, 88), "00000001002c0000007b0000" + kNoText);
  EXPECT_EQ(text.substr(88, 88), "00000002002c000000000000" + kNoText);
  EXPECT_EQ(text.substr(29 * 88, 88), "00000030002c000f423f0000" + kNoText);
  EXPECT_EQ(text.substr(30 * 88, 88), "00000031002c000000100100" + kNoText);
  EXPECT_EQ(text.substr(31 * 88, 88), "00000032002c000000110100" + kNoText);
}

TEST(LayoutEditingTest, TheExtendedModeSavesEveryKeyOfThe56Keyboard) {
  LayoutDraft draft(nullptr, true);
  // In extended mode keys 55 and 56 are ordinary cells, so they take a function and a PLU.
  draft.Click(55, "", true);
  draft.Click(56, "9", false);
  TDigiLayout layout(0, true);
  draft.StoreKeys(layout);
  EXPECT_EQ(layout.keys.FindKey(55)->code, 121);
  EXPECT_EQ(layout.keys.FindKey(55)->kind, kFunctionKey);
  EXPECT_EQ(layout.keys.FindKey(56)->code, 9);
  EXPECT_EQ(layout.keys.FindKey(56)->kind, kPluKey);
}

// The draft starts from the stored keys; a change of type shows the keys the
// layout has in the new grid and loses no edit made before it.
TEST(LayoutEditingTest, AChangeOfTypeKeepsTheStoredKeysAndTheEdits) {
  TDigiLayout stored(0, false);
  stored.keys.GetOrAddKey(3).code = 1234;
  stored.keys.GetOrAddKey(4).code = 5;
  // The draft reads keys 3 and 4 from the stored layout. Clicking the assigned key 4 clears it in
  // the draft only.
  LayoutDraft draft(&stored, false);
  EXPECT_EQ(draft.Key(3), (CellKey{1234, kPluKey}));
  draft.Click(4, "", false);  // cleared
  draft.SetType(3);
  ASSERT_EQ(draft.Cells().size(), 120u);
  draft.Click(100, "42", false);
  // Switching to type 0 and back must not drop key 100, which lies outside the 56-key grid.
  draft.SetType(0);
  draft.SetType(3);
  EXPECT_EQ(draft.Key(3), (CellKey{1234, kPluKey}));
  EXPECT_FALSE(draft.Key(4).Assigned());
  EXPECT_EQ(draft.Key(100), (CellKey{42, kPluKey}));
  // The total keys of the 56 keyboard become keys of the 120 one.
  EXPECT_EQ(draft.Key(55), (CellKey{16, kFunctionKey}));

  TDigiLayout saved(0, false);
  draft.StoreKeys(saved);
  EXPECT_EQ(saved.type, 3);
  EXPECT_EQ(saved.keys.FindKey(3)->code, 1234);
  EXPECT_EQ(saved.keys.FindKey(100)->code, 42);
  // The stored layout is changed only by a save.
  EXPECT_EQ(stored.type, 0);
  EXPECT_EQ(stored.keys.FindKey(4)->code, 5);
}

}  // namespace
}  // namespace configurator
