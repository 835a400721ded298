#pragma once

#include <array>

#include "configurator/data/MediaLibrarySaves.h"
#include "configurator/ui/SettingsPage.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace configurator::ui {

class MessageBoxes;

// "Логотипы": the six logo slots, each a name and a 128 x 64 monochrome image.
class LogosPage : public SettingsPage {
  Q_OBJECT
 public:
  LogosPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;
  void ShowCorrections(const CommonSettings& settings) override;
  QWidget* FieldWidget(SettingsField field) override;
  // An image chosen and not yet saved is an edit too.
  bool Edited() const override;

  // Shows the library's images again; the names stay as typed.
  void ReloadImages();
  const LogoImages& Images() const { return images_; }
  QPushButton& LoadButton() { return *load_; }

 signals:
  void SaveClicked();
  void CancelClicked();
  void LoadClicked();

 protected:
  // The names and the library's images.
  void Fill(const CommonSettings& settings) override;

 private:
  void ChooseImage(size_t slot);
  void ShowImage(size_t slot);

  MediaLibrary library_;
  MessageBoxes& boxes_;
  std::array<QLineEdit*, kLogoSlots> names_{};
  std::array<QLabel*, kLogoSlots> pictures_{};
  LogoImages images_;
  bool imagesChosen_ = false;
  QPushButton* load_;
};

}  // namespace configurator::ui
