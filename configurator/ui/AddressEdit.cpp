/*
 * Builds a row of digit-only octet fields and moves focus between them from their own edits and
 * key presses. The constructor makes this widget the event filter of every field and ties each
 * field's textEdited to OnEdited with that field's index. OnEdited moves forward after a third
 * digit, and eventFilter handles paste, Backspace, dot or comma, and beeps at other printable
 * keys. movedInto_ carries state from OnEdited to the next key press, so a dot typed right after
 * an automatic move is swallowed instead of moving again. Enter checks every part before it writes
 * any.
 */
#include "configurator/ui/AddressEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>
#include <utility>

#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

constexpr int kOctetDigits = 3;
constexpr int kMaxOctet = 255;

// Up to three digits of at most 255; anything else never reaches the field.
class OctetValidator : public QValidator {
 public:
  using QValidator::QValidator;

  // Empty is Intermediate, so a field can be cleared. More than three characters, a non-digit, or
  // a value above 255 is Invalid. For example, "256" gives Invalid and "025" reads as 25 and gives
  // Acceptable.
  State validate(QString& input, int& /*position*/) const override {
    if (input.isEmpty()) return Intermediate;
    if (input.size() > kOctetDigits) return Invalid;
    if (!std::ranges::all_of(input, [](QChar c) { return c >= u'0' && c <= u'9'; })) {
      return Invalid;
    }
    return input.toInt() <= kMaxOctet ? Acceptable : Invalid;
  }
};

// Runs the same validator on a copy, because validate takes its text by non-const reference. Only
// Acceptable counts, so an empty part is not an octet.
bool IsOctet(const QString& text) {
  int position = 0;
  QString copy = text;
  return OctetValidator().validate(copy, position) == QValidator::Acceptable;
}

// A comma counts as a dot.
bool IsSeparator(const QString& typed) {
  return typed == QStringLiteral(".") || typed == QStringLiteral(",");
}

}  // namespace

AddressEdit::AddressEdit(const QStringList& octetNames, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (const QString& name : octetNames) {
    // A dot label goes before every field except the first.
    if (!octets_.empty()) row->addWidget(new QLabel(QStringLiteral("."), this));
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setMaxLength(kOctetDigits);
    field->setValidator(new OctetValidator(field));
    field->setAlignment(Qt::AlignCenter);
    // The width comes from four digit widths, one more than the field accepts.
    field->setFixedWidth(WidthForDigits(*field, kOctetDigits + 1));
    field->installEventFilter(this);
    // The index is captured by value, so each field's lambda reports its own position in octets_.
    const int index = static_cast<int>(octets_.size());
    connect(field, &QLineEdit::textEdited, this, [this, index] { OnEdited(index); });
    octets_.push_back(field);
    row->addWidget(field);
  }
  row->addStretch();
  // Focus given to the whole widget lands in the first field.
  if (!octets_.empty()) setFocusProxy(octets_.front());
}

QLineEdit& AddressEdit::Octet(int index) const {
  return *octets_.at(static_cast<size_t>(index));
}

bool AddressEdit::Enter(const QString& dotted) {
  const QStringList parts = dotted.trimmed().split(QLatin1Char('.'));
  if (parts.size() > Count()) return false;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QLineEdit& field = Octet(static_cast<int>(i));
    // A read-only field is accepted only when the part equals its present text, so "10.0" passes
    // over a read-only "10" but "11.0" does not.
    if (!IsOctet(parts[i]) || (field.isReadOnly() && field.text() != parts[i])) return false;
  }
  // Writing starts only after every part has passed, so a failed call leaves all fields as they
  // were.
  for (qsizetype i = 0; i < parts.size(); ++i) Octet(static_cast<int>(i)).setText(parts[i]);
  // setText does not emit textEdited, so OnEdited does not jump ahead here. For example, "10.0.1"
  // fills three fields and leaves the cursor at the end of the third.
  FocusOctet(static_cast<int>(parts.size()) - 1, true);
  return true;
}

// Returns -1 for any object that is not one of the fields, which lets eventFilter pass other
// objects to QWidget.
int AddressEdit::IndexOf(const QObject* field) const {
  const auto found = std::ranges::find(octets_, field);
  return found == octets_.end() ? -1 : static_cast<int>(found - octets_.begin());
}

// atEnd puts the cursor after the text, for going on typing or deleting. Otherwise the whole text
// is selected, so the next digit replaces it.
void AddressEdit::FocusOctet(int index, bool atEnd) {
  QLineEdit& field = Octet(index);
  field.setFocus();
  if (atEnd) {
    field.deselect();
    field.end(false);
  } else {
    field.selectAll();
  }
}

// Moves on only when the third digit was typed at the end. For example, "12" plus a typed 3 leaves
// the cursor at 3 and focus moves on, while inserting a digit before the end keeps focus here. The
// last field never moves on.
void AddressEdit::OnEdited(int index) {
  const QLineEdit& field = Octet(index);
  if (index + 1 < Count() && field.text().size() == kOctetDigits &&
      field.cursorPosition() == kOctetDigits) {
    FocusOctet(index + 1, false);
    // Remembered so that eventFilter can swallow a dot typed right after this move.
    movedInto_ = &Octet(index + 1);
  }
}

bool AddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  // Every key press to a field clears this, so only the very next key after an automatic move is
  // treated as its separator.
  const bool justMovedHere = std::exchange(movedInto_, nullptr) == watched;
  const auto* key = static_cast<QKeyEvent*>(event);
  const QLineEdit& field = Octet(index);

  if (key->matches(QKeySequence::Paste)) {
    const QString pasted = QApplication::clipboard()->text();
    // A single number goes through the field's own checks.
    if (!pasted.contains(QLatin1Char('.'))) return false;
    // A dotted text fills the fields from the first, whichever field has focus.
    if (!Enter(pasted)) QApplication::beep();
    return true;
  }
  // Goes back only with the cursor at the start and no selection; otherwise Backspace edits the
  // field as usual.
  if (key->key() == Qt::Key_Backspace && index > 0 && field.cursorPosition() == 0 &&
      !field.hasSelectedText()) {
    FocusOctet(index - 1, true);
    return true;
  }
  const QString typed = key->text();
  if (IsSeparator(typed)) {
    // A separator is always consumed. It moves on only when the field has text, is not the last
    // field, and was not just reached by typing three digits.
    if (!justMovedHere && !field.text().isEmpty() && index + 1 < Count()) {
      FocusOctet(index + 1, false);
    }
    return true;
  }
  // Printable non-digits are refused with a beep. Digits, and keys without printable text such as
  // arrows, go on to the field.
  if (!typed.isEmpty() && typed[0].isPrint() && !typed[0].isDigit()) {
    QApplication::beep();
    return true;
  }
  return false;
}

}  // namespace configurator::ui
