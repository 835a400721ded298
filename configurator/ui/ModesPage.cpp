/*
 * Edits the two-group mode of the devices: alphabetic groups as an ordered list of letter ranges,
 * and numeric groups as an on switch and a product count. The constructor builds the tabs, wires
 * the buttons and loads the devices' stored modes. Load records what the widgets show as loaded_.
 * Edited compares the current values against loaded_, and a successful Save updates it. Each list
 * item carries its group's number in Qt::UserRole, so Values reads groups from item data and never
 * parses the shown text.
 */
#include "configurator/ui/ModesPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "configurator/data/Cp1251Text.h"
#include "configurator/data/Devices.h"
#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {

namespace {

// Range of the count spin box; setValue clamps a stored amount outside it.
constexpr int kLeastDigitsAmount = 1;
constexpr int kMostDigitsAmount = 50000;
constexpr int kGroupListWidth = 200;

// The item shows the group's text and keeps its number under UserRole, which GroupOf reads back.
QListWidgetItem* NewGroupItem(AlphaGroup group) {
  auto* item = new QListWidgetItem(FromCp1251(group.Text()));
  item->setData(Qt::UserRole, group.number);
  return item;
}

AlphaGroup GroupOf(const QListWidgetItem& item) {
  return AlphaGroup{static_cast<uint16_t>(item.data(Qt::UserRole).toUInt())};
}

}  // namespace

ModesPage::ModesPage(TDevices& devices, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent),
      devices_(devices),
      boxes_(boxes),
      alphaOn_(new QCheckBox(QStringLiteral("Включить алфавитные группы"), this)),
      groups_(new QListWidget(this)),
      firstLetter_(new QComboBox(this)),
      lastLetter_(new QComboBox(this)),
      digitsOn_(new QCheckBox(QStringLiteral("Включить цифровые группы"), this)),
      digitsAmount_(new QSpinBox(this)) {
  alphaOn_->setObjectName(QStringLiteral("cbAlphaRangeOn"));
  groups_->setObjectName(QStringLiteral("lbAlphaRanges"));
  firstLetter_->setObjectName(QStringLiteral("cbFirstLetter"));
  lastLetter_->setObjectName(QStringLiteral("cbLastLetter"));
  // Letter positions start at 1, so combo index i is position i + 1, which ChosenGroup relies on.
  for (int position = 1; position <= kAlphaLetters; ++position) {
    const QString letter = FromCp1251(AlphaLetter(position));
    firstLetter_->addItem(letter);
    lastLetter_->addItem(letter);
  }
  digitsOn_->setObjectName(QStringLiteral("cbDigitsRangeOn"));
  digitsAmount_->setObjectName(QStringLiteral("seDigitsAmount"));
  digitsAmount_->setRange(kLeastDigitsAmount, kMostDigitsAmount);

  auto* alphaPage = new QWidget;
  auto* letters = new QHBoxLayout;
  letters->addWidget(firstLetter_);
  letters->addWidget(new QLabel(QStringLiteral("-"), alphaPage));
  letters->addWidget(lastLetter_);
  letters->addStretch();
  auto* buttons = new QVBoxLayout;
  // Each group button is kept in groupButtons_ so that EnableGroups can switch all five together
  // with the check box.
  const auto addGroupButton = [this, buttons](const QString& caption, const QString& name,
                                              auto act) {
    QPushButton* button = NewButton(caption, name);
    connect(button, &QPushButton::clicked, this, act);
    groupButtons_.push_back(button);
    buttons->addWidget(button);
  };
  addGroupButton(QStringLiteral("Добавить"), QStringLiteral("bAlphaRange"), [this] { AddGroup(); });
  addGroupButton(QStringLiteral("Удалить"), QStringLiteral("bDelAlphaRange"),
                 [this] { RemoveGroup(); });
  addGroupButton(QStringLiteral("Изменить"), QStringLiteral("bChangeAlphaRange"),
                 [this] { ChangeGroup(); });
  // Up moves the selected row one place toward the top, and down one place toward the bottom.
  addGroupButton(QStringLiteral("Вверх"), QStringLiteral("bAlphaRangeUp"),
                 [this] { MoveGroup(-1); });
  addGroupButton(QStringLiteral("Вниз"), QStringLiteral("bAlphaRangeDown"),
                 [this] { MoveGroup(1); });
  buttons->addStretch();
  // A group is three characters: a narrow list keeps its buttons close.
  groups_->setFixedWidth(kGroupListWidth);
  // Column 2 takes all spare width, which keeps the list, its buttons and the letters at the left.
  auto* alphaGrid = new QGridLayout;
  alphaGrid->addWidget(groups_, 0, 0);
  alphaGrid->addLayout(buttons, 0, 1);
  alphaGrid->addLayout(letters, 1, 0);
  alphaGrid->setColumnStretch(2, 1);
  auto* alphaLayout = new QVBoxLayout(alphaPage);
  alphaLayout->addWidget(alphaOn_);
  alphaLayout->addLayout(alphaGrid);

  auto* digitsPage = new QWidget;
  auto* digitsForm = new QFormLayout;
  // The count field keeps its natural width instead of filling the row.
  digitsForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  digitsForm->addRow(QStringLiteral("Количество товаров в группах:"), digitsAmount_);
  auto* digitsLayout = new QVBoxLayout(digitsPage);
  digitsLayout->addWidget(digitsOn_);
  digitsLayout->addLayout(digitsForm);
  digitsLayout->addStretch();

  auto* kinds = new QTabWidget;
  kinds->setObjectName(QStringLiteral("ModeKinds"));
  kinds->addTab(alphaPage, QStringLiteral("Алфавитные группы"));
  kinds->addTab(digitsPage, QStringLiteral("Цифровые группы"));
  auto* modePage = new QWidget;
  auto* save = NewButton(QStringLiteral("Сохранить"), QStringLiteral("bAlphaRangesSave"));
  connect(save, &QPushButton::clicked, this, &ModesPage::Save);
  auto* saveRow = new QHBoxLayout;
  saveRow->addStretch();
  saveRow->addWidget(save);
  auto* modeLayout = new QVBoxLayout(modePage);
  modeLayout->addWidget(kinds);
  modeLayout->addLayout(saveRow);
  auto* modes = new QTabWidget(this);
  modes->setObjectName(QStringLiteral("ModeTabs"));
  // The page holds a single mode tab.
  modes->addTab(modePage, QStringLiteral("Режим1"));
  auto* page = new QVBoxLayout(this);
  page->addWidget(modes);

  // The alphabetic switch enables or disables the list, both letter boxes and the group buttons,
  // while the numeric switch affects only the count.
  connect(alphaOn_, &QCheckBox::toggled, this, &ModesPage::EnableGroups);
  connect(digitsOn_, &QCheckBox::toggled, digitsAmount_, &QSpinBox::setEnabled);
  // Loads last, after the connections, so the widgets start from the stored modes.
  Load(devices_.Modes());
}

