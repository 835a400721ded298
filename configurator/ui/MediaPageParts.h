#pragma once

#include <QImage>
#include <QString>
#include <initializer_list>
#include <span>
#include <string>

#include "configurator/data/SettingsChecks.h"
#include "configurator/ui/MessageBoxes.h"
#include "platform/Bitmap.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the label, logo and picture pages share.
namespace configurator::ui {

// The chooser of the logo and picture files.
FileQuestion BitmapQuestion();

QImage ImageOf(const platform::Bitmap& bitmap);

// A slot name: at most 128 characters.
QLineEdit* NewSlotNameEdit(QWidget* parent, const QString& name);
// The framed note "ВНИМАНИЕ !" over text.
QLabel* NewAttentionNote(QWidget* parent, const QString& text);
// A button of the page's bottom row.
QPushButton* NewPageButton(QWidget* page, const QString& caption, const QString& name);
// The buttons, right-aligned.
QBoxLayout* NewButtonRow(std::initializer_list<QPushButton*> buttons);

// The names of the edits into names, each field numbered from first on and
// captioned "<caption> <n>" for a refusal.
void DraftNames(SettingsDraft& draft, std::span<QLineEdit* const> edits, SettingsField first,
                const QString& caption, std::span<std::string> names);
void ShowNames(std::span<const std::string> names, std::span<QLineEdit* const> edits);
// The edit of field when it is one of these, numbered from first on.
QWidget* NameEditOf(SettingsField field, SettingsField first, std::span<QLineEdit* const> edits);

}  // namespace configurator::ui
