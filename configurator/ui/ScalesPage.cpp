/*
 * Builds the "Весы" settings page, a left column of titled field groups and a right column of load
 * options, SM5500 button settings and label-format lists, with Cancel, Save and Send buttons that
 * re-emit the page's signals. Fill copies a CommonSettings into the widgets and Collect copies
 * them back into a draft; fields the draft can flag go through DraftNumber or DraftText with their
 * SettingsField, and FieldWidget leads from such a field back to its widget. Each option check box
 * is stored in checks_ with its member pointer, so Fill and Collect loop over them. Choosing the
 * CSV(4600) import format by hand applies a set of presets.
 */
#include "configurator/ui/ScalesPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "configurator/data/Cp1251Text.h"
#include "configurator/ui/AddressEdit.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

// Position of "CSV(4600)" in the import-format list the constructor builds: "Простой" 0, "СSV" 1,
// "CSV (VUV2002)" 2, "CSV(4600)" 3.
constexpr int kCsv4600 = 3;
// Characters a label-format list is sized for; "Использовать формат весов" has 25, and without
// this limit it would widen the whole grid.
constexpr int kLabelFormatShownLength = 12;

// A list position is the stored value: Fill selects s.barFormat by index and Collect saves
// currentIndex, so moving an entry changes what every saved number means. Built once, on first
// use.
const QStringList& BarcodeFormats() {
  static const QStringList formats{
      QStringLiteral("По умолчанию (из SPEC)"),  QStringLiteral("F1F2 CCCCC XCD XXXX CD "),
      QStringLiteral("0 F2 CCCCCC XCD XXXX CD"), QStringLiteral("F1F2 CCCCC 0 XXXX CD "),
      QStringLiteral("F1F2 CCCCCC XXXX CD "),    QStringLiteral("F1F2 CCCCC XXXXX CD "),
      QStringLiteral("0 F2 CCCCCC XXXXX CD"),    QStringLiteral("0 F2 CCCCC XXXXXX CD"),
      QStringLiteral("F1F2 CCCCCCCCCC CD "),     QStringLiteral("F1F2 CCCC XXXXXX CD "),
      QStringLiteral("F1F2 CCCCC CD 000000"),    QStringLiteral("0 F2 CC XXXX CD 00000"),
      QStringLiteral("Нет штрих - кода"),        QStringLiteral("F1 0 CCCCC XCD XXXX CD"),
      QStringLiteral("F1 0 CCCCCC XXXX CD"),     QStringLiteral("F1F2 CCCC XCD XXXXX CD"),
      QStringLiteral("0 F2 CCCCC XCD XXXXX CD"), QStringLiteral("F1F2 CCC XXXXXXX CD"),
      QStringLiteral("F1F2 CC XXXXXXXX CD"),     QStringLiteral("Номер PLU, вес, стоимость"),
      QStringLiteral("Нет штрих - кода"),        QStringLiteral("F1F2 CCCCC PCD XXXX CD")};
  return formats;
}

// 116 entries in this order: T1–T12 at 0–11, S, A, B, C at 12–15, F1–F99 at 16–114, and
// "Использовать формат весов" at 115; most keys store the position, the ticket format stores it
// plus one.
const QStringList& LabelFormats() {
  static const QStringList formats = [] {
    QStringList list;
    for (int i = 1; i <= 12; ++i) list << QStringLiteral("T%1").arg(i);
    list << QStringLiteral("S") << QStringLiteral("A") << QStringLiteral("B")
         << QStringLiteral("C");
    for (int i = 1; i <= 99; ++i) list << QStringLiteral("F%1").arg(i);
    list << QStringLiteral("Использовать формат весов");
    return list;
  }();
  return formats;
}

// The label-format keys but "TicketFormat", in the order of the lists after it.
constexpr std::array<int CommonSettings::*, 7> kLabelFormatKeys{
    &CommonSettings::lFormatKGNoPrice2,         &CommonSettings::lFormatKGPDateOn,
    &CommonSettings::lFormatKGNoPrice2PDateOn,  &CommonSettings::lFormat100G,
    &CommonSettings::lFormat100GNoPrice2,       &CommonSettings::lFormat100GPDateOn,
    &CommonSettings::lFormat100GNoPrice2PDateOn};

