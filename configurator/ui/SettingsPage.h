#pragma once

#include <QWidget>

#include "configurator/data/SettingsChecks.h"

namespace configurator::ui {

// A page of the common settings. The window collects every page into one
// draft, runs the data layer's checks over it and shows a refusal on the page
// that holds its field; a page knows only its own widgets.
class SettingsPage : public QWidget {
 public:
  using QWidget::QWidget;

  // Shows the stored settings; what the page holds then is its unedited state.
  void Load(const CommonSettings& stored);
  // True when the widgets no longer hold what the last Load showed.
  virtual bool Edited() const;

  // Puts the page's keys into the draft, with its empty number fields and the
  // texts that cannot be stored.
  virtual void Collect(SettingsDraft& draft) const = 0;
  // Shows the numbers a check changed in the draft; other fields keep their text.
  virtual void ShowCorrections(const CommonSettings& settings) = 0;
  // The widget of field on this page; nullptr when another page holds it.
  virtual QWidget* FieldWidget(SettingsField field) = 0;

 protected:
  virtual void Fill(const CommonSettings& settings) = 0;

 private:
  // The page's values over the settings it was loaded with: only its own keys
  // can differ, read as a save reads them, so that a stored value the widgets
  // cannot show is no edit.
  SettingsDraft Collected() const;

  CommonSettings loadedFrom_;
  SettingsDraft loaded_;
};

}  // namespace configurator::ui
