/*
 * Shows one frame per logo slot, kColumns frames to a row, each with a name field, a preview and a
 * button that chooses a bitmap. Chosen images are held in images_ and only shown here; the main
 * window saves them together with the names through Images(). Filling the page, and Cancel, read
 * the library's images back and clear the flag that Pending reports.
 */
#include "configurator/ui/LogosPage.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {

namespace {

constexpr int kColumns = 3;
constexpr QSize kLogoSize(128, 64);

}  // namespace

LogosPage::LogosPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent)
    : MediaPage(SettingsField::kLogoName1, parent), library_(std::move(library)), boxes_(boxes) {
  auto* frames = new QGridLayout;
  for (size_t i = 0; i < pictures_.size(); ++i) {
    auto* frame = new QGroupBox(QStringLiteral("Логотип %1").arg(i + 1), this);
    QLineEdit* name = AddNameEdit(frame, QStringLiteral("edtLogo%1Name").arg(i));
    pictures_[i] = new QLabel(frame);
    pictures_[i]->setObjectName(QStringLiteral("imgLogo%1").arg(i));
    pictures_[i]->setFixedSize(kLogoSize);
    pictures_[i]->setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    auto* choose = new QPushButton(QStringLiteral("..."), frame);
    choose->setObjectName(QStringLiteral("btnLoadLogo%1").arg(i));
    connect(choose, &QPushButton::clicked, this, [this, i] { ChooseImage(i); });
    auto* layout = new QFormLayout(frame);
    layout->addRow(QStringLiteral("Название:"), name);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(pictures_[i]);
    imageRow->addWidget(choose, 0, Qt::AlignBottom);
    imageRow->addStretch();
    layout->addRow(imageRow);
    const int index = static_cast<int>(i);
    // Slots fill rows of three, so for example slot 4 goes to row 1, column 1.
    frames->addWidget(frame, index / kColumns, index % kColumns);
  }

  auto* page = new QVBoxLayout(this);
  page->addLayout(frames);
  page->addWidget(NewAttentionNote(
      this,
      QStringLiteral("Логотип импортируется из монохромного bmp-файла размером 128 х 64 точек.")));
  page->addStretch();
  page->addLayout(NewButtonRow(QStringLiteral("sbtnSaveLogo"), QStringLiteral("sbtnCancelLogo"),
                               QStringLiteral("Загрузить в весы"), QStringLiteral("sbtnLoadLogo")));
}

void LogosPage::ChooseImage(size_t slot) {
  const QString chosen = boxes_.ChooseFile(this, BitmapQuestion());
  // An empty path means the chooser was closed without a file.
  if (chosen.isEmpty()) return;
  const std::filesystem::path file = chosen.toStdString();
  std::string readError;
  const bool logo = IsLogoBitmap(file, readError);
  // A read error is shown in its own box before the checks below.
  if (!readError.empty()) {
    boxes_.Show(
        this, {QStringLiteral("Ошибка !"), QString::fromStdString(readError), MessageIcon::kError});
  }
  // Only a file that passes IsLogoBitmap is read as an image. Either failure leaves the slot's
  // earlier image in place.
  std::optional<platform::Bitmap> image = logo ? ReadBitmapFile(file) : std::nullopt;
  if (!image) {
    boxes_.Show(this,
                {QStringLiteral("Ошибка !"),
                 QStringLiteral("Неверный формат файла рисунка логотипа !"), MessageIcon::kError});
    return;
  }
  images_.at(slot) = std::move(image);
  // Any accepted file marks the page as pending, even one equal to the stored image.
  imagesChosen_ = true;
  ShowImage(slot);
}

void LogosPage::ShowImage(size_t slot) {
  const auto& image = images_.at(slot);
  // An empty slot clears the preview to a blank pixmap.
  pictures_.at(slot)->setPixmap(image ? QPixmap::fromImage(ImageOf(*image)) : QPixmap());
}

void LogosPage::ReloadImages() {
  for (size_t i = 0; i < images_.size(); ++i) {
    images_[i] = LoadLogoImage(library_, static_cast<int>(i));
    ShowImage(i);
  }
  // The flag is cleared after reading, so a reload also drops images that were chosen but not
  // saved.
  imagesChosen_ = false;
}

void LogosPage::Fill(const CommonSettings& settings) {
  ShowNames(settings.logoNames);
  ReloadImages();
}

void LogosPage::Collect(SettingsDraft& draft) const {
  // Only the names go into the draft; the images reach the library through Images().
  DraftNames(draft, QStringLiteral("Название логотипа"), draft.settings.logoNames);
}

}  // namespace configurator::ui