// A titled box of captioned fields at the end of column.
QFormLayout* AddFormGroup(QVBoxLayout& column, const QString& title, QWidget* parent) {
  // The group box belongs to parent and the form layout is installed on the box, so the returned
  // layout fills the box that was just appended to column.
  auto* box = new QGroupBox(title, parent);
  column.addWidget(box);
  return new QFormLayout(box);
}

}  // namespace

// Widgets are made in the initializer list in member order. The object names set here and below
// are how code elsewhere finds these widgets, for instance "Mask", "ServerIP0" and "ScalesSave"
// looked up by name.
ScalesPage::ScalesPage(QWidget* parent)
    : SettingsPage(parent),
      pollInterval_(NewDigitsField(this, 4, QStringLiteral("PollInterval"))),
      mask_(new QLineEdit(this)),
      exportDir_(NewFolderField(this, QStringLiteral("ExportFileDir"),
                                QStringLiteral("Каталог импорта "))),
      logDir_(NewFolderField(this, QStringLiteral("LogFileDir"),
                             QStringLiteral("Каталог файла журнала событий "))),
      barFormat_(NewList(BarcodeFormats(), QStringLiteral("BarFormat"))),
      barFormatPiece_(NewList(BarcodeFormats(), QStringLiteral("BarFormatPiece"))),
      labelWidth_(NewList({"37", "40", "43", "52", "58", "30"}, QStringLiteral("LabelWidth"))),
      barPrefix_(NewDigitsField(this, 2, QStringLiteral("BarPrefix"))),
      textToOem_(NewList({QStringLiteral("DOS (CP866)"), QStringLiteral("Windows (WIN1251)")},
                         QStringLiteral("TextToOem"))),
      importFormat_(NewList({QStringLiteral("Простой"), QStringLiteral("СSV"),
                             QStringLiteral("CSV (VUV2002)"), QStringLiteral("CSV(4600)")},
                            QStringLiteral("ImportFileFormat"))),
      pluInBarcode_(NewDigitsField(this, 9, QStringLiteral("PluInBarcode"))),
      showButtonNumber_(new QCheckBox(QStringLiteral("Показывать номер на кнопке"), this)),
      buttonNumberSize_(NewDigitsField(this, 3, QStringLiteral("SM5500ButtonNumberSize"))),
      sortAlpha_(new QCheckBox(QStringLiteral("По алфавиту"), this)),
      daysForLog_(new QSpinBox(this)),
      daysForBad_(new QSpinBox(this)),
      ftpTimeout_(NewDigitsField(this, 9, QStringLiteral("FtpTimeout"))) {
  mask_->setObjectName(QStringLiteral("Mask"));
  // The mask field takes at most 12 characters.
  mask_->setMaxLength(12);
  showButtonNumber_->setObjectName(QStringLiteral("SM5500ShowButtonNumber"));
  sortAlpha_->setObjectName(QStringLiteral("SM5500SortAlpha"));
  // Both retention periods run from 0 to 9 days.
  for (QSpinBox* days : {daysForLog_, daysForBad_}) days->setRange(0, 9);
  daysForLog_->setObjectName(QStringLiteral("DaysForLog"));
  daysForBad_->setObjectName(QStringLiteral("DaysForBad"));
  // Shown until Fill writes the stored timeout over it.
  ftpTimeout_->setText(QStringLiteral("100"));

  // Four octet fields, named ServerIP0 to ServerIP3; Fill and Collect reach them through Octet(i)
  // for i below Count().
  server_ = new AddressEdit({QStringLiteral("ServerIP0"), QStringLiteral("ServerIP1"),
                             QStringLiteral("ServerIP2"), QStringLiteral("ServerIP3")},
                            this);
  auto* left = new QVBoxLayout;
  QFormLayout* service = AddFormGroup(*left, QStringLiteral("Сервер загрузки"), this);
  service->addRow(QStringLiteral("IP - адрес сервера"), server_);
  service->addRow(QStringLiteral("Интервал опроса, [c]"), pollInterval_);
  service->addRow(QStringLiteral("FTP таймаут, [с]"), ftpTimeout_);
  // The folder rows add the folder field's parent widget, which holds the field together with its
  // choose button, not the bare line edit.
  QFormLayout* import = AddFormGroup(*left, QStringLiteral("Файлы импорта"), this);
  import->addRow(QStringLiteral("Директория файлов импорта:"), exportDir_->parentWidget());
  import->addRow(QStringLiteral("Маска файла импорта"), mask_);
  import->addRow(QStringLiteral("Формат файлов импорта"), importFormat_);
  import->addRow(QStringLiteral("Кодировка шрифта файлов импорта"), textToOem_);
  QFormLayout* logs = AddFormGroup(*left, QStringLiteral("Журналы"), this);
  // Same as the import folder: the row is the field's parent widget.
  logs->addRow(QStringLiteral("Директория файла журнала событий:"), logDir_->parentWidget());
  logs->addRow(QStringLiteral("Хранить журналы (дней):"), daysForLog_);
  logs->addRow(QStringLiteral("Хранить BadFiles и Unsent (дней):"), daysForBad_);
  QFormLayout* barcode = AddFormGroup(*left, QStringLiteral("Штрихкод и этикетка"), this);
  barcode->addRow(QStringLiteral("Формат штрихкода весовой"), barFormat_);
  barcode->addRow(QStringLiteral("Формат штрихкода штучный"), barFormatPiece_);
  barcode->addRow(QStringLiteral("Ширина этикетки, [мм]:"), labelWidth_);
  barcode->addRow(QStringLiteral("Префикс ШК (для больших платформ)"), barPrefix_);
  barcode->addRow(QStringLiteral("Plu в штрихкоде:"), pluInBarcode_);
  // The stretch keeps the groups packed at the top when the window is taller than they need.
  left->addStretch();

  auto* buttonNumber =
      new QGroupBox(QStringLiteral("Номер кнопки (только для весов SM5500)"), this);
  auto* buttonLayout = new QHBoxLayout(buttonNumber);
  buttonLayout->addWidget(showButtonNumber_);
  buttonLayout->addSpacing(12);
  buttonLayout->addWidget(new QLabel(QStringLiteral("Размер шрифта"), buttonNumber));
  buttonLayout->addWidget(buttonNumberSize_);
  buttonLayout->addSpacing(12);
  buttonLayout->addWidget(sortAlpha_);
  buttonLayout->addStretch();

  // Row captions shared by both format columns, in the same order as the four lists per column.
  const QStringList formatCaptions{QStringLiteral("По-умолчанию:"), QStringLiteral("Без 2-й цены:"),
                                   QStringLiteral("Формат даты 'P'"),
                                   QStringLiteral("Формат даты 'P' без 2-й цены:")};
  // One caption per row for both columns: per kg, then per 100 g.
  auto* formats = new QGroupBox(QStringLiteral("Форматы этикеток"), this);
  auto* formatGrid = new QGridLayout(formats);
  // Grid row 0 holds the two column headings, rows 1 to 4 the lists. List index = group * 4 + i:
  // per kg 0–3, per 100 g 4–7. Index 0 is the ticket format and 1–7 follow kLabelFormatKeys; e.g.
  // group 1, i 1 gives index 5, "Без 2-й цены" per 100 g, which is kLabelFormatKeys[4],
  // lFormat100GNoPrice2.
  for (int group = 0; group < 2; ++group) {
    formatGrid->addWidget(new QLabel(group == 0 ? QStringLiteral("Формат этикетки за кг")
                                                : QStringLiteral("Формат этикетки за 100 г"),
                                     formats),
                          0, group + 1);
    for (int i = 0; i < 4; ++i) {
      const int index = group * 4 + i;
      // A reference into labelFormats_, so the assignment below fills the array; at() throws on an
      // index beyond 7.
      auto*& list = labelFormats_.at(static_cast<size_t>(index));
      list = NewList(LabelFormats(), QStringLiteral("LabelFormat%1").arg(index));
      // Short names: the long ones would take the folders' width.
      list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      list->setMinimumContentsLength(kLabelFormatShownLength);
      formatGrid->addWidget(list, i + 1, group + 1);
    }
  }
  // Captions go in column 0, beside the lists of both groups.
  for (int i = 0; i < 4; ++i) {
    formatGrid->addWidget(new QLabel(formatCaptions.at(i), formats), i + 1, 0);
  }

  auto* optionsBox = new QGroupBox(QStringLiteral("Загрузка"), this);
  auto* options = new QVBoxLayout(optionsBox);
  // NewCheck both records the box in checks_ and returns it, so every box added here is filled and
  // collected without further code.
  auto addCheck = [&](const QString& caption, bool CommonSettings::*key, const QString& name) {
    options->addWidget(NewCheck(caption, key, name));
  };
  addCheck(QStringLiteral("Обрезать вторую строку названия товара"), &CommonSettings::cutSecondRow,
           QStringLiteral("CutSecondRow"));
  addCheck(QStringLiteral("EAN-13 штрихкод с пятиразрядным расширением"),
           &CommonSettings::longBarcode, QStringLiteral("LongBarCode"));
  addCheck(QStringLiteral("Автоматическое форматирование строки ингредиентов"),
           &CommonSettings::ingrAutoFormat, QStringLiteral("IngrAutoFormat"));
  addCheck(QStringLiteral("Загрузка картинок из папки Pictures"), &CommonSettings::monitorPictures,
           QStringLiteral("MonitorPictures"));
  addCheck(QStringLiteral("Загрузка второй цены"), &CommonSettings::loadPrice2,
           QStringLiteral("LoadPrice2"));
  addCheck(QStringLiteral("Загрузка номера картинки (только для формата 4600)"),
           &CommonSettings::imageNumberEnable, QStringLiteral("ImageNumberEnable"));
  addCheck(QStringLiteral("Удалять файлы, которые не удалось загрузить"),
           &CommonSettings::delUnloadedFiles, QStringLiteral("DelUnloadedFiles"));
  addCheck(QStringLiteral("Загружать этикетки, картинки, название магазина при загрузке товаров"),
           &CommonSettings::useConfigurator, QStringLiteral("UseConfigurator"));
  addCheck(QStringLiteral("Все файлы, кот. не удалось загрузить, помещать в папку Badfiles"),
           &CommonSettings::allUnloadedToBad, QStringLiteral("AllUnloadedToBad"));
  addCheck(QStringLiteral("Синхронизировать время при загрузке PLU"),
           &CommonSettings::syncTimeWhenLoading, QStringLiteral("SyncTimeWhenLoading"));
  addCheck(QStringLiteral("Загружать тару при загруке PLU (формат 4600/Выпечка)"),
           &CommonSettings::loadDravoTare, QStringLiteral("LoadDravoTare"));
  addCheck(QStringLiteral("Очищать этикетки на весах перед загрузкой"),
           &CommonSettings::clearLabels, QStringLiteral("ClearLabels"));
  // Hidden but still recorded in checks_, so Fill sets it and Collect writes it back, carrying the
  // stored value through a save unchanged.
  NewCheck(QStringLiteral("Reserved1 (not visible now)"), &CommonSettings::reserved1,
           QStringLiteral("Reserved1"))
      ->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Each tuple pairs a caption, an object name and the page signal that the button's clicked
  // re-emits.
  for (auto [caption, name, signal] :
       {std::tuple{QStringLiteral("Отмена"), QStringLiteral("ScalesCancel"),
                   &ScalesPage::CancelClicked},
        std::tuple{QStringLiteral("Сохранить"), QStringLiteral("ScalesSave"),
                   &ScalesPage::SaveClicked},
        std::tuple{QStringLiteral("Передать на сервер"), QStringLiteral("ScalesSend"),
                   &ScalesPage::SendClicked}}) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Signal to signal: a click emits the page's own CancelClicked, SaveClicked or SendClicked.
    connect(button, &QPushButton::clicked, this, signal);
    buttons->addWidget(button);
  }

  auto* right = new QVBoxLayout;
  right->addWidget(optionsBox);
  right->addWidget(buttonNumber);
  right->addWidget(formats);
  right->addStretch();

  auto* columns = new QHBoxLayout;
  // The left column takes all spare width; the right keeps its natural width.
  columns->addLayout(left, 1);
  columns->addLayout(right);
  auto* page = new QVBoxLayout(this);
  page->addLayout(columns, 1);
  page->addLayout(buttons);

  // activated comes only from a choice made by the user, not from setCurrentIndex, so Fill never
  // triggers the presets; choosing CSV(4600) again applies them again.
  connect(importFormat_, &QComboBox::activated, this, [this](int index) {
    if (index == kCsv4600) ApplyCsv4600Presets();
  });
}

