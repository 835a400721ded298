#pragma once

#include <array>

#include "configurator/data/MediaLibrarySaves.h"
#include "configurator/ui/MediaPage.h"

class QLabel;

namespace configurator::ui {

class MessageBoxes;

// "Логотипы": the six logo slots, each a name and a 128 x 64 monochrome image.
class LogosPage : public MediaPage {
 public:
  LogosPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;

  // Shows the library's images again; the names stay as typed.
  void ReloadImages();
  const LogoImages& Images() const { return images_; }

 protected:
  // The names and the library's images.
  void Fill(const CommonSettings& settings) override;
  bool Pending() const override { return imagesChosen_; }

 private:
  void ChooseImage(size_t slot);
  void ShowImage(size_t slot);

  MediaLibrary library_;
  MessageBoxes& boxes_;
  std::array<QLabel*, kLogoSlots> pictures_{};
  LogoImages images_;
  bool imagesChosen_ = false;
};

}  // namespace configurator::ui
