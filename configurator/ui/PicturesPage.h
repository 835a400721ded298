#pragma once

#include <array>

#include "configurator/data/MediaLibrarySaves.h"
#include "configurator/ui/SettingsPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace configurator::ui {

class MessageBoxes;

// "Картинки": the ten picture slots, each a number, an image and a name, in a
// scrolling area, and whether picture 10 goes to every scale.
class PicturesPage : public SettingsPage {
  Q_OBJECT
 public:
  PicturesPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent = nullptr);

  void Collect(SettingsDraft& draft) const override;
  void ShowCorrections(const CommonSettings& settings) override;
  QWidget* FieldWidget(SettingsField field) override;
  // An image chosen and not yet saved is an edit too.
  bool Edited() const override;

  const PictureImages& Images() const { return images_; }
  QScrollArea& Area() { return *area_; }
  QPushButton& LoadButton() { return *load_; }

 signals:
  void SaveClicked();
  void CancelClicked();
  void LoadClicked();

 protected:
  // The names, the two boxes and the library's images.
  void Fill(const CommonSettings& settings) override;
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
  std::array<QLineEdit*, kLibraryPictureSlots> names_{};
  std::array<QLabel*, kLibraryPictureSlots> pictures_{};
  QCheckBox* img10_;
  // Never shown: the older scales' inversion, still handed to the uploads.
  QCheckBox* invert_;
  PictureImages images_;
  bool imagesChosen_ = false;
  QPushButton* load_;
};

}  // namespace configurator::ui