// Lists are children of the page, which owns them.
QComboBox* ScalesPage::NewList(const QStringList& items, const QString& name) {
  auto* list = new QComboBox(this);
  list->setObjectName(name);
  list->addItems(items);
  return list;
}

QCheckBox* ScalesPage::NewCheck(const QString& caption, bool CommonSettings::*key,
                                const QString& name) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(name);
  checks_.push_back({box, key});
  return box;
}

// Combo boxes are selected by the stored number as a position in their list; text stored as CP1251
// is converted with FromCp1251.
void ScalesPage::Fill(const CommonSettings& s) {
  const auto octets = s.ServerOctets();
  // at() throws if ServerOctets() yields fewer values than the address has octet fields.
  for (int i = 0; i < server_->Count(); ++i) {
    server_->Octet(i).setText(QString::number(octets.at(static_cast<size_t>(i))));
  }
  pollInterval_->setText(QString::number(s.pollInterval));
  mask_->setText(FromCp1251(s.mask));
  exportDir_->setText(FromCp1251(s.exportFileDir));
  logDir_->setText(FromCp1251(s.logFileDir));
  barFormat_->setCurrentIndex(s.barFormat);
  barFormatPiece_->setCurrentIndex(s.barFormatPiece);
  labelWidth_->setCurrentIndex(s.labelWidth);
  barPrefix_->setText(FromCp1251(s.barPrefix));
  // false selects "DOS (CP866)" at 0, true "Windows (WIN1251)" at 1; Collect reverses this.
  textToOem_->setCurrentIndex(s.textToOem ? 1 : 0);
  importFormat_->setCurrentIndex(s.importFileFormat);
  pluInBarcode_->setText(QString::number(s.pluInBarcode));
  // Any nonzero stored value shows as checked; Collect writes back only 1 or 0.
  showButtonNumber_->setChecked(s.sm5500ShowButtonNumber != 0);
  buttonNumberSize_->setText(QString::number(s.sm5500ButtonNumberSize));
  sortAlpha_->setChecked(s.sm5500SortAlpha != 0);
  // The ticket format is shown at TicketFormatIndex(), while Collect saves the position plus one;
  // T1 at position 0 is saved as 1.
  labelFormats_.at(0)->setCurrentIndex(s.TicketFormatIndex());
  // List i + 1 shows the key at position i of kLabelFormatKeys.
  for (size_t i = 0; i < kLabelFormatKeys.size(); ++i) {
    labelFormats_.at(i + 1)->setCurrentIndex(s.*kLabelFormatKeys.at(i));
  }
  daysForLog_->setValue(s.daysForLog);
  daysForBad_->setValue(s.daysForBad);
  ftpTimeout_->setText(QString::number(s.ftpTimeout));
  for (const KeyCheck& check : checks_) check.box->setChecked(s.*check.key);
}

