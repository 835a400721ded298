#include "configurator/ui/LabelsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "configurator/ui/MediaPageParts.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

LabelsPage::LabelsPage(MessageBoxes& boxes, QWidget* parent)
    : SettingsPage(parent),
      boxes_(boxes),
      load_(NewPageButton(this, QStringLiteral("Загрузить в весы"),
                          QStringLiteral("sbtnLoadPatterns"))) {
  StyleLoadButton(*load_);
  auto* rows = new QGroupBox(this);
  auto* grid = new QGridLayout(rows);
  for (size_t i = 0; i < names_.size(); ++i) {
    const int row = static_cast<int>(i) * 2;
    names_[i] = NewSlotNameEdit(rows, QStringLiteral("edtPattern%1name").arg(i));
    files_[i] = new QLineEdit(rows);
    files_[i]->setObjectName(i == 0 ? QStringLiteral("ELabelFormat")
                                    : QStringLiteral("ELabel%1Format").arg(i));
    files_[i]->setReadOnly(true);
    files_[i]->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffe1; }"));
    auto* find = NewPageButton(rows, QStringLiteral("Поиск файла"),
                               QStringLiteral("sbtnFindPattern%1").arg(i));
    connect(find, &QPushButton::clicked, this, [this, i] { ChooseFile(i); });
    auto* caption = new QLabel(QStringLiteral("<b>Этикетка %1</b>").arg(i + 1), rows);
    grid->addWidget(caption, row, 0, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Название формата:"), rows), row, 1);
    grid->addWidget(names_[i], row, 2);
    grid->addWidget(new QLabel(QStringLiteral("Путь к файлу формата этикетки:"), rows), row + 1, 1);
    grid->addWidget(files_[i], row + 1, 2);
    grid->addWidget(find, row + 1, 3);
  }
  grid->setColumnStretch(2, 1);

  auto* save = NewPageButton(this, QStringLiteral("Сохранить"), QStringLiteral("sbtnSavePatterns"));
  auto* cancel =
      NewPageButton(this, QStringLiteral("Отмена"), QStringLiteral("sbtnCancelPatterns"));
  connect(save, &QPushButton::clicked, this, &LabelsPage::SaveClicked);
  connect(cancel, &QPushButton::clicked, this, &LabelsPage::CancelClicked);
  connect(load_, &QPushButton::clicked, this, &LabelsPage::LoadClicked);

  auto* page = new QVBoxLayout(this);
  page->addWidget(rows);
  page->addWidget(NewAttentionNote(
      this, QStringLiteral("Формат  этикетки  описывается  двумя  файлами : F34.dat и F38.dat. "
                           "Для сохранения формата в базе  достаточно  выбрать  один из этих "
                           "файлов. Для весов SM-120 в папке должно быть три файла: F34.dat, "
                           "F35.dat, F38.dat.")));
  page->addStretch();
  page->addLayout(NewButtonRow({save, cancel, load_}));
}

void LabelsPage::ChooseFile(size_t slot) {
  const QString chosen = boxes_.ChooseFile(
      this, {QStringLiteral("шаблон этикетки"), QStringLiteral("Шаблон этикеток (f34*.dat)")});
  if (chosen.isEmpty()) return;
  const std::filesystem::path file = chosen.toStdString();
  if (!FindLabelFiles(file, true)) {
    boxes_.Show(this, {QStringLiteral("Ошибка !"), QStringLiteral("Шаблон не найден!"),
                       MessageIcon::kError});
    return;
  }
  // The format is named after its folder; a file at the top of the tree after the root.
  const std::filesystem::path folder = file.parent_path();
  const std::filesystem::path name = folder.has_filename() ? folder.filename() : folder;
  names_.at(slot)->setText(QString::fromStdString(name.string()));
  files_.at(slot)->setText(chosen);
}

void LabelsPage::Fill(const CommonSettings& settings) {
  ShowNames(settings.patternNames, names_);
  for (QLineEdit* file : files_) file->clear();
}

void LabelsPage::Collect(SettingsDraft& draft) const {
  DraftNames(draft, names_, SettingsField::kPatternName1, QStringLiteral("Название формата"),
             draft.settings.patternNames);
}

// No field here is a number that a check changes.
void LabelsPage::ShowCorrections(const CommonSettings& /*settings*/) {}

QWidget* LabelsPage::FieldWidget(SettingsField field) {
  return NameEditOf(field, SettingsField::kPatternName1, names_);
}

bool LabelsPage::Edited() const {
  for (const QLineEdit* file : files_) {
    if (!file->text().isEmpty()) return true;
  }
  return SettingsPage::Edited();
}

std::array<std::filesystem::path, kLabelSlots> LabelsPage::ChosenFiles() const {
  std::array<std::filesystem::path, kLabelSlots> files;
  for (size_t i = 0; i < files.size(); ++i) files[i] = files_[i]->text().toStdString();
  return files;
}

}  // namespace configurator::ui
