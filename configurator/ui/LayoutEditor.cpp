/*
 * Draws the keys of one keyboard layout as a grid of TCellButton cells and lets the technician
 * give each one a PLU number or, in the extended mode, a function. All edits work on a
 * LayoutDraft, not on the layout itself. The dialog builds its controls once, then builds the grid
 * for the draft's keyboard type and shows each cell's key; choosing another type rebuilds the
 * grid. A click hands the typed number or the chosen function to the draft and repaints that cell.
 * OK writes the name, the operator-key binding and the draft's keys into the given layout, or into
 * a new one held for TakeCreated; Cancel compares a fingerprint with the one taken at opening and
 * asks before edits are dropped.
 */
#include "configurator/ui/LayoutEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

// The colours of the keys: the tooltip yellow of an assigned key, the grey of
// an empty one, and the green of a function in the extended mode.
const QColor kAssignedColour(0xFF, 0xFF, 0xE1);
const QColor kEmptyColour(0xC0, 0xC0, 0xC0);
const QColor kFunctionColour(196, 255, 136);
constexpr int kGap = 10;
constexpr int kBindingColumnWidth = 170;

}  // namespace

TCellButton::TCellButton(const KeyCell& cell, QWidget* parent)
    : QAbstractButton(parent), cell_(cell) {
  // The object name carries the key number, for example Key7 for key 7, so a cell can be found by
  // its key.
  setObjectName(QStringLiteral("Key%1").arg(cell.key));
  setFixedSize(kSize, kSize);
  // A cell kept for a total has reservedText set and is disabled, so it never emits clicked and
  // can never be given a PLU.
  setEnabled(cell.reservedText == nullptr);
}

void TCellButton::Show(CellKey key, bool extendedMode) {
  key_ = key;
  extendedMode_ = extendedMode;
  // Only an assigned key gets a tooltip; the empty string removes an earlier tooltip once the key
  // is cleared. update() schedules the repaint that picks up the new key.
  setToolTip(key.Assigned() ? QStringLiteral("Артикул : %1").arg(key.code) : QString());
  update();
}

QString TCellButton::CodeText() const {
  // The reserved text wins over any key the draft holds for this cell.
  if (cell_.reservedText != nullptr) return QString::fromUtf8(cell_.reservedText);
  return key_.Assigned() ? QString::number(key_.code) : QString();
}

QColor TCellButton::Background() const {
  if (cell_.reservedText != nullptr || !key_.Assigned()) return kEmptyColour;
  // Outside the extended mode a function key is painted in the assigned yellow, the same as a PLU.
  return extendedMode_ && key_.kind == kFunctionKey ? kFunctionColour : kAssignedColour;
}

void TCellButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Background());
  // Disabled, reserved cells get dark grey text instead of the palette's text colour.
  const QColor ink = isEnabled() ? palette().color(QPalette::WindowText) : QColor(Qt::darkGray);
  painter.setPen(isDown() ? palette().color(QPalette::Dark) : QColor(Qt::gray));
  // The outline is shrunk by one pixel at the right and bottom so that a one-pixel pen stays
  // inside the 40 x 40 widget. A pressed cell gets the darker palette border.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  painter.setPen(ink);
  QFont numberFont = font();
  numberFont.setBold(true);
  numberFont.setPointSize(6);
  painter.setFont(numberFont);
  // The shown number sits in a small bold frame in the top left corner, from (2,2) to (20,17).
  const QRect numberFrame(QPoint(2, 2), QPoint(20, 17));
  painter.drawRect(numberFrame);
  painter.drawText(numberFrame, Qt::AlignCenter, QString::number(cell_.shownNumber));

  const QString code = CodeText();
  // A cell that is neither assigned nor reserved shows only its number.
  if (code.isEmpty()) return;
  QFont codeFont(QStringLiteral("Small Fonts"));
  codeFont.setPointSize(7);
  // Where the narrow font is missing, a text wider than the key is narrowed.
  const QRect codeBox = rect().adjusted(2, numberFrame.bottom(), -1, -1);
  const int codeWidth = QFontMetrics(codeFont).horizontalAdvance(code);
  // Example: the code box runs from x 2 to x 38, so it is 37 pixels wide. A code 50 pixels wide
  // gets a stretch of 100 * 37 / 50 = 74 percent, with integer division rounding down.
  if (codeWidth > codeBox.width()) codeFont.setStretch(100 * codeBox.width() / codeWidth);
  painter.setFont(codeFont);
  painter.drawText(codeBox, Qt::AlignLeft | Qt::AlignBottom, code);
}

