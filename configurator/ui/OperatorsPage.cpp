/*
 * A page that edits the operators store: a list of number, initials and PLU range, entry fields,
 * and an auto-numbering switch. Each change goes to the store and is written at once through Save,
 * and an addition that cannot be written is taken back out of the store. ShowOperators rebuilds
 * the whole list from the store after every change, so the list never holds state of its own. Fill
 * must be called to show the store's numbering and its partial-read warning. The upload button
 * emits UploadClicked only while the store has operators.
 */
#include "configurator/ui/OperatorsPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/Cp1251.h"
#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

// Column 0 of each row carries the operator's id, so deletion does not depend on the number shown
// as text.
constexpr int kIdRole = Qt::UserRole;

const QString kSaveFailed = QStringLiteral("Ошибка сохранения списка операторовэ");

// Each spinner accepts only 1 through maximum.
QSpinBox* NewSpinner(QWidget* parent, const QString& name, int maximum, int value) {
  auto* spinner = new QSpinBox(parent);
  spinner->setObjectName(name);
  spinner->setRange(1, maximum);
  spinner->setValue(value);
  return spinner;
}

// A character Windows-1251 lacks is kept as "?", as the list then shows it.
std::string StoredName(const QString& typed) {
  // Both conversions are computed every time, because value_or takes its argument already
  // evaluated; the fallback is used only when ToCp1251 gives nothing.
  return ToCp1251(typed).value_or(common::Utf8ToCp1251(typed.toUtf8().toStdString()));
}

}  // namespace

// The PLU spinners start at 1 and at the maximum, so a new operator covers the whole PLU range
// unless it is narrowed.
OperatorsPage::OperatorsPage(TOperators& operators, MessageBoxes& boxes, ConfiguratorLog& log,
                             QWidget* parent)
    : QWidget(parent),
      operators_(operators),
      boxes_(boxes),
      log_(log),
      list_(new QTreeWidget(this)),
      number_(NewSpinner(this, QStringLiteral("seOperNum"), kMaxTypedOperatorId, 1)),
      name_(new QLineEdit(this)),
      password_(NewDigitsField(this, kOperatorPasswordLength, QStringLiteral("edtOperPassw"))),
      minPlu_(NewSpinner(this, QStringLiteral("seMinPLU"), kMaxOperatorPlu, 1)),
      maxPlu_(NewSpinner(this, QStringLiteral("seMaxPLU"), kMaxOperatorPlu, kMaxOperatorPlu)),
      autoNumbering_(new QCheckBox(QStringLiteral("Автонумерация"), this)),
      readInPart_(new QLabel(QStringLiteral("Файл операторов oper.dat прочитан не полностью: "
                                            "перед первой записью он сохраняется как "
                                            "oper.dat.bak."),
                             this)),
      upload_(new QPushButton(QStringLiteral("Загрузить в весы"), this)) {
  list_->setObjectName(QStringLiteral("OperList"));
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setHeaderLabels(
      {QStringLiteral("Номер"), QStringLiteral("Инициалы"), QStringLiteral("PLU")});
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  name_->setObjectName(QStringLiteral("edtOperName"));
  name_->setMaxLength(kOperatorNameLength);
  // Room for the widest letters the name may have.
  name_->setMinimumWidth(
      name_->fontMetrics().horizontalAdvance(QString(kOperatorNameLength + 1, QChar(0x0428))));
  password_->setEchoMode(QLineEdit::Password);
  password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
  autoNumbering_->setObjectName(QStringLiteral("cbAutoOperID"));
  autoNumbering_->setChecked(true);
  // Auto-numbering starts checked, so the typed number is disabled; Fill later sets both from the
  // store.
  number_->setEnabled(false);
  readInPart_->setObjectName(QStringLiteral("OperReadInPart"));
  readInPart_->setStyleSheet(QStringLiteral("color: #c00000;"));
  readInPart_->setWordWrap(true);
  // Stays hidden until Fill finds that the file was only read in part.
  readInPart_->hide();

  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel(QStringLiteral("c"), this));
  range->addWidget(minPlu_);
  range->addWidget(new QLabel(QStringLiteral("по"), this));
  range->addWidget(maxPlu_);
  range->addStretch();
  auto* fieldsBox = new QGroupBox(QStringLiteral("Оператор"), this);
  auto* fields = new QFormLayout(fieldsBox);
  fields->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  fields->addRow(QStringLiteral("Номер"), number_);
  fields->addRow(QStringLiteral("Имя оператора"), name_);
  fields->addRow(QStringLiteral("Пароль"), password_);
  fields->addRow(QStringLiteral("Диапазон PLU"), range);
  fields->addRow(autoNumbering_);

  upload_->setObjectName(QStringLiteral("sbUploadOper"));
  upload_->setStyleSheet(
      QStringLiteral("QPushButton:enabled { color: #c00000; font-weight: bold; }"));
  auto* buttons = new QHBoxLayout;
  for (auto [caption, name, handler] :
       {std::tuple{QStringLiteral("Добавить"), QStringLiteral("sbAddOper"),
                   &OperatorsPage::AddClicked},
        std::tuple{QStringLiteral("Удалить"), QStringLiteral("sbDeleteOper"),
                   &OperatorsPage::DeleteClicked}}) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Each handler is a private member function, connected through its pointer from the tuple.
    connect(button, &QPushButton::clicked, this, handler);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  buttons->addWidget(upload_);
  // The button goes through UploadRequested, so the signal is emitted only after the empty-list
  // check.
  connect(upload_, &QPushButton::clicked, this, &OperatorsPage::UploadRequested);
  // clicked fires only on a user's click, not on setChecked, so Fill updating the box does not
  // write the store.
  connect(autoNumbering_, &QCheckBox::clicked, this, &OperatorsPage::AutoNumberingClicked);

  auto* page = new QVBoxLayout(this);
  page->addWidget(list_, 1);
  page->addWidget(readInPart_);
  page->addWidget(fieldsBox);
  page->addLayout(buttons);
}

