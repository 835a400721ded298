/*
 * Shows the media library's picture slots as a scrolling column of rows, each with a number, a
 * clickable preview, a name field and a "..." button. Fill loads each slot's image from the
 * library and clears the pending flag. Choosing a file, from the button or by clicking the
 * preview, reads a bitmap into images_, marks the page pending and redraws that slot. Collect
 * hands the names and both check boxes to the draft, while Images() exposes the bitmaps.
 */
#include "configurator/ui/PicturesPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {

namespace {

// Room for a 64 x 128 picture either way up; a larger one is shown smaller.
constexpr QSize kPictureBox(136, 136);
// The angle delta that the toolkit reports for one wheel notch.
constexpr int kWheelNotch = 120;

}  // namespace

PicturesPage::PicturesPage(MediaLibrary library, MessageBoxes& boxes, QWidget* parent)
    : MediaPage(SettingsField::kPictureName1, parent),
      library_(std::move(library)),
      boxes_(boxes),
      area_(new QScrollArea(this)),
      img10_(new QCheckBox(QStringLiteral("Картинку №10 на все весы"), this)),
      invert_(new QCheckBox(
          QStringLiteral(
              "[больше не используем]Инвертировать при загрузке ( тип весов SM100\\5100)"),
          this)) {
  img10_->setObjectName(QStringLiteral("cbImg10"));
  invert_->setObjectName(QStringLiteral("cbInvert"));
  invert_->setVisible(false);

  auto* rows = new QWidget(area_);
  auto* grid = new QGridLayout(rows);
  for (size_t i = 0; i < pictures_.size(); ++i) {
    const int row = static_cast<int>(i);
    auto* number = new QLabel(QString::number(i + 1), rows);
    QFont large = number->font();
    large.setPointSize(24);
    large.setBold(true);
    number->setFont(large);
    // Wide enough for "10" plus a little room, so every row's number fits the same column.
    number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("10")) + 8);
    pictures_[i] = new QLabel(rows);
    pictures_[i]->setObjectName(QStringLiteral("ImgPicture%1").arg(i));
    pictures_[i]->setFixedSize(kPictureBox);
    pictures_[i]->setAlignment(Qt::AlignCenter);
    pictures_[i]->setFrameShape(QFrame::StyledPanel);
    pictures_[i]->setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    pictures_[i]->setCursor(Qt::PointingHandCursor);
    // The page filters the preview's events; this is how a click on the image reaches ChooseImage.
    pictures_[i]->installEventFilter(this);
    QLineEdit* name = AddNameEdit(rows, QStringLiteral("edPict%1Name").arg(i));
    auto* choose = new QPushButton(QStringLiteral("..."), rows);
    choose->setObjectName(QStringLiteral("bSelectPicture%1").arg(i + 1));
    // i is captured by value, so each button opens its own slot.
    connect(choose, &QPushButton::clicked, this, [this, i] { ChooseImage(i); });
    grid->addWidget(number, row, 0, Qt::AlignCenter);
    grid->addWidget(pictures_[i], row, 1);
    grid->addWidget(name, row, 2);
    grid->addWidget(choose, row, 3);
  }
  grid->setColumnStretch(2, 1);
  area_->setObjectName(QStringLiteral("PicturesArea"));
  area_->setWidget(rows);
  // Resizable, so the rows take the area's width and scroll only when taller than it.
  area_->setWidgetResizable(true);

  auto* warning =
      new QLabel(QStringLiteral("ВНИМАНИЕ ! Картинка должна быть монохромным bmp-файлом "
                                "размером 64 х 128 точек  (исключение - sm120)"),
                 this);
  warning->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
  warning->setWordWrap(true);

  auto* options = new QHBoxLayout;
  options->addWidget(img10_);
  options->addWidget(invert_);
  options->addStretch();
  auto* page = new QVBoxLayout(this);
  page->addWidget(area_, 1);
  page->addLayout(options);
  page->addWidget(warning);
  page->addLayout(NewButtonRow(QStringLiteral("bSavePictures"), QStringLiteral("bCancelPictures"),
                               QStringLiteral("Загрузить весы"), QStringLiteral("bLoadPictures")));
}

void PicturesPage::ChooseImage(size_t slot) {
  const QString chosen = boxes_.ChooseFile(this, BitmapQuestion());
  // An empty answer is a cancelled chooser, and nothing changes.
  if (chosen.isEmpty()) return;
  std::optional<platform::Bitmap> image = ReadBitmapFile(chosen.toStdString());
  if (!image) {
    boxes_.Show(this, {QStringLiteral("Ошибка !"),
                       QStringLiteral("Не удалось прочитать рисунок из файла ") + chosen,
                       MessageIcon::kError});
    // On a read failure the slot keeps its earlier image, and the pending state stays as it was.
    return;
  }
  images_.at(slot) = std::move(image);
  // Pending reports true from here until the next Fill.
  imagesChosen_ = true;
  ShowImage(slot);
}

void PicturesPage::ShowImage(size_t slot) {
  const auto& image = images_.at(slot);
  QPixmap shown;
  // An empty slot leaves shown null, which clears the preview.
  if (image) {
    shown = QPixmap::fromImage(ImageOf(*image));
    if (shown.width() > kPictureBox.width() || shown.height() > kPictureBox.height()) {
      // Only a picture over 136 pixels in either direction is scaled, with its aspect kept: 272 x
      // 128 becomes 136 x 64. Smaller pictures keep their size, centred.
      shown = shown.scaled(kPictureBox, Qt::KeepAspectRatio);
    }
  }
  pictures_.at(slot)->setPixmap(shown);
}

void PicturesPage::Fill(const CommonSettings& settings) {
  ShowNames(settings.pictureNames);
  img10_->setChecked(settings.img10);
  invert_->setChecked(settings.invertPictures);
  for (size_t i = 0; i < images_.size(); ++i) {
    images_[i] = LoadPictureImage(library_, static_cast<int>(i));
    ShowImage(i);
  }
  // Cleared after the loop, because images read from the library are not new choices.
  imagesChosen_ = false;
  // Returns to the first slot each time the page is filled.
  area_->verticalScrollBar()->setValue(0);
}

void PicturesPage::Collect(SettingsDraft& draft) const {
  DraftNames(draft, QStringLiteral("Название картинки"), draft.settings.pictureNames);
  draft.settings.img10 = img10_->isChecked();
  draft.settings.invertPictures = invert_->isChecked();
}

void PicturesPage::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // A vertical turn wins over a horizontal one. Integer division turns a delta of 240 into 2
  // notches.
  const int notches = (delta.y() != 0 ? delta.y() : delta.x()) / kWheelNotch;
  QScrollBar* bar = event->modifiers().testFlag(Qt::ShiftModifier) ? area_->horizontalScrollBar()
                                                                   : area_->verticalScrollBar();
  // Subtracted because a positive delta scrolls toward the top. With 3 lines per notch and a step
  // of 20, two notches move 120.
  bar->setValue(bar->value() - notches * QApplication::wheelScrollLines() * bar->singleStep());
  event->accept();
}

bool PicturesPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (size_t i = 0; i < pictures_.size(); ++i) {
      if (watched == pictures_[i]) {
        ChooseImage(i);
        return true;
      }
    }
  }
  return MediaPage::eventFilter(watched, event);
}

}  // namespace configurator::ui