int ScalesPage::ChosenImportFormat() const {
  return importFormat_->currentIndex();
}

// Fields the draft can point at go through DraftNumber or DraftText with their SettingsField; the
// rest are read straight from their widgets.
void ScalesPage::Collect(SettingsDraft& draft) const {
  CommonSettings& s = draft.settings;
  QStringList octets;
  for (int i = 0; i < server_->Count(); ++i) {
    octets << QString::number(DraftNumber(server_->Octet(i), SettingsField::kServerIp, draft));
  }
  s.serverIp = octets.join(QLatin1Char('.')).toStdString();
  // When FieldNumber yields no value, 0 is stored.
  s.pollInterval = FieldNumber(*pollInterval_).value_or(0);
  s.mask =
      DraftText(draft, SettingsField::kMask, QStringLiteral("Маска файла импорта"), mask_->text());
  s.exportFileDir = DraftText(draft, SettingsField::kExportFolder,
                              QStringLiteral("Директория файлов импорта"), exportDir_->text());
  s.logFileDir = DraftText(draft, SettingsField::kLogFolder,
                           QStringLiteral("Директория файла журнала событий"), logDir_->text());
  s.barFormat = barFormat_->currentIndex();
  s.barFormatPiece = barFormatPiece_->currentIndex();
  s.labelWidth = labelWidth_->currentIndex();
  // Only the prefix is trimmed of surrounding spaces before it is stored.
  s.barPrefix = barPrefix_->text().trimmed().toStdString();
  s.textToOem = textToOem_->currentIndex() == 1;
  s.importFileFormat = importFormat_->currentIndex();
  s.pluInBarcode = FieldNumber(*pluInBarcode_).value_or(0);
  s.sm5500ShowButtonNumber = showButtonNumber_->isChecked() ? 1 : 0;
  s.sm5500ButtonNumberSize =
      DraftNumber(*buttonNumberSize_, SettingsField::kButtonNumberSize, draft);
  s.sm5500SortAlpha = sortAlpha_->isChecked() ? 1 : 0;
  // Position plus one: T1 at 0 is stored as 1, "Использовать формат весов" at 115 as 116.
  s.ticketFormat = labelFormats_.at(0)->currentIndex() + 1;
  for (size_t i = 0; i < kLabelFormatKeys.size(); ++i) {
    s.*kLabelFormatKeys.at(i) = labelFormats_.at(i + 1)->currentIndex();
  }
  s.daysForLog = daysForLog_->value();
  s.daysForBad = daysForBad_->value();
  s.ftpTimeout = DraftNumber(*ftpTimeout_, SettingsField::kFtpTimeout, draft);
  // Every recorded box, the hidden Reserved1 included, writes its state to its member.
  for (const KeyCheck& check : checks_) s.*check.key = check.box->isChecked();
}

