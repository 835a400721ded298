#pragma once

#include <QImage>
#include <QString>
#include <span>
#include <string>
#include <vector>

#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/SettingsPage.h"
#include "platform/Bitmap.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace configurator::ui {

// A page of numbered library slots, each with a name: the label, logo and
// picture pages. Its buttons save it, show the library again, and save it
// and load it into the scales.
class MediaPage : public SettingsPage {
  Q_OBJECT
 public:
  // No field here is a number that a check changes.
  void ShowCorrections(const CommonSettings& /*settings*/) override {}
  // The name edit of a slot.
  QWidget* FieldWidget(SettingsField field) override;
  // A file or image chosen and not yet saved is an edit too.
  bool Edited() const override { return Pending() || SettingsPage::Edited(); }

  QPushButton& LoadButton() { return *load_; }

 signals:
  void SaveClicked();
  void CancelClicked();
  void LoadClicked();

 protected:
  // firstName is the field of the first slot's name, the others follow it.
  MediaPage(SettingsField firstName, QWidget* parent);

  // A slot's name edit, of at most 128 characters; slots in order.
  QLineEdit* AddNameEdit(QWidget* parent, const QString& name);
  QLineEdit& NameEdit(size_t slot) const { return *names_.at(slot); }
  // The bottom row: "Сохранить", "Отмена" and the red load button, each with
  // its object name.
  QBoxLayout* NewButtonRow(const QString& saveName, const QString& cancelName,
                           const QString& loadCaption, const QString& loadName);
  void ShowNames(std::span<const std::string> names);
  // The names into names, each captioned "<caption> <n>" for a refusal.
  void DraftNames(SettingsDraft& draft, const QString& caption, std::span<std::string> names) const;
  virtual bool Pending() const = 0;

 private:
  SettingsField firstName_;
  std::vector<QLineEdit*> names_;
  QPushButton* load_ = nullptr;
};

// The chooser of the logo and picture files.
FileQuestion BitmapQuestion();

QImage ImageOf(const platform::Bitmap& bitmap);

// The framed note "ВНИМАНИЕ !" over text.
QLabel* NewAttentionNote(QWidget* parent, const QString& text);

}  // namespace configurator::ui
