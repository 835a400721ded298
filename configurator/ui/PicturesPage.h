#pragma once

#include <array>

#include "configurator/data/MediaLibrarySaves.h"
#include "configurator/ui/MediaPage.h"

class QCheckBox;
class QLabel;
class QScrollArea;

namespace configurator::ui {

class MessageBoxes;

// "Картинки": the ten picture slots, each a number, an image and a name, in a
// scrolling area, and whether picture 10 goes to every scale.
class PicturesPage : public MediaPage {
 public:
  PicturesPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;

  const PictureImages& Images() const { return images_; }
  QScrollArea& Area() { return *area_; }

 protected:
  // The names, the two boxes and the library's images.
  void Fill(const CommonSettings& settings) override;
  bool Pending() const override { return imagesChosen_; }
  // The wheel scrolls the area wherever on the page it is turned; with Shift
  // held, sideways.
  void wheelEvent(QWheelEvent* event) override;
  // A click on a slot's image chooses its file.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseImage(size_t slot);
  void ShowImage(size_t slot);

  MediaLibrary library_;
  MessageBoxes& boxes_;
  QScrollArea* area_;
  std::array<QLabel*, kLibraryPictureSlots> pictures_{};
  QCheckBox* img10_;
  // Never shown: the older scales' inversion, still handed to the uploads.
  QCheckBox* invert_;
  PictureImages images_;
  bool imagesChosen_ = false;
};

}  // namespace configurator::ui