TfrmLayout::TfrmLayout(TDigiLayout* layout, bool extendedMode, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), layout_(layout), boxes_(boxes), draft_(layout, extendedMode) {
  setObjectName(QStringLiteral("TfrmLayout"));
  setWindowTitle(QStringLiteral("Раскладка"));
  BuildControls();
  // The function picker and its label always exist, but they are shown only in the extended mode.
  labFuncKeys_->setVisible(extendedMode);
  cbFuncKeys_->setVisible(extendedMode);
  // Without a layout, the name keeps its placeholder text and the binding box stays unchecked.
  if (layout_ != nullptr) {
    edtName_->setText(FromCp1251(layout_->name));
    // Any non-zero bindkey counts as bound, while OK writes back only 1 or 0.
    cbLoadOperkey_->setChecked(layout_->bindkey != 0);
  }
  // The combo box is filled in the order of kKeyboardTypes, so the draft's type number serves
  // directly as the index.
  cmbLayoutType_->setCurrentIndex(draft_.Type());
  BuildGrid();
  ShowKeys();
  // Connected only after the first index is set, so setting it does not run OnTypeChosen and
  // rebuild the grid a second time.
  connect(cmbLayoutType_, &QComboBox::currentIndexChanged, this, &TfrmLayout::OnTypeChosen);
  // Taken last, once every control shows the layout, so an untouched dialog gives an equal
  // fingerprint and Cancel closes without asking.
  shownFingerprint_ = Fingerprint();
}

TfrmLayout::~TfrmLayout() = default;

