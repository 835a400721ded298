/*
 * Builds the labels page. Each slot has a format name edit from MediaPage and a read-only path
 * field filled only through a file chooser; a note and a button row follow. ChooseFile checks the
 * chosen file with FindLabelFiles and names the format after its folder. Fill and Collect move the
 * names between the settings and the edits. The chosen paths stay on the page, where Pending and
 * ChosenFiles report them, until the next Fill clears them.
 */
#include "configurator/ui/LabelsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "configurator/ui/MessageBoxes.h"

namespace configurator::ui {

LabelsPage::LabelsPage(MessageBoxes& boxes, QWidget* parent)
    : MediaPage(SettingsField::kPatternName1, parent), boxes_(boxes) {
  auto* rows = new QGroupBox(this);
  auto* grid = new QGridLayout(rows);
  for (size_t i = 0; i < files_.size(); ++i) {
    // Each slot takes two grid rows. Slot 2 uses rows 4 and 5, with its bold caption spanning both
    // in column 0.
    const int row = static_cast<int>(i) * 2;
    QLineEdit* name = AddNameEdit(rows, QStringLiteral("edtPattern%1name").arg(i));
    files_[i] = new QLineEdit(rows);
    // The first path field's name has no number; later ones carry the slot index. So slot 1 is
    // ELabel1Format while its caption reads "Этикетка 2".
    files_[i]->setObjectName(i == 0 ? QStringLiteral("ELabelFormat")
                                    : QStringLiteral("ELabel%1Format").arg(i));
    // Read-only, so a path can only arrive through ChooseFile after its check.
    files_[i]->setReadOnly(true);
    files_[i]->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffe1; }"));
    auto* find = new QPushButton(QStringLiteral("Поиск файла"), rows);
    find->setObjectName(QStringLiteral("sbtnFindPattern%1").arg(i));
    connect(find, &QPushButton::clicked, this, [this, i] { ChooseFile(i); });
    grid->addWidget(new QLabel(QStringLiteral("<b>Этикетка %1</b>").arg(i + 1), rows), row, 0, 2,
                    1);
    grid->addWidget(new QLabel(QStringLiteral("Название формата:"), rows), row, 1);
    grid->addWidget(name, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("Путь к файлу формата этикетки:"), rows), row + 1, 1);
    grid->addWidget(files_[i], row + 1, 2);
    grid->addWidget(find, row + 1, 3);
  }
  grid->setColumnStretch(2, 1);

  auto* page = new QVBoxLayout(this);
  page->addWidget(rows);
  page->addWidget(NewAttentionNote(
      this, QStringLiteral("Формат  этикетки  описывается  двумя  файлами : F34.dat и F38.dat. "
                           "Для сохранения формата в базе  достаточно  выбрать  один из этих "
                           "файлов. Для весов SM-120 в папке должно быть три файла: F34.dat, "
                           "F35.dat, F38.dat.")));
  page->addStretch();
  page->addLayout(
      NewButtonRow(QStringLiteral("sbtnSavePatterns"), QStringLiteral("sbtnCancelPatterns"),
                   QStringLiteral("Загрузить в весы"), QStringLiteral("sbtnLoadPatterns")));
}

void LabelsPage::ChooseFile(size_t slot) {
  const QString chosen = boxes_.ChooseFile(
      this, {QStringLiteral("шаблон этикетки"), QStringLiteral("Шаблон этикеток (f34*.dat)")});
  // An empty choice leaves both the name and the path as they were.
  if (chosen.isEmpty()) return;
  const std::filesystem::path file = chosen.toStdString();
  // A file that FindLabelFiles does not accept is refused with a message, and neither field
  // changes.
  if (!FindLabelFiles(file, true)) {
    boxes_.Show(this, {QStringLiteral("Ошибка !"), QStringLiteral("Шаблон не найден!"),
                       MessageIcon::kError});
    return;
  }
  // The format is named after its folder; a file at the top of the tree after the root.
  const std::filesystem::path folder = file.parent_path();
  // For /data/Meat/F34.dat the name is Meat; for /F34.dat the folder / has no filename, so the
  // name shown is /.
  const std::filesystem::path name = folder.has_filename() ? folder.filename() : folder;
  NameEdit(slot).setText(QString::fromStdString(name.string()));
  files_.at(slot)->setText(chosen);
}

void LabelsPage::Fill(const CommonSettings& settings) {
  ShowNames(settings.patternNames);
  // Paths are cleared on every fill, so a chosen file that has not been loaded is dropped when the
  // settings are shown again.
  for (QLineEdit* file : files_) file->clear();
}

void LabelsPage::Collect(SettingsDraft& draft) const {
  DraftNames(draft, QStringLiteral("Название формата"), draft.settings.patternNames);
}

// True as soon as any slot holds a chosen path, until Fill clears them.
bool LabelsPage::Pending() const {
  return std::ranges::any_of(files_, [](const QLineEdit* file) { return !file->text().isEmpty(); });
}

std::array<std::filesystem::path, kLabelSlots> LabelsPage::ChosenFiles() const {
  std::array<std::filesystem::path, kLabelSlots> files;
  // Slots with no chosen file come back as empty paths, keeping each entry at its slot's index.
  for (size_t i = 0; i < files.size(); ++i) files[i] = files_[i]->text().toStdString();
  return files;
}

}  // namespace configurator::ui
