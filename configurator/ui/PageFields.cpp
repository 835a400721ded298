#include "configurator/ui/PageFields.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/MessageBoxes.h"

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

std::optional<std::string> FieldText(const QLineEdit& field, const QString& caption,
                                     MessageBoxes& boxes) {
  auto text = ToCp1251(field.text().trimmed());
  if (!text) {
    boxes.Show(field.window(), {QStringLiteral("Ошибка"),
                                QStringLiteral("Поле \"%1\" содержит знак, которого нет в "
                                               "кодировке Windows-1251.")
                                    .arg(caption),
                                MessageIcon::kError});
  }
  return text;
}

}  // namespace configurator::ui