QPushButton* ModesPage::NewButton(const QString& caption, const QString& name) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  return button;
}

void ModesPage::Load(const ModeRanges& stored) {
  alphaOn_->setChecked(stored.alphaRangeOn);
  groups_->clear();
  for (AlphaGroup group : stored.groups) groups_->addItem(NewGroupItem(group));
  // The letter choosers always restart at the first letter, whatever was chosen before.
  firstLetter_->setCurrentIndex(0);
  lastLetter_->setCurrentIndex(0);
  digitsOn_->setChecked(stored.digitsRangeOn);
  digitsAmount_->setValue(stored.digitsAmount);
  // Enabling is set directly because setChecked emits toggled only when the state changes, for
  // example when a stored off meets a box that is already unchecked.
  EnableGroups();
  digitsAmount_->setEnabled(stored.digitsRangeOn);
  // loaded_ is read back from the widgets rather than copied from stored, so a clamped count still
  // compares equal to what is shown and the page starts unedited.
  loaded_ = Values();
}

ModeRanges ModesPage::Values() const {
  ModeRanges values;
  values.alphaRangeOn = alphaOn_->isChecked();
  for (int row = 0; row < groups_->count(); ++row)
    values.groups.push_back(GroupOf(*groups_->item(row)));
  values.digitsRangeOn = digitsOn_->isChecked();
  values.digitsAmount = digitsAmount_->value();
  return values;
}

bool ModesPage::Save() {
  // On failure loaded_ stays as it was, so the page still counts as edited.
  if (!devices_.SaveModeRanges(Values())) {
    boxes_.Show(this, {QStringLiteral("Ошибка"),
                       QStringLiteral("Не удалось сохранить настройки \"Режима 2 групп\"."),
                       MessageIcon::kError});
    return false;
  }
  loaded_ = Values();
  // The confirmation uses the main window's title as its caption.
  boxes_.Show(this,
              {window()->windowTitle(), QStringLiteral("Настройки \"Режима 2 групп\" сохранены!"),
               MessageIcon::kNone});
  return true;
}

AlphaGroup ModesPage::ChosenGroup() const {
  // With the first and third letters chosen (indexes 0 and 2), the group runs from position 1 to
  // position 3.
  return AlphaGroupOf(firstLetter_->currentIndex() + 1, lastLetter_->currentIndex() + 1);
}

void ModesPage::AddGroup() {
  // Equal letters make a one-letter group, and nothing stops the same group being added twice.
  if (lastLetter_->currentIndex() < firstLetter_->currentIndex()) {
    boxes_.Show(this, {window()->windowTitle(),
                       QStringLiteral("Ошибка! Неправильный диапазон алфавитных групп!"),
                       MessageIcon::kNone});
    lastLetter_->setFocus();
    return;
  }
  groups_->addItem(NewGroupItem(ChosenGroup()));
}

// A group may run backwards once it is listed: only adding checks the order.
void ModesPage::ChangeGroup() {
  QListWidgetItem* item = groups_->currentItem();
  // With no selected row, the change is ignored.
  if (item == nullptr) return;
  const AlphaGroup group = ChosenGroup();
  item->setText(FromCp1251(group.Text()));
  item->setData(Qt::UserRole, group.number);
}

void ModesPage::RemoveGroup() {
  // Deleting an item removes it from its list; with no current item this deletes nullptr, which
  // does nothing.
  delete groups_->currentItem();
}

void ModesPage::MoveGroup(int step) {
  const int row = groups_->currentRow();
  const int target = row + step;
  // No selection gives row -1; moving the first row up gives target -1, and moving the last row
  // down gives target count. Each of these returns unchanged.
  if (row < 0 || target < 0 || target >= groups_->count()) return;
  // The same item is taken out and reinserted, so its UserRole number moves with it.
  QListWidgetItem* item = groups_->takeItem(row);
  groups_->insertItem(target, item);
  groups_->setCurrentRow(target);
}

void ModesPage::EnableGroups() {
  const bool on = alphaOn_->isChecked();
  groups_->setEnabled(on);
  firstLetter_->setEnabled(on);
  lastLetter_->setEnabled(on);
  for (QPushButton* button : groupButtons_) button->setEnabled(on);
}

}  // namespace configurator::ui
