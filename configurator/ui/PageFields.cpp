#include "configurator/ui/PageFields.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace configurator::ui {

QLineEdit* NewDigitsField(QWidget* parent, int maxLength, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setMaxLength(maxLength);
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  return field;
}

std::optional<int> FieldNumber(const QLineEdit& field) {
  bool ok = false;
  const int number = (QStringLiteral("0") + field.text()).toInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

int DraftNumber(const QLineEdit& edit, SettingsField field, SettingsDraft& draft) {
  if (edit.text().isEmpty()) draft.emptyFields.insert(field);
  return FieldNumber(edit).value_or(0);
}

void ShowCorrected(QLineEdit& field, int value) {
  if (FieldNumber(field) != value) field.setText(QString::number(value));
}

}  // namespace configurator::ui