// Only the button number size is shown with its corrected value here.
void ScalesPage::ShowCorrections(const CommonSettings& settings) {
  ShowCorrected(*buttonNumberSize_, settings.sm5500ButtonNumberSize);
}

// The address points at its first octet and the label formats at the ticket-format list; any other
// field has no widget on this page and gives nullptr.
QWidget* ScalesPage::FieldWidget(SettingsField field) {
  switch (field) {
    case SettingsField::kServerIp:
      return &server_->Octet(0);
    case SettingsField::kExportFolder:
      return exportDir_;
    case SettingsField::kLogFolder:
      return logDir_;
    case SettingsField::kMask:
      return mask_;
    case SettingsField::kButtonNumberSize:
      return buttonNumberSize_;
    case SettingsField::kLabelFormats:
      return labelFormats_.front();
    case SettingsField::kFtpTimeout:
      return ftpTimeout_;
    default:
      return nullptr;
  }
}

// Projects each KeyCheck onto its key and dereferences the match, so key must have been recorded
// by NewCheck; each key ApplyCsv4600Presets passes is.
QCheckBox& ScalesPage::CheckOf(bool CommonSettings::*key) {
  return *std::ranges::find(checks_, key, &KeyCheck::key)->box;
}

// Sets only the fields named here and leaves the rest as they are; nothing is saved until Collect
// runs.
void ScalesPage::ApplyCsv4600Presets() {
  // Emitted before the fields change, so whatever handles it runs first.
  emit PrefixWanted();
  mask_->setText(QStringLiteral("*.*"));
  for (bool CommonSettings::*key :
       {&CommonSettings::ingrAutoFormat, &CommonSettings::monitorPictures,
        &CommonSettings::loadPrice2, &CommonSettings::imageNumberEnable,
        &CommonSettings::syncTimeWhenLoading}) {
    CheckOf(key).setChecked(true);
  }
  sortAlpha_->setChecked(true);
  showButtonNumber_->setChecked(true);
  buttonNumberSize_->setText(QStringLiteral("12"));
  // Position 1 is "Windows (WIN1251)".
  textToOem_->setCurrentIndex(1);
}

}  // namespace configurator::ui