void TfrmLayout::BuildControls() {
  edtName_ = new QLineEdit(QStringLiteral("<Новая раскладка>"), this);
  edtName_->setObjectName(QStringLiteral("edtName"));
  cmbLayoutType_ = new QComboBox(this);
  cmbLayoutType_->setObjectName(QStringLiteral("cmbLayoutType"));
  for (const KeyboardType& type : kKeyboardTypes)
    cmbLayoutType_->addItem(QString::fromUtf8(type.text));
  cbLoadOperkey_ = new QCheckBox(QStringLiteral("Привязать клавишу вызова оператора"), this);
  cbLoadOperkey_->setObjectName(QStringLiteral("cbLoadOperkey"));

  auto* binding = new QGroupBox(QStringLiteral("Привязка клавиш "), this);
  binding->setObjectName(QStringLiteral("grbBinding"));
  edtPLUNumber_ = NewDigitsField(binding, kMaxPluDigits, QStringLiteral("edtPLUNumber"));
  labFuncKeys_ = new QLabel(QStringLiteral("Функциональные кнопки:"), binding);
  labFuncKeys_->setObjectName(QStringLiteral("labFuncKeys"));
  cbFuncKeys_ = new QComboBox(binding);
  cbFuncKeys_->setObjectName(QStringLiteral("cbFuncKeys"));
  cbFuncKeys_->addItem(QString::fromUtf8(kVenderFunctionText));
  // Index -1 means that no function is chosen; OnCellClicked treats currentIndex() >= 0 as the
  // choice of a function.
  cbFuncKeys_->setCurrentIndex(-1);
  // A number typed and a function chosen exclude each other.
  connect(edtPLUNumber_, &QLineEdit::textEdited, this,
          [this] { cbFuncKeys_->setCurrentIndex(-1); });
  // activated fires only on the user's own choice, not on the resets to -1 made in code, so
  // clearing the field does not undo itself.
  connect(cbFuncKeys_, &QComboBox::activated, edtPLUNumber_, &QLineEdit::clear);
  grbKeyboard_ = new QGroupBox(QStringLiteral("Клавиатура "), binding);
  grbKeyboard_->setObjectName(QStringLiteral("grbKeyboard"));
  // keys_ holds the cells; BuildGrid sizes it to the keyboard, and the group box grows around it.
  keys_ = new QWidget(grbKeyboard_);
  (new QVBoxLayout(grbKeyboard_))->addWidget(keys_);

  auto* bindingColumn = new QVBoxLayout;
  bindingColumn->addWidget(new QLabel(QStringLiteral("Номер PLU:"), binding));
  bindingColumn->addWidget(edtPLUNumber_);
  bindingColumn->addSpacing(8);
  bindingColumn->addWidget(labFuncKeys_);
  bindingColumn->addWidget(cbFuncKeys_);
  bindingColumn->addStretch();
  auto* bindingRow = new QHBoxLayout(binding);
  auto* column = new QWidget(binding);
  // The binding column keeps one width for every keyboard, so only the grid side changes with the
  // type.
  column->setFixedWidth(kBindingColumnWidth);
  column->setLayout(bindingColumn);
  bindingColumn->setContentsMargins(0, 0, 0, 0);
  bindingRow->addWidget(column);
  bindingRow->addWidget(grbKeyboard_);

  auto* properties = new QWidget(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Название:"), edtName_);
  form->addRow(QStringLiteral("Тип:"), cmbLayoutType_);
  form->addRow(cbLoadOperkey_);
  auto* page = new QVBoxLayout(properties);
  page->addLayout(form);
  page->addWidget(binding);
  auto* tabs = new QTabWidget(this);
  tabs->addTab(properties, QStringLiteral("Свойства раскладки"));

  auto* ok = new QPushButton(QStringLiteral("&Ок"), this);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Отмена"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(ok, &QPushButton::clicked, this, &TfrmLayout::OnOk);
  connect(cancel, &QPushButton::clicked, this, &TfrmLayout::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* dialog = new QVBoxLayout(this);
  // The fixed-size constraint makes the dialog shrink or grow to fit its contents each time
  // BuildGrid resizes keys_ for another keyboard type.
  dialog->setSizeConstraint(QLayout::SetFixedSize);
  dialog->addWidget(tabs);
  dialog->addLayout(buttons);
}

// The cells in the shape of the keyboard, on a pitch a little wider than a
// key; the halves of a parted keyboard a gap apart.
void TfrmLayout::BuildGrid() {
  // The old cells are deleted by hand because their parent, keys_, outlives every rebuild.
  for (TCellButton* cell : cells_) delete cell;
  cells_.clear();
  const KeyboardType& keyboard = *FindKeyboardType(draft_.Type());
  // The gap is added only when the keyboard type is split, that is when gapAfterKey > 0.
  const int gap = keyboard.gapAfterKey > 0 ? kGap : 0;
  constexpr int kSpacing = TCellButton::kPitch - TCellButton::kSize;
  // kSpacing is 44 - 40 = 4, because no spacing is needed after the last column or row. For 10
  // columns by 4 rows with a gap, the size is 10 * 44 - 4 = 436 by 4 * 44 - 4 + 10 = 182 pixels.
  keys_->setFixedSize(keyboard.columns * TCellButton::kPitch - kSpacing,
                      keyboard.rows * TCellButton::kPitch - kSpacing + gap);
  for (const KeyCell& cellPlace : draft_.Cells()) {
    auto* cell = new TCellButton(cellPlace, keys_);
    cell->move(cellPlace.column * TCellButton::kPitch,
               cellPlace.row * TCellButton::kPitch + (cellPlace.belowGap ? gap : 0));
    // The lambda captures the cell pointer; the connection ends when that cell is deleted at the
    // next rebuild.
    connect(cell, &TCellButton::clicked, this, [this, cell] { OnCellClicked(*cell); });
    // Children added to a widget that is already visible stay hidden until shown, which is the
    // case after a type change.
    cell->show();
    cells_.push_back(cell);
  }
}

void TfrmLayout::ShowKeys() {
  for (TCellButton* cell : cells_) cell->Show(draft_.Key(cell->Cell().key), draft_.ExtendedMode());
}

void TfrmLayout::OnTypeChosen(int type) {
  // The draft gets the new type before the rebuild, because BuildGrid reads both the type and the
  // cells from the draft.
  draft_.SetType(type);
  BuildGrid();
  ShowKeys();
}

void TfrmLayout::OnCellClicked(TCellButton& cell) {
  const int key = cell.Cell().key;
  // The draft works out what the key becomes from the PLU text as typed and from whether a
  // function is chosen.
  draft_.Click(key, edtPLUNumber_->text().toStdString(), cbFuncKeys_->currentIndex() >= 0);
  cell.Show(draft_.Key(key), draft_.ExtendedMode());
  // Both inputs are reset after every click, so each assignment needs a fresh number or a fresh
  // choice.
  edtPLUNumber_->clear();
  cbFuncKeys_->setCurrentIndex(-1);
}

std::string TfrmLayout::Fingerprint() const {
  // The keys pass through a scratch layout of the draft's type and mode, so KeysToText renders
  // them through the same StoreKeys path that OK uses.
  TDigiLayout keys(static_cast<uint8_t>(draft_.Type()), draft_.ExtendedMode());
  draft_.StoreKeys(keys);
  // The fingerprint is the name, a newline, 1 or 0 for the binding box, then the text of the keys.
  return edtName_->text().toStdString() + '\n' + (cbLoadOperkey_->isChecked() ? "1" : "0") +
         keys.KeysToText();
}

// A name shown as it was read goes back as the same bytes, even those that
// the code page leaves undefined.
std::optional<std::string> TfrmLayout::NameBytes() const {
  if (layout_ != nullptr && edtName_->text() == FromCp1251(layout_->name)) return layout_->name;
  // An empty optional means the text cannot be written in Windows-1251, and OnOk refuses it.
  return ToCp1251(edtName_->text());
}

void TfrmLayout::OnOk() {
  const std::optional<std::string> name = NameBytes();
  if (!name) {
    boxes_.Show(this, {.caption = QStringLiteral("Ошибка"),
                       .text = QStringLiteral("Поле \"Название:\" содержит знаки, которых нет в "
                                              "кодировке Windows-1251. Замените их."),
                       .icon = MessageIcon::kError});
    // The dialog stays open, with the focus on the name so it can be corrected.
    edtName_->setFocus();
    return;
  }
  TDigiLayout* layout = layout_;
  // A new layout is made only at OK, with the draft's type and mode. It stays owned here until
  // TakeCreated is called.
  if (layout == nullptr) {
    created_ =
        std::make_unique<TDigiLayout>(static_cast<uint8_t>(draft_.Type()), draft_.ExtendedMode());
    layout = created_.get();
  }
  layout->name = *name;
  layout->bindkey = cbLoadOperkey_->isChecked() ? 1 : 0;
  draft_.StoreKeys(*layout);
  accept();
}

void TfrmLayout::reject() {
  // Escape and the window's close button reach this method as well as Cancel, because QDialog
  // sends them to reject().
  if (Fingerprint() != shownFingerprint_) {
    switch (boxes_.Show(
        this, {QStringLiteral("Подтверждение"), QStringLiteral("Сохранить изменения раскладки?"),
               MessageIcon::kQuestion, MessageButtons::kYesNoCancel, MessageAnswer::kYes})) {
      case MessageAnswer::kYes:
        // Yes acts as OK. If the name cannot be stored, OnOk keeps the dialog open and this
        // returns without closing it.
        OnOk();
        return;
      case MessageAnswer::kNo:
        break;
      // Cancel, or a box closed without an answer, leaves the dialog open with its edits.
      default:
        return;
    }
  }
  QDialog::reject();
}

}  // namespace configurator::ui
