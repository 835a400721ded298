/*
 * Builds the page that edits the scales' three scroll rows and eight shop-name lines, and moves
 * their values between the stored common settings and the widgets. The constructor creates every
 * widget and wires the buttons to the page's signals. Fill writes stored values into the widgets
 * and then calls EnableShopLines, so the shop lines follow the import-file box. Collect reads the
 * widgets back into a draft, passing each text through DraftText under its numbered field.
 * FieldWidget maps a numbered field back to its line edit by its offset from the first field of
 * its group.
 */
#include "configurator/ui/ScrollShopPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

// What the scale's records hold of one text: its length is one byte.
constexpr int kRecordTextLength = 254;
// The scroll rows and the first two shop lines are edited in fields of this
// length; the other shop lines only meet the record's bound.
constexpr int kShortLineLength = 98;
// Index into kRowTypes of the still type: the type a new row starts with, and the fallback for a
// stored type outside the list.
constexpr int kStillType = 1;    // "неподвижно"
// Index into kRowSpeeds of the normal speed, used the same way as kStillType.
constexpr int kNormalSpeed = 1;  // "нормально"

// An item's position is the stored value, because Collect saves currentIndex and Fill restores it,
// so reordering these items changes what stored numbers mean.
const QStringList kRowTypes{QStringLiteral("прокрутка влево"), QStringLiteral("неподвижно"),
                            QStringLiteral("прокрутка вправо"), QStringLiteral("\"выметание\""),
                            QStringLiteral("мигание")};
const QStringList kRowSpeeds{QStringLiteral("медленно"), QStringLiteral("нормально"),
                             QStringLiteral("быстро")};
// Ten sizes, so a stored font outside 0..9 is shown as the first one.
const QStringList kFontSizes{
    QStringLiteral("S1, размер 5х7"),   QStringLiteral("S2, размер 6х10"),
    QStringLiteral("S3, размер 7х12"),  QStringLiteral("S4, размер 7х16"),
    QStringLiteral("S5, размер 9х22"),  QStringLiteral("M1, размер 10х14"),
    QStringLiteral("M2, размер 12х20"), QStringLiteral("M3, размер 14х24"),
    QStringLiteral("M4, размер 14х32"), QStringLiteral("M5, размер 18х44")};

// The stored index, or fallback when the list has no such item.
void ShowIndex(QComboBox& list, int index, int fallback) {
  // Example: a stored type of 7 on the five-item type list is out of range, so index 1, the still
  // type, is shown instead; a negative index falls back the same way.
  list.setCurrentIndex(index >= 0 && index < list.count() ? index : fallback);
}

// A framed label, used for the warning note under each group box.
QLabel* NewNote(const QString& text, QWidget* parent) {
  auto* note = new QLabel(text, parent);
  note->setFrameShape(QFrame::StyledPanel);
  note->setMargin(4);
  return note;
}

}  // namespace

