/*
 * Provides free helpers for the label, logo and picture pages that hold their own name edits. It
 * has factories for slot name edits, page buttons, a right-aligned button row and attention notes.
 * It also has functions that map between a span of edits and stored names or settings fields.
 * Those functions index edits and fields in parallel, so edit i must be the slot whose field
 * follows first by i. Callers wire the buttons' clicks themselves.
 */
#include "configurator/ui/MediaPageParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

// Caps how many characters a slot name edit accepts.
constexpr int kSlotNameLength = 128;

}  // namespace

FileQuestion BitmapQuestion() {
  return {QStringLiteral("Выбор формата этикетки"), QStringLiteral("Графический файл (*.bmp)")};
}

QImage ImageOf(const platform::Bitmap& bitmap) {
  // The image has no alpha channel, so every pixel is written opaque; an empty bitmap yields a
  // null image.
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const platform::Rgb colour = bitmap.Pixel(x, y);
      image.setPixel(x, y, qRgb(colour.red, colour.green, colour.blue));
    }
  }
  return image;
}

// The edit is recorded nowhere, so the caller keeps it and passes it later, in slot order, to
// ShowNames, DraftNames and NameEditOf.
QLineEdit* NewSlotNameEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kSlotNameLength);
  return edit;
}

QLabel* NewAttentionNote(QWidget* parent, const QString& text) {
  // Escaping text keeps any markup characters in it literal; only the heading is rich text.
  auto* note = new QLabel(QStringLiteral("<b>ВНИМАНИЕ !</b><br>") + text.toHtmlEscaped(), parent);
  note->setFrameShape(QFrame::StyledPanel);
  note->setMargin(6);
  note->setWordWrap(true);
  return note;
}

QPushButton* NewPageButton(QWidget* page, const QString& caption, const QString& name) {
  // The page parents the button; no click is connected here.
  auto* button = new QPushButton(caption, page);
  button->setObjectName(name);
  return button;
}

QBoxLayout* NewButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The leading stretch takes the spare width, so the buttons sit at the right in list order.
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

void DraftNames(SettingsDraft& draft, std::span<QLineEdit* const> edits, SettingsField first,
                const QString& caption, std::span<std::string> names) {
  // Stops at the shorter span; for caption "X", edit i = 0 is captioned "X 1".
  for (size_t i = 0; i < edits.size() && i < names.size(); ++i) {
    names[i] = DraftText(draft, NumberedField(first, i),
                         QStringLiteral("%1 %2").arg(caption).arg(i + 1), edits[i]->text());
  }
}

void ShowNames(std::span<const std::string> names, std::span<QLineEdit* const> edits) {
  for (size_t i = 0; i < edits.size() && i < names.size(); ++i) {
    // Names are CP1251 bytes; only as many edits as there are names are filled, and the rest keep
    // their text.
    edits[i]->setText(FromCp1251(names[i]));
  }
}

QWidget* NameEditOf(SettingsField field, SettingsField first, std::span<QLineEdit* const> edits) {
  // With first as field n, field n + 1 gives the second edit; fields outside the span give
  // nullptr.
  const int index = static_cast<int>(field) - static_cast<int>(first);
  if (index < 0 || index >= static_cast<int>(edits.size())) return nullptr;
  return edits[static_cast<size_t>(index)];
}

}  // namespace configurator::ui
