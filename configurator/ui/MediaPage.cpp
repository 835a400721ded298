/*
 * Builds the shared parts of a library-slot page: a run of slot name edits, the save, cancel and
 * load button row, and helpers for bitmap files, images and warning notes. AddNameEdit must be
 * called in slot order, because index i of names_ is both slot i and the settings field that
 * follows firstName_ by i. FieldWidget, ShowNames and DraftNames all rely on that mapping.
 * NewButtonRow forwards each button's click to one of the page's own signals and keeps the load
 * button, so LoadButton works only after the row is built.
 */
#include "configurator/ui/MediaPage.h"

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

MediaPage::MediaPage(SettingsField firstName, QWidget* parent)
    : SettingsPage(parent), firstName_(firstName) {}

QWidget* MediaPage::FieldWidget(SettingsField field) {
  // Slot fields are taken as consecutive: with firstName_ as field n, field n + 2 gives index 2,
  // the third edit, while fields before n or past the last edit give nullptr.
  const int index = static_cast<int>(field) - static_cast<int>(firstName_);
  if (index < 0 || index >= static_cast<int>(names_.size())) return nullptr;
  return names_[static_cast<size_t>(index)];
}

QLineEdit* MediaPage::AddNameEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kSlotNameLength);
  names_.push_back(edit);
  return edit;
}

QBoxLayout* MediaPage::NewButtonRow(const QString& saveName, const QString& cancelName,
                                    const QString& loadCaption, const QString& loadName) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  // Each button's clicked signal is forwarded to a signal of the page, so subclasses connect to
  // SaveClicked and the others instead of to the buttons.
  auto add = [this, row](const QString& caption, const QString& name, void (MediaPage::*signal)()) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, signal);
    row->addWidget(button);
    return button;
  };
  add(QStringLiteral("Сохранить"), saveName, &MediaPage::SaveClicked);
  add(QStringLiteral("Отмена"), cancelName, &MediaPage::CancelClicked);
  // Only the load button is kept, since LoadButton dereferences load_, which stays null until this
  // row exists.
  load_ = add(loadCaption, loadName, &MediaPage::LoadClicked);
  StyleLoadButton(*load_);
  return row;
}

void MediaPage::ShowNames(std::span<const std::string> names) {
  // Stops at the shorter of the two, so surplus names are ignored and surplus edits keep their old
  // text.
  for (size_t i = 0; i < names_.size() && i < names.size(); ++i) {
    // Stored names are CP1251 bytes, converted for display.
    names_[i]->setText(FromCp1251(names[i]));
  }
}

void MediaPage::DraftNames(SettingsDraft& draft, const QString& caption,
                           std::span<std::string> names) const {
  for (size_t i = 0; i < names_.size() && i < names.size(); ++i) {
    // With caption "X", slot i = 2 is captioned "X 3", because slots count from one for the
    // technician.
    names[i] = DraftText(draft, NumberedField(firstName_, i),
                         QStringLiteral("%1 %2").arg(caption).arg(i + 1), names_[i]->text());
  }
}

FileQuestion BitmapQuestion() {
  return {QStringLiteral("Выбор формата этикетки"), QStringLiteral("Графический файл (*.bmp)")};
}

QImage ImageOf(const platform::Bitmap& bitmap) {
  // Format_RGB32 carries no alpha, so each pixel is copied as opaque red, green and blue; a zero
  // width or height gives a null image and the loops do nothing.
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const platform::Rgb colour = bitmap.Pixel(x, y);
      image.setPixel(x, y, qRgb(colour.red, colour.green, colour.blue));
    }
  }
  return image;
}

QLabel* NewAttentionNote(QWidget* parent, const QString& text) {
  // Only text is HTML-escaped, so markup characters in it show as typed while the bold heading and
  // the line break stay rich text.
  auto* note = new QLabel(QStringLiteral("<b>ВНИМАНИЕ !</b><br>") + text.toHtmlEscaped(), parent);
  note->setFrameShape(QFrame::StyledPanel);
  note->setMargin(6);
  note->setWordWrap(true);
  return note;
}

}  // namespace configurator::ui