ScrollShopPage::ScrollShopPage(QWidget* parent)
    : SettingsPage(parent),
      noScrollMessages_(new QCheckBox(QStringLiteral("Не использовать бегущие строки"), this)),
      alignment_(NewList({QStringLiteral("по центру"), QStringLiteral("по левому краю")},
                         QStringLiteral("cbShopNameAligment"))),
      fromImportFile_(
          new QCheckBox(QStringLiteral("Загрузка названия магазина через файл импорта"), this)),
      load_(new QPushButton(QStringLiteral("Загрузить в весы"), this)) {
  noScrollMessages_->setObjectName(QStringLiteral("cbNoScrollMessages"));
  // Starts checked; Fill replaces this with the stored value.
  noScrollMessages_->setChecked(true);
  fromImportFile_->setObjectName(QStringLiteral("cbAutoSNLoad"));

  auto* scrollBox = new QGroupBox(QStringLiteral("Бегущие строки"), this);
  auto* scrollGrid = new QGridLayout;
  scrollGrid->addWidget(new QLabel(QStringLiteral("Текст бегущей строки"), scrollBox), 0, 1);
  scrollGrid->addWidget(new QLabel(QStringLiteral("Вид отображения"), scrollBox), 0, 2);
  scrollGrid->addWidget(new QLabel(QStringLiteral("Скорость отображения"), scrollBox), 0, 3);
  // Grid row 0 holds the column headers, so row index i sits at grid row i+1, and the object names
  // count from 1 as well.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    rows_[i] = new QLineEdit(scrollBox);
    rows_[i]->setObjectName(QStringLiteral("edtRow%1").arg(row));
    rows_[i]->setMaxLength(kShortLineLength);
    types_[i] = NewList(kRowTypes, QStringLiteral("cbRowType%1").arg(row));
    // A new row starts still and at normal speed, the same values Fill falls back to.
    types_[i]->setCurrentIndex(kStillType);
    speeds_[i] = NewList(kRowSpeeds, QStringLiteral("cbRowSpeed%1").arg(row));
    speeds_[i]->setCurrentIndex(kNormalSpeed);
    scrollGrid->addWidget(new QLabel(QString::number(row), scrollBox), row, 0);
    scrollGrid->addWidget(rows_[i], row, 1);
    scrollGrid->addWidget(types_[i], row, 2);
    scrollGrid->addWidget(speeds_[i], row, 3);
  }
  // Only the text column grows when the page widens.
  scrollGrid->setColumnStretch(1, 1);
  auto* scrollLayout = new QVBoxLayout(scrollBox);
  scrollLayout->addLayout(scrollGrid);
  auto* scrollOptions = new QHBoxLayout;
  scrollOptions->addWidget(noScrollMessages_);
  scrollOptions->addStretch();
  scrollOptions->addWidget(NewNote(
      QStringLiteral("ВНИМАНИЕ !     Во все весы загружается одни и те же бегущие строки. "),
      scrollBox));
  scrollLayout->addLayout(scrollOptions);

  auto* shopBox = new QGroupBox(QStringLiteral("Название магазина"), this);
  auto* shopGrid = new QGridLayout;
  shopGrid->addWidget(new QLabel(QStringLiteral("Название магазина "), shopBox), 0, 1);
  shopGrid->addWidget(new QLabel(QStringLiteral("Размер шрифта"), shopBox), 0, 2);
  for (size_t i = 0; i < shopLines_.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    shopLines_[i] = new QLineEdit(shopBox);
    shopLines_[i]->setObjectName(QStringLiteral("edtShop%1").arg(line));
    shopLines_[i]->setMaxLength(i < 2 ? kShortLineLength : kRecordTextLength);
    fonts_[i] = NewList(kFontSizes, QStringLiteral("cbFontSize%1").arg(line));
    shopGrid->addWidget(new QLabel(QString::number(line), shopBox), line, 0);
    shopGrid->addWidget(shopLines_[i], line, 1);
    shopGrid->addWidget(fonts_[i], line, 2);
  }
  shopGrid->setColumnStretch(1, 1);
  auto* shopLayout = new QVBoxLayout(shopBox);
  shopLayout->addLayout(shopGrid);
  auto* shopOptions = new QHBoxLayout;
  shopOptions->addWidget(new QLabel(QStringLiteral("Выравнивание:"), shopBox));
  shopOptions->addWidget(alignment_);
  shopOptions->addSpacing(24);
  shopOptions->addWidget(fromImportFile_);
  shopOptions->addStretch();
  shopOptions->addWidget(NewNote(
      QStringLiteral("ВНИМАНИЕ !     Во все весы загружается одно и то же название магазина. "),
      shopBox));
  shopLayout->addLayout(shopOptions);

  load_->setObjectName(QStringLiteral("ScrollShopLoad"));
  load_->setToolTip(QStringLiteral("Загрузить в весы бегущую строку и название магазина"));
  StyleLoadButton(*load_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Cancel and Save are only passed on as the page's signals; the page itself does nothing else
  // when they are clicked.
  for (auto [caption, name, signal] :
       {std::tuple{QStringLiteral("Отмена"), QStringLiteral("ScrollShopCancel"),
                   &ScrollShopPage::CancelClicked},
        std::tuple{QStringLiteral("Сохранить"), QStringLiteral("ScrollShopSave"),
                   &ScrollShopPage::SaveClicked}}) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, signal);
    buttons->addWidget(button);
  }
  // Load goes last, after Cancel and Save, and is kept in load_ so that LoadButton can reach it.
  buttons->addWidget(load_);
  connect(load_, &QPushButton::clicked, this, &ScrollShopPage::LoadClicked);

  auto* page = new QVBoxLayout(this);
  page->addWidget(scrollBox);
  page->addWidget(shopBox);
  page->addStretch();
  page->addLayout(buttons);

  // Toggling the import-file box enables or disables all shop lines and fonts together.
  connect(fromImportFile_, &QCheckBox::toggled, this, &ScrollShopPage::EnableShopLines);
}

