#include "configurator/ui/LogosPage.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "configurator/ui/MediaPageParts.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

constexpr int kColumns = 3;
constexpr QSize kLogoSize(128, 64);

}  // namespace

LogosPage::LogosPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent)
    : SettingsPage(parent),
      library_(std::move(library)),
      boxes_(boxes),
      load_(
          NewPageButton(this, QStringLiteral("Загрузить в весы"), QStringLiteral("sbtnLoadLogo"))) {
  StyleLoadButton(*load_);
  auto* frames = new QGridLayout;
  for (size_t i = 0; i < names_.size(); ++i) {
    auto* frame = new QGroupBox(QStringLiteral("Логотип %1").arg(i + 1), this);
    names_[i] = NewSlotNameEdit(frame, QStringLiteral("edtLogo%1Name").arg(i));
    pictures_[i] = new QLabel(frame);
    pictures_[i]->setObjectName(QStringLiteral("imgLogo%1").arg(i));
    pictures_[i]->setFixedSize(kLogoSize);
    pictures_[i]->setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    auto* choose =
        NewPageButton(frame, QStringLiteral("..."), QStringLiteral("btnLoadLogo%1").arg(i));
    connect(choose, &QPushButton::clicked, this, [this, i] { ChooseImage(i); });
    auto* layout = new QFormLayout(frame);
    layout->addRow(QStringLiteral("Название:"), names_[i]);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(pictures_[i]);
    imageRow->addWidget(choose, 0, Qt::AlignBottom);
    imageRow->addStretch();
    layout->addRow(imageRow);
    const int index = static_cast<int>(i);
    frames->addWidget(frame, index / kColumns, index % kColumns);
  }

  auto* save = NewPageButton(this, QStringLiteral("Сохранить"), QStringLiteral("sbtnSaveLogo"));
  auto* cancel = NewPageButton(this, QStringLiteral("Отмена"), QStringLiteral("sbtnCancelLogo"));
  connect(save, &QPushButton::clicked, this, &LogosPage::SaveClicked);
  connect(cancel, &QPushButton::clicked, this, &LogosPage::CancelClicked);
  connect(load_, &QPushButton::clicked, this, &LogosPage::LoadClicked);

  auto* page = new QVBoxLayout(this);
  page->addLayout(frames);
  page->addWidget(NewAttentionNote(
      this,
      QStringLiteral("Логотип импортируется из монохромного bmp-файла размером 128 х 64 точек.")));
  page->addStretch();
  page->addLayout(NewButtonRow({save, cancel, load_}));
}

void LogosPage::ChooseImage(size_t slot) {
  const QString chosen = boxes_.ChooseFile(this, BitmapQuestion());
  if (chosen.isEmpty()) return;
  const std::filesystem::path file = chosen.toStdString();
  std::string readError;
  const bool logo = IsLogoBitmap(file, readError);
  if (!readError.empty()) {
    boxes_.Show(
        this, {QStringLiteral("Ошибка !"), QString::fromStdString(readError), MessageIcon::kError});
  }
  std::optional<platform::Bitmap> image = logo ? ReadBitmapFile(file) : std::nullopt;
  if (!image) {
    boxes_.Show(this,
                {QStringLiteral("Ошибка !"),
                 QStringLiteral("Неверный формат файла рисунка логотипа !"), MessageIcon::kError});
    return;
  }
  images_.at(slot) = std::move(image);
  imagesChosen_ = true;
  ShowImage(slot);
}

void LogosPage::ShowImage(size_t slot) {
  const auto& image = images_.at(slot);
  pictures_.at(slot)->setPixmap(image ? QPixmap::fromImage(ImageOf(*image)) : QPixmap());
}

void LogosPage::ReloadImages() {
  for (size_t i = 0; i < images_.size(); ++i) {
    images_[i] = LoadLogoImage(library_, static_cast<int>(i));
    ShowImage(i);
  }
  imagesChosen_ = false;
}

void LogosPage::Fill(const CommonSettings& settings) {
  ShowNames(settings.logoNames, names_);
  ReloadImages();
}

void LogosPage::Collect(SettingsDraft& draft) const {
  DraftNames(draft, names_, SettingsField::kLogoName1, QStringLiteral("Название логотипа"),
             draft.settings.logoNames);
}

// No field here is a number that a check changes.
void LogosPage::ShowCorrections(const CommonSettings& /*settings*/) {}

QWidget* LogosPage::FieldWidget(SettingsField field) {
  return NameEditOf(field, SettingsField::kLogoName1, names_);
}

bool LogosPage::Edited() const {
  return imagesChosen_ || SettingsPage::Edited();
}

}  // namespace configurator::ui