// The switch is taken from the store, not from the box, and the number field follows it.
void OperatorsPage::Fill() {
  autoNumbering_->setChecked(operators_.autoenum);
  number_->setEnabled(!operators_.autoenum);
  readInPart_->setVisible(operators_.ReadInPart());
  // -1 names no particular operator, so the first row is selected unless an operator has that id.
  ShowOperators(-1);
}

void OperatorsPage::ShowOperators(int32_t selectId) {
  list_->clear();
  QTreeWidgetItem* selected = nullptr;
  for (const TOperator& op : operators_.List()) {
    auto* item =
        new QTreeWidgetItem(list_, {QString::number(op.id), FromCp1251(op.name),
                                    QStringLiteral("%1 - %2").arg(op.minplu).arg(op.maxplu)});
    item->setData(0, kIdRole, op.id);
    // The first row is taken until a row with selectId replaces it. With ids 3, 5 and 7, selectId
    // 5 selects 5 and selectId 9 leaves 3 selected; if ids repeat, the last match wins.
    if (selected == nullptr || op.id == selectId) selected = item;
  }
  // An empty store leaves nothing selected.
  if (selected != nullptr) list_->setCurrentItem(selected);
}

// The numbering is stored at once; a failed write shows nothing.
void OperatorsPage::AutoNumberingClicked() {
  // The store's flag is set first, so the save that follows writes the new numbering.
  operators_.autoenum = autoNumbering_->isChecked();
  number_->setEnabled(!operators_.autoenum);
  Save();
}

void OperatorsPage::AddClicked() {
  // Only the name, password and number are checked; the PLU bounds go straight to AddOperator.
  const NewOperator added{.name = name_->text(),
                          .pwd = password_->text(),
                          .autoNumbered = autoNumbering_->isChecked(),
                          .typedId = number_->value()};
  if (const std::optional<OperatorRefusal> refusal = CheckNewOperator(operators_, added)) {
    // Focus moves to the refused field before the message box opens, so the user can correct it
    // afterwards.
    if (QWidget* field = FieldWidget(refusal->field)) field->setFocus();
    ShowError(QStringLiteral("Ошибка добавления оператора: ") + refusal->text);
    return;
  }
  // An auto-numbered operator gets the store's next free id; otherwise the typed number is used as
  // given.
  const int32_t id = added.autoNumbered ? operators_.NextFreeId() : added.typedId;
  // AddOperator takes the maximum PLU before the minimum.
  operators_.AddOperator(id, StoredName(added.name), maxPlu_->value(), minPlu_->value(),
                         added.pwd.toStdString());
  // What could not be written is not added: the list, the file and the scales agree.
  if (!Save()) {
    // The operator is removed again by the same id, so the store matches the file that was last
    // written.
    operators_.RemoveOperator(id);
    ShowError(kSaveFailed);
    return;
  }
  // The list is rebuilt with the new operator selected.
  ShowOperators(id);
}

void OperatorsPage::DeleteClicked() {
  const QTreeWidgetItem* item = list_->currentItem();
  // A current item can exist without being selected; both are required, or nothing is deleted.
  if (item == nullptr || !item->isSelected()) return;
  const MessageAnswer answer =
      boxes_.Show(this, {QStringLiteral("Подтверждение"),
                         QStringLiteral("Вы действительно хотите удалить оператора?"),
                         MessageIcon::kQuestion, MessageButtons::kYesNo, MessageAnswer::kNo});
  // The default answer is No, so pressing Enter does not delete.
  if (answer != MessageAnswer::kYes) return;
  // The id comes from the row's data role, not from its text.
  operators_.RemoveOperator(item->data(0, kIdRole).toInt());
  ShowOperators(-1);
  // The deletion stays in the store even when the write fails; only the message reports it.
  if (!Save()) ShowError(kSaveFailed);
}

void OperatorsPage::UploadRequested() {
  if (operators_.List().empty()) {
    ShowError(QStringLiteral("Пустой список операторов"));
    return;
  }
  emit UploadClicked();
}

bool OperatorsPage::Save() {
  std::string error;
  if (operators_.SaveOperators(error)) return true;
  // The store's reason goes to the log; the user sees only the fixed message.
  log_.Write("The operators are not saved: " + error);
  return false;
}

void OperatorsPage::ShowError(const QString& text) {
  boxes_.Show(this, {QStringLiteral("Ошибка"), text, MessageIcon::kError});
}

QWidget* OperatorsPage::FieldWidget(OperatorField field) {
  switch (field) {
    case OperatorField::kName:
      return name_;
    case OperatorField::kPassword:
      return password_;
    case OperatorField::kNumber:
      return number_;
  }
  // Reached only for a value outside the listed fields; AddClicked then skips moving the focus.
  return nullptr;
}

}  // namespace configurator::ui