// Creates a combo box with the given items and object name; the chosen item's index is what the
// settings store.
QComboBox* ScrollShopPage::NewList(const QStringList& items, const QString& name) {
  auto* list = new QComboBox(this);
  list->setObjectName(name);
  list->addItems(items);
  return list;
}

// When the name comes from the import files, the lines and fonts are greyed out but keep their
// text, and Collect still reads them.
void ScrollShopPage::EnableShopLines() {
  const bool own = !fromImportFile_->isChecked();
  for (QLineEdit* line : shopLines_) line->setEnabled(own);
  for (QComboBox* font : fonts_) font->setEnabled(own);
}

void ScrollShopPage::Fill(const CommonSettings& settings) {
  const ScrollRows& scroll = settings.scroll;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The scale shows an empty row as one blank, and so does the page.
    rows_[i]->setText(scroll.rows[i].empty() ? QStringLiteral(" ") : FromCp1251(scroll.rows[i]));
    ShowIndex(*types_[i], scroll.types[i], kStillType);
    ShowIndex(*speeds_[i], scroll.speeds[i], kNormalSpeed);
  }
  noScrollMessages_->setChecked(scroll.noScrollMessages);
  const ShopNames& shop = settings.shop;
  for (size_t i = 0; i < shopLines_.size(); ++i) {
    const bool blankFirst = i == 0 && shop.lines[i].empty();
    shopLines_[i]->setText(blankFirst ? QStringLiteral(" ") : FromCp1251(shop.lines[i]));
    ShowIndex(*fonts_[i], shop.fonts[i], 0);
  }
  ShowIndex(*alignment_, shop.alignment, 0);
  fromImportFile_->setChecked(shop.fromImportFile);
  // Called directly because setChecked emits toggled only when the state changes, so without this
  // call an unchanged box would leave the lines' enabled state stale.
  EnableShopLines();
}

// Every combo box always has a current item, so each stored index is a valid position in its list.
void ScrollShopPage::Collect(SettingsDraft& draft) const {
  ScrollRows& scroll = draft.settings.scroll;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The caption carries the 1-based row number; for example, index 2 gives "Текст бегущей строки
    // 3".
    scroll.rows[i] =
        DraftText(draft, NumberedField(SettingsField::kScrollRow1, i),
                  QStringLiteral("Текст бегущей строки %1").arg(i + 1), rows_[i]->text());
    scroll.types[i] = types_[i]->currentIndex();
    scroll.speeds[i] = speeds_[i]->currentIndex();
  }
  scroll.noScrollMessages = noScrollMessages_->isChecked();
  ShopNames& shop = draft.settings.shop;
  for (size_t i = 0; i < shopLines_.size(); ++i) {
    shop.lines[i] =
        DraftText(draft, NumberedField(SettingsField::kShopName1, i),
                  QStringLiteral("Название магазина %1").arg(i + 1), shopLines_[i]->text());
    shop.fonts[i] = fonts_[i]->currentIndex();
  }
  shop.alignment = alignment_->currentIndex();
  shop.fromImportFile = fromImportFile_->isChecked();
}

// No field here is a number that a check changes.
void ScrollShopPage::ShowCorrections(const CommonSettings& /*settings*/) {}

// Example: field kScrollRow1 + 2 gives offset 2 and the third row's edit. A field before a group's
// base gives a negative offset and fails that group's test. Each group's fields are taken to
// follow its first field in the enum's order.
QWidget* ScrollShopPage::FieldWidget(SettingsField field) {
  const int scrollRow = static_cast<int>(field) - static_cast<int>(SettingsField::kScrollRow1);
  if (scrollRow >= 0 && scrollRow < static_cast<int>(rows_.size())) {
    return rows_.at(static_cast<size_t>(scrollRow));
  }
  const int shopLine = static_cast<int>(field) - static_cast<int>(SettingsField::kShopName1);
  if (shopLine >= 0 && shopLine < static_cast<int>(shopLines_.size())) {
    return shopLines_.at(static_cast<size_t>(shopLine));
  }
  // Fonts, types, speeds and the check boxes map to no field here, and so does any field held by
  // another page.
  return nullptr;
}

}  // namespace configurator::ui
