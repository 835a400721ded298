#pragma once

#include <QString>
#include <optional>

#include "configurator/data/SettingsChecks.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace configurator::ui {

// A field that takes at most maxLength digits, as wide as they need.
QLineEdit* NewDigitsField(QWidget* parent, int maxLength, const QString& name);
// The width of field when it shows characters digits and its frame.
int WidthForDigits(const QLineEdit& field, int characters);
// A digits field as a number, "0" prepended so that an empty field is 0;
// nothing when it is too long to be one.
std::optional<int> FieldNumber(const QLineEdit& field);
// The field's number for the draft (0 when it cannot be read), recorded as
// field when empty.
int DraftNumber(const QLineEdit& edit, SettingsField field, SettingsDraft& draft);
// A folder field with its "..." button that opens a folder chooser titled
// chooserTitle on page; the field is named name, the button name + "Choose".
// The field's parent is the row that holds both.
QLineEdit* NewFolderField(QWidget* page, const QString& name, const QString& chooserTitle);
// Shows value in the field when a check changed the number it holds.
void ShowCorrected(QLineEdit& field, int value);
// The index-th of fields numbered from first on.
SettingsField NumberedField(SettingsField first, size_t index);
// A button that loads the scales, in red as the pages show them.
void StyleLoadButton(QPushButton& button);

}  // namespace configurator::ui
