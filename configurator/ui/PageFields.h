#pragma once

#include <QString>
#include <optional>
#include <string>

class QLineEdit;
class QWidget;

namespace configurator::ui {

class MessageBoxes;

// A field that takes at most maxLength digits.
QLineEdit* NewDigitsField(QWidget* parent, int maxLength, const QString& name);
// A digits field as a number, "0" prepended so that an empty field is 0;
// nothing when it is too long to be one.
std::optional<int> FieldNumber(const QLineEdit& field);
// The field's trimmed text in Windows-1251; nothing, after a message naming the
// field by its caption, when it holds a character the code page cannot.
std::optional<std::string> FieldText(const QLineEdit& field, const QString& caption,
                                     MessageBoxes& boxes);

}  // namespace configurator::ui
