/*
 * Keeps the draft a page held right after loading, so an edit shows up as a difference when the
 * page is collected again.
 */
#include "configurator/ui/SettingsPage.h"

namespace configurator::ui {

void SettingsPage::Load(const CommonSettings& stored) {
  Fill(stored);
  // Must be set before Collected runs, because the draft is built on it.
  loadedFrom_ = stored;
  loaded_ = Collected();
}

bool SettingsPage::Edited() const {
  return Collected() != loaded_;
}

SettingsDraft SettingsPage::Collected() const {
  SettingsDraft draft;
  draft.settings = loadedFrom_;
  Collect(draft);
  return draft;
}

}  // namespace configurator::ui
