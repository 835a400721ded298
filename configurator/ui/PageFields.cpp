/*
 * Builds and reads the small input widgets that the settings pages share: digit-only fields sized
 * to their digits, folder fields with a chooser button, and helpers that turn field text into
 * draft numbers and write checked values back.
 */
#include "configurator/ui/PageFields.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace configurator::ui {

QLineEdit* NewDigitsField(QWidget* parent, int maxLength, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setMaxLength(maxLength);
  // The validator accepts only digits or no text at all, so FieldNumber sees nothing but digits.
  // The field is the validator's parent.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  // One digit more leaves the cursor room after the last.
  field->setMaximumWidth(WidthForDigits(*field, maxLength + 1));
  return field;
}

int WidthForDigits(const QLineEdit& field, int characters) {
  // As the field measures its own size hint, with digits in place of its default text.
  constexpr int kTextMargin = 2;
  const QMargins margins = field.textMargins();
  // Adds two margins on each side plus the field's own text margins, as the toolkit's size hint
  // does. For maxLength 3 the field measures "0000".
  const int text = field.fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('0'))) +
                   2 * kTextMargin + margins.left() + margins.right();
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
  // The style adds the frame, so the width follows the platform's look. Only the width of the
  // result is used.
  return field.style()
      ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, field.sizeHint().height()),
                         &field)
      .width();
}

std::optional<int> FieldNumber(const QLineEdit& field) {
  bool ok = false;
  // The prefix makes "" read as 0 and "42" read as "042", which is 42. A text beyond int range
  // fails toInt and yields nothing.
  const int number = (QStringLiteral("0") + field.text()).toInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

int DraftNumber(const QLineEdit& edit, SettingsField field, SettingsDraft& draft) {
  // An empty field is recorded for the checks, while the draft still gets 0.
  if (edit.text().isEmpty()) draft.emptyFields.insert(field);
  return FieldNumber(edit).value_or(0);
}

void ShowCorrected(QLineEdit& field, int value) {
  // Compares the read number, so "007" beside a value of 7 keeps its text. An unreadable field
  // differs from any value and is rewritten.
  if (FieldNumber(field) != value) field.setText(QString::number(value));
}

QLineEdit* NewFolderField(QWidget* page, const QString& name, const QString& chooserTitle) {
  auto* row = new QWidget(page);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* field = new QLineEdit(row);
  field->setObjectName(name);
  auto* choose = new QToolButton(row);
  choose->setText(QStringLiteral("..."));
  choose->setObjectName(name + QStringLiteral("Choose"));
  layout->addWidget(field);
  layout->addWidget(choose);
  // The page is the connection's context, so the lambda stops working with the page. The chooser
  // opens at the folder now typed.
  QObject::connect(choose, &QToolButton::clicked, page, [page, field, chooserTitle] {
    // The toolkit's own chooser, so that it speaks Russian with the rest; a
    // list of names, as a folder's type, size and date tell nothing here.
    QFileDialog chooser(page, chooserTitle, field->text());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    chooser.setViewMode(QFileDialog::List);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
      field->setText(chooser.selectedFiles().constFirst());
    }
  });
  return field;
}

SettingsField NumberedField(SettingsField first, size_t index) {
  // Counts on the enum numbering the fields one after another: first plus 2 is the third field.
  return static_cast<SettingsField>(static_cast<int>(first) + static_cast<int>(index));
}

void StyleLoadButton(QPushButton& button) {
  // The red bold look applies only while the button is enabled.
  button.setStyleSheet(
      QStringLiteral("QPushButton:enabled { color: #c00000; font-weight: bold; }"));
}

}  // namespace configurator::ui
