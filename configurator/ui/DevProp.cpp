/*
 * Shows one device's fields for a new, edited or copied device and gives them back as DeviceFields
 * when OK passes. SetRegistry names the choice buttons and gives the registry. SetMode and
 * FillFrom load an existing device, and SetMode clears the pictures, so FillFrom has to come after
 * it. On a show requested by the program, PrepareForShow fills the layout list and runs
 * OnModelChosen, which hides or enables controls and sets the transfer mode by model. For a new
 * device in CSV(4600) import it also applies the model's preset. OnOk runs Validate and then
 * ReadValues, and accepts only when both pass; otherwise it shows the reason and focuses the
 * failing field.
 */
#include "configurator/ui/DevProp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "configurator/data/AddressForms.h"
#include "configurator/data/BarcodeFormats.h"
#include "configurator/data/Cp1251Text.h"
#include "configurator/data/DeviceModels.h"
#include "configurator/data/ImportFormats.h"
#include "configurator/data/SearchList.h"
#include "configurator/ui/AddressEdit.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {
namespace {

// The dialog's fixed client size in pixels.
constexpr int kClientWidth = 495;
constexpr int kClientHeight = 543;

// Indexes of the two items of cbTcpFtpMode_.
constexpr int kTcp = 0;
constexpr int kFtp = 1;

// The row of the model the dialog's list shows at index.
const DeviceModel& ModelAt(int index) {
  // A negative index, such as -1 when nothing is chosen, is taken as the first item. An index past
  // the end of kDialogItemTypes makes at() throw.
  return kDeviceModels[kDialogItemTypes.at(static_cast<size_t>(std::max(index, 0)))];
}

// The barcode lists end in the flexi barcode, stored as 33.
constexpr int kFlexiBarcode = 33;
// One past the last kBarcodeFormats entry, where BarcodeItems appends the flexi item.
constexpr int kFlexiIndex = static_cast<int>(std::size(kBarcodeFormats));

// Maps a stored value to its list row: 33 gives the flexi row, 0 to n-1 give themselves, and
// anything else gives -1, which ChooseItem shows as no choice.
int BarcodeIndexOf(int value) {
  if (value == kFlexiBarcode) return kFlexiIndex;
  return value >= 0 && value < kFlexiIndex ? value : -1;
}
// The reverse mapping: the flexi row gives 33 and other rows give themselves, so -1 (nothing
// chosen) is stored as -1.
int BarcodeValueOf(int index) {
  return index == kFlexiIndex ? kFlexiBarcode : index;
}

// Index of "S3" in FontItems, the ingredient font of a new device.
constexpr int kFontS3 = 2;
// The first item of cbFrozenProductsNew_.
constexpr int kFirstPluRange = 0;
// A new device in CSV(4600) takes the library's first four pictures as numbers 1 to 4.
constexpr int kCsv4600Pictures = 4;

// Picture numbers travel to the service in one byte, in which 86 means "none".
constexpr int kMaxPictureNumber = 255;
constexpr int kNoPictureByte = 0x56;
constexpr int kMaxIngrRowCount = 99;

const QString kErrorCaption = QStringLiteral("Ошибка");

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Blanks are every character up to the space, as the file's older readers trim.
bool IsBlank(QChar c) {
  // Control characters and space: every code up to 32.
  return c.unicode() <= u' ';
}
QString TrimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // For example, "\t ab \n" gives "ab".
  return text.mid(begin, end - begin);
}
std::string TrimBlankBytes(const std::string& bytes) {
  // The cast stops bytes above 127 from counting as blank where char is signed.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t begin = 0;
  size_t end = bytes.size();
  while (begin < end && blank(bytes[begin])) ++begin;
  while (end > begin && blank(bytes[end - 1])) --end;
  return bytes.substr(begin, end - begin);
}

// A whole number within [low, high] written in decimal digits only.
std::optional<int> WholeNumber(const QString& text, int low, int high) {
  // The pattern refuses signs and spaces that toLongLong would accept, such as "+5" or " 5".
  static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
  if (!kDigits.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  // ok is false on overflow, for example twenty nines. The range check runs on qlonglong, so
  // nothing is narrowed before it.
  if (!ok || value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

// An address field: empty counts as 0; a text that is not digits has no number.
std::optional<int> OctetOf(const QLineEdit* field) {
  // " 12 " reads as 12. Values up to 999 pass here, so Validate can refuse 256 to 999 with its own
  // message.
  const QString text = TrimBlanks(field->text());
  if (text.isEmpty()) return 0;
  return WholeNumber(text, 0, 999);
}

// A field that takes at most maxLength digits; another key does nothing.
QLineEdit* DigitEdit(const char* name, int maxLength, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(maxLength);
  // Only digits get in; an empty field is still allowed.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

QComboBox* List(const char* name, const QStringList& items, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->addItems(items);
  // addItems would make the first item current, so the choice is reset to none.
  list->setCurrentIndex(-1);
  return list;
}

QStringList FontItems() {
  return {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4"),
          QStringLiteral("S5")};
}

QStringList BarcodeItems() {
  QStringList items;
  for (std::string_view format : kBarcodeFormats) items << Text(format);
  items << QStringLiteral("Flexi-Штрихкод 1");
  return items;
}

// A titled box of exclusive choices in columns; the group's ids are the indexes.
QGroupBox* RadioGroup(const char* name, const QString& title, int count, int columns,
                      QButtonGroup*& group, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QLatin1String(name));
  group = new QButtonGroup(box);
  auto* grid = new QGridLayout(box);
  // Fills columns top to bottom. For example, 6 buttons in 2 columns give 3 rows, and button 4
  // goes to row 1, column 1.
  const int rows = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(box);
    button->setObjectName(QLatin1String(name) + QString::number(i));
    group->addButton(button, i);
    grid->addWidget(button, i % rows, i / rows);
  }
  return box;
}

// Out of range chooses nothing.
void Choose(QButtonGroup* group, int index) {
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group will not uncheck its last checked button, so exclusivity is lifted while
  // all are cleared.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

// Out of range chooses nothing.
void ChooseItem(QComboBox* list, int index) {
  list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace

// SetMode runs here before SetRegistry, so devices_ is null and the prefix rule is off until
// SetMode is called again.
TfrmDevProp::TfrmDevProp(MessageBoxes& boxes, QWidget* parent) : QDialog(parent), boxes_(boxes) {
  setObjectName(QStringLiteral("frmDevProp"));
  setWindowTitle(QStringLiteral("Свойства устройства"));
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
  SetMode(false);
  // Creating is not the technician choosing a model: the rules run when shown.
  const QSignalBlocker creating(models_);
  models_->setCurrentIndex(0);
}

void TfrmDevProp::BuildControls() {
  auto* form = new QFormLayout;
  form->setVerticalSpacing(4);
  // BuildAddressRow fills ipOctets_, which SetMode, Validate and IpText use.
  form->addRow(QStringLiteral("IP адрес:"), BuildAddressRow());

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("EName"));
  form->addRow(QStringLiteral("Условное наименование:"), name_);

  QStringList models;
  // The list follows kDialogItemTypes in order, so a list index maps to a model through ModelAt
  // and to a stored type in ReadValues.
  for (int type : kDialogItemTypes) models << Text(kDeviceModels[type].dialogText);
  models_ = List("CBScaleType", models, this);
  form->addRow(QStringLiteral("Тип устройства:"), models_);

  cbFrozenProductsNew_ =
      List("cbFrozenProductsNew",
           {QStringLiteral("СОФ (1-490)"), QStringLiteral("Заморозка(500-801)"),
            QStringLiteral("Конфеты (1000-1480"), QStringLiteral("Выпечка (1501-1750)")},
           this);
  form->addRow(QStringLiteral("Диапазон PLU (только для режима 4600):"), cbFrozenProductsNew_);

  // The transfer follows the model; the technician never sees it.
  cbTcpFtpMode_ = List("cbTcpFtpMode", {QStringLiteral("TCP"), QStringLiteral("FTP")}, this);
  // It stays a widget so that OnModelChosen can set the mode and ReadValues can read it.
  cbTcpFtpMode_->hide();

  auto* useByAndBoxes = new QVBoxLayout;
  rgUseBy_ = RadioGroup("rgUseBy", QStringLiteral("Поле \"Срок годности\" в файле импорта"), 2, 2,
                        useBy_, this);
  useBy_->button(0)->setText(QStringLiteral("Дни"));
  useBy_->button(1)->setText(QStringLiteral("Часы"));
  useByAndBoxes->addWidget(rgUseBy_);
  cbDeviceTare_ = new QCheckBox(QStringLiteral("Загружать тару из файла импорта"), this);
  cbDeviceTare_->setObjectName(QStringLiteral("cbDeviceTare"));
  useByAndBoxes->addWidget(cbDeviceTare_);
  cbNew5800Format_ = new QCheckBox(QStringLiteral("Новый формат этикетки 5800"), this);
  cbNew5800Format_->setObjectName(QStringLiteral("cbNew5800Format"));
  useByAndBoxes->addWidget(cbNew5800Format_);

  // A control that a model hides leaves no hole: its neighbour takes the row.
  auto* middle = new QHBoxLayout;
  middle->addWidget(BuildLayoutGroup(), 1);
  middle->addLayout(useByAndBoxes);

  auto* lower = new QHBoxLayout;
  lower->addWidget(BuildBarcodeGroup());
  lower->addWidget(BuildIngredientControls(), 1);

  btnOk_ = new QPushButton(QStringLiteral("&Ок"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("&Отмена"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(8, 8, 8, 8);
  page->setSpacing(4);
  page->addLayout(form);
  page->addWidget(BuildSelectingPages());
  page->addLayout(middle);
  page->addLayout(lower);
  page->addStretch();
  page->addLayout(buttons);

  // The start values of a new device; the lists start with nothing chosen.
  Choose(pattern_, 0);
  Choose(logo_, 0);
  Choose(useBy_, 0);
  rbStandardFormat_->setChecked(true);
  // Called directly because rbSpecFormat_ is connected only below.
  UpdateBarcodeLists();

  connect(btnOk_, &QPushButton::clicked, this, &TfrmDevProp::OnOk);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Model changes the program makes without a QSignalBlocker, such as in ChooseModelOf, also reach
  // OnModelChosen.
  connect(models_, &QComboBox::currentIndexChanged, this, &TfrmDevProp::OnModelChosen);
  connect(rbSpecFormat_, &QRadioButton::toggled, this, &TfrmDevProp::UpdateBarcodeLists);
  connect(doNotLoadLayout_, &QCheckBox::toggled, this, &TfrmDevProp::UpdateLayoutList);
  connect(clearLayout_, &QPushButton::clicked, this, &TfrmDevProp::ClearLayoutChoice);
}

QWidget* TfrmDevProp::BuildAddressRow() {
  auto* address = new AddressEdit({QStringLiteral("EIP1"), QStringLiteral("EIP2"),
                                   QStringLiteral("EIP3"), QStringLiteral("EIP4")},
                                  this);
  // ipOctets_ holds pointers to the fields that the AddressEdit owns.
  for (size_t i = 0; i < ipOctets_.size(); ++i) ipOctets_[i] = &address->Octet(static_cast<int>(i));
  return address;
}

QWidget* TfrmDevProp::BuildSelectingPages() {
  pcSelecting_ = new QTabWidget(this);
  pcSelecting_->setObjectName(QStringLiteral("pcSelecting"));

  auto* patternPage = new QWidget(pcSelecting_);
  // Six choices in two columns; SetRegistry gives them their texts.
  rgrPattern_ = RadioGroup("rgrPattern", QString(), 6, 2, pattern_, patternPage);
  (new QVBoxLayout(patternPage))->addWidget(rgrPattern_);
  pcSelecting_->addTab(patternPage, QStringLiteral("Шаблон этикетки"));

  auto* logoPage = new QWidget(pcSelecting_);
  rgrLogo_ = RadioGroup("rgrLogo", QString(), 6, 3, logo_, logoPage);
  (new QVBoxLayout(logoPage))->addWidget(rgrLogo_);
  pcSelecting_->addTab(logoPage, QStringLiteral("Логотипы"));

  auto* picturePage = new QWidget(pcSelecting_);
  auto* pictures = new QGridLayout(picturePage);
  pictures->setVerticalSpacing(1);
  pictures->setContentsMargins(6, 2, 6, 2);
  // Three columns of a picture and its number, "Загружать все" closing the last.
  constexpr int kRows = 4;
  constexpr int kColumns = 3;
  for (int column = 0; column < kColumns; ++column) {
    pictures->addWidget(new QLabel(QStringLiteral("№"), picturePage), 0, column * 2 + 1,
                        Qt::AlignCenter);
  }
  for (size_t i = 0; i < cbgrItemPict_.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    cbgrItemPict_[i] = new QCheckBox(picturePage);
    cbgrItemPict_[i]->setObjectName(QString::fromStdString("cbgrItemPict" + n));
    pictValue_[i] = new QLineEdit(picturePage);
    pictValue_[i]->setObjectName(QString::fromStdString("pictValue" + n));
    pictValue_[i]->setFixedWidth(WidthForDigits(*pictValue_[i], 3));
    const int row = 1 + static_cast<int>(i) % kRows;
    const int column = static_cast<int>(i) / kRows * 2;
    pictures->addWidget(cbgrItemPict_[i], row, column);
    pictures->addWidget(pictValue_[i], row, column + 1);
  }
  cbgrItemPictAll_ = new QCheckBox(picturePage);
  cbgrItemPictAll_->setObjectName(QStringLiteral("cbgrItemPictAll"));
  // Goes into the third pair after the last picture. With ten pictures, indexes 8 and 9 take rows
  // 1 and 2, so this box takes row 3 and spans both columns.
  pictures->addWidget(cbgrItemPictAll_, 1 + static_cast<int>(cbgrItemPict_.size()) % kRows,
                      (kColumns - 1) * 2, 1, 2);
  pcSelecting_->addTab(picturePage, QStringLiteral("Картинки"));
  return pcSelecting_;
}

QWidget* TfrmDevProp::BuildLayoutGroup() {
  layoutGroup_ = new QGroupBox(QStringLiteral("Раскладка клавиатуры "), this);
  layoutGroup_->setObjectName(QStringLiteral("gbLayout"));
  cmbLayouts_ = List("cmbLayouts", {}, layoutGroup_);
  clearLayout_ = new QPushButton(QStringLiteral("X"), layoutGroup_);
  clearLayout_->setObjectName(QStringLiteral("BitBtn1"));
  clearLayout_->setToolTip(QStringLiteral("Без раскладки"));
  clearLayout_->setFixedWidth(28);
  doNotLoadLayout_ = new QCheckBox(QStringLiteral("Не загружать раскладку"), layoutGroup_);
  doNotLoadLayout_->setObjectName(QStringLiteral("cbDoNotLoadLables"));
  auto* grid = new QGridLayout(layoutGroup_);
  grid->addWidget(cmbLayouts_, 0, 0);
  grid->addWidget(clearLayout_, 0, 1);
  grid->addWidget(doNotLoadLayout_, 1, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  return layoutGroup_;
}

QWidget* TfrmDevProp::BuildBarcodeGroup() {
  barcodeGroup_ = new QGroupBox(QStringLiteral("Формат штрихкода"), this);
  barcodeGroup_->setObjectName(QStringLiteral("gbBarcodeFormat"));
  rbStandardFormat_ = new QRadioButton(QStringLiteral("Стандартный"), barcodeGroup_);
  rbStandardFormat_->setObjectName(QStringLiteral("rbStandardFormat"));
  rbSpecFormat_ = new QRadioButton(QStringLiteral("Специальный"), barcodeGroup_);
  rbSpecFormat_->setObjectName(QStringLiteral("rbSpecFormat"));
  cmbBarcodeType_ = List("cmbBarcodeType", BarcodeItems(), barcodeGroup_);
  cmbBarcodeTypePiece_ = List("cmbBarcodeTypePiece", BarcodeItems(), barcodeGroup_);
  auto* form = new QFormLayout(barcodeGroup_);
  form->addRow(rbStandardFormat_);
  form->addRow(rbSpecFormat_);
  form->addRow(QStringLiteral("Весовой"), cmbBarcodeType_);
  form->addRow(QStringLiteral("Штучный"), cmbBarcodeTypePiece_);
  return barcodeGroup_;
}

QWidget* TfrmDevProp::BuildIngredientControls() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  edIngrCount_ = DigitEdit("edIngrCount", 2, box);
  // Two digits allowed, in the width of three.
  edIngrCount_->setFixedWidth(WidthForDigits(*edIngrCount_, 3));
  cbxIngrFont_ = List("cbxIngrFont", FontItems(), box);
  cbLoadSpecMess_ = new QCheckBox(box);
  cbLoadSpecMess_->setObjectName(QStringLiteral("cbLoadSpecMess"));
  cbxSpecFont_ = List("cbxSpecFont", FontItems(), box);
  // The captions wrap between words where the column is narrow.
  const std::pair<QString, QWidget*> rows[] = {
      {QStringLiteral("Количество строк ингредиентов"), edIngrCount_},
      {QStringLiteral("Шрифт ингредиентов"), cbxIngrFont_},
      {QStringLiteral("Загружать спец. сообщ."), cbLoadSpecMess_},
      {QStringLiteral("Шрифт спец. сообщ."), cbxSpecFont_},
  };
  for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
    auto* caption = new QLabel(rows[row].first, box);
    caption->setWordWrap(true);
    grid->addWidget(caption, row, 0);
    grid->addWidget(rows[row].second, row, 1);
  }
  grid->setColumnStretch(0, 1);

  // Start values of a new device; FillFrom's source and the CSV(4600) preset can overwrite them
  // when shown.
  edIngrCount_->setText(QStringLiteral("0"));
  cbxSpecFont_->setCurrentIndex(0);
  return box;
}

// Needed before showing. It names the pattern, logo and picture buttons from the registry settings
// and keeps the registry for the prefix, duplicate and import-format checks.
void TfrmDevProp::SetRegistry(TDevices& devices) {
  devices_ = &devices;
  const CommonSettings& settings = devices.Settings();
  for (size_t i = 0; i < settings.patternNames.size(); ++i) {
    pattern_->button(static_cast<int>(i))->setText(FromCp1251(settings.patternNames[i]));
  }
  for (size_t i = 0; i < settings.logoNames.size(); ++i) {
    logo_->button(static_cast<int>(i))->setText(FromCp1251(settings.logoNames[i]));
  }
  for (size_t i = 0; i < cbgrItemPict_.size(); ++i) {
    cbgrItemPict_[i]->setText(FromCp1251(settings.pictureNames[i]));
  }
  cbgrItemPictAll_->setText(QStringLiteral("Загружать все"));
  // Only as many leading fields as the prefix gives are written; the rest keep their text.
  if (settings.usePrefix) {
    const auto octets = settings.IpPrefixOctets();
    for (size_t i = 0; i < octets.size(); ++i) ipOctets_[i]->setText(QString::number(octets[i]));
  }
}

void TfrmDevProp::SetChosenImportFormat(std::function<int()> chosen) {
  chosenImportFormat_ = std::move(chosen);
}

int TfrmDevProp::ChosenImportFormat() const {
  // A function that has been set decides. Otherwise the registry's stored format is used, or 0
  // when there is no registry.
  if (chosenImportFormat_) return chosenImportFormat_();
  return devices_ != nullptr ? devices_->Settings().importFileFormat : 0;
}

void TfrmDevProp::SetMode(bool existing) {
  existing_ = existing;
  const bool prefixMode = devices_ != nullptr && devices_->Settings().usePrefix;
  // In prefix mode, the leading octets of an existing device are read-only and only its number,
  // the last field, can change.
  for (size_t i = 0; i + 1 < ipOctets_.size(); ++i)
    ipOctets_[i]->setReadOnly(existing && prefixMode);
  ipOctets_.back()->setReadOnly(false);
  // An existing device keeps its model unless copyMode_ is set.
  models_->setEnabled(!existing || copyMode_);
  ShowAsExisting(existing);

  name_->setReadOnly(false);
  // Clears the picture choices, so FillFrom has to come after SetMode to keep a device's pictures.
  for (size_t i = 0; i < cbgrItemPict_.size(); ++i) {
    cbgrItemPict_[i]->setChecked(false);
    pictValue_[i]->clear();
  }
  cbgrItemPictAll_->setChecked(false);
}

// The fields the technician may not freely change take the tool-tip colour.
void TfrmDevProp::ShowAsExisting(bool existing) {
  // Base colours edit fields and Button colours the combo box, both in the tool-tip base colour.
  const QPalette normal = QApplication::palette(ipOctets_[0]);
  QPalette marked = normal;
  marked.setColor(QPalette::Base, normal.color(QPalette::ToolTipBase));
  marked.setColor(QPalette::Button, normal.color(QPalette::ToolTipBase));
  for (QLineEdit* field : ipOctets_) field->setPalette(existing ? marked : normal);
  models_->setPalette(existing ? marked : QApplication::palette(models_));
}

void TfrmDevProp::FillFrom(const TDevice& device) {
  // Kept as source_ for PrepareForShow, OnModelChosen, NameBytes and IsDuplicate, so the device
  // has to outlive the dialog's use of it.
  source_ = &device;
  const DeviceFields& d = device.Fields();
  name_->setText(FromCp1251(d.name));
  Choose(useBy_, d.useByType);
  {
    // Filling is not the technician choosing a model: the rules run when shown.
    const QSignalBlocker filling(models_);
    models_->setCurrentIndex(ModelOf(d.deviceType).dialogItem);
  }
  Choose(pattern_, d.patternIndex);
  Choose(logo_, d.logoIndex);
  for (size_t i = 0; i < cbgrItemPict_.size(); ++i) {
    // -1 marks a picture that is not loaded. Entry 10 stands for the "Загружать все" box.
    const bool loaded = d.pictIndex[i] != -1;
    cbgrItemPict_[i]->setChecked(loaded);
    pictValue_[i]->setText(loaded ? QString::number(d.pictIndex[i]) : QString());
  }
  cbgrItemPictAll_->setChecked(d.pictIndex[10] != -1);
  doNotLoadLayout_->setChecked(!d.loadLabels);
  cbDeviceTare_->setChecked(d.deviceTare);
  cbNew5800Format_->setChecked(d.new5800Format);
  // The first three octets come from the stored address; the fourth is the device's number, not
  // the address's last part.
  const std::vector<uint8_t> octets = OctetsOf(d.ip, 3);
  for (size_t i = 0; i < octets.size(); ++i) ipOctets_[i]->setText(QString::number(octets[i]));
  ipOctets_[3]->setText(QString::number(device.Number()));
  // Value 33 chooses the flexi row; an unknown value leaves the list with no choice.
  ChooseItem(cmbBarcodeType_, BarcodeIndexOf(d.barcodeType));
  ChooseItem(cmbBarcodeTypePiece_, BarcodeIndexOf(d.barcodeTypePiece));
  (d.specBarcode ? rbSpecFormat_ : rbStandardFormat_)->setChecked(true);
  // Called directly because toggled fires only when the checked button actually changes.
  UpdateBarcodeLists();
}

void TfrmDevProp::showEvent(QShowEvent* event) {
  // Runs only for shows the program asks for. A show from the window system, such as restoring
  // from minimised, keeps what the technician changed and where the dialog stands.
  if (!event->spontaneous()) {
    PrepareForShow();
    if (const QScreen* screen = this->screen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
  QDialog::showEvent(event);
}

void TfrmDevProp::PrepareForShow() {
  pcSelecting_->setCurrentIndex(0);

  // Rebuilt on each show from layouts_, with each layout's id as item data for findData and
  // ReadValues.
  cmbLayouts_->clear();
  for (const LayoutChoice& layout : layouts_) {
    cmbLayouts_->addItem(FromCp1251(layout.name), layout.id);
  }
  if (source_ != nullptr) {
    const DeviceFields& d = source_->Fields();
    // findData gives -1 for an id that is not in the list, which leaves no layout chosen.
    cmbLayouts_->setCurrentIndex(cmbLayouts_->findData(d.layoutNumber));
    ChooseItem(cbxIngrFont_, d.ingrFontSize);
    ChooseItem(cbxSpecFont_, d.messFontSize);
    edIngrCount_->setText(QString::number(d.ingrRowCount));
    cbLoadSpecMess_->setChecked(d.loadspecMess);
    ChooseItem(cbFrozenProductsNew_, d.frozenProducts);
  } else {
    cmbLayouts_->setCurrentIndex(-1);
    cbxIngrFont_->setCurrentIndex(kFontS3);
    cbFrozenProductsNew_->setCurrentIndex(kFirstPluRange);
  }

  // Runs after the values above are in place, so a CSV(4600) preset for a new device overwrites
  // the fonts and PLU range just set.
  OnModelChosen();
  UpdateBarcodeLists();

  if (!existing_) {
    // Uses the registry's stored import format, not ChosenImportFormat.
    if (devices_ != nullptr && devices_->Settings().importFileFormat == kImportFormatCsv4600) {
      for (int i = 0; i < kCsv4600Pictures; ++i) {
        cbgrItemPict_[i]->setChecked(true);
        pictValue_[i]->setText(QString::number(i + 1));
      }
    }
    cbNew5800Format_->setChecked(true);
  }

  // A copy keeps every setting except the identity. The name and device number are cleared, and
  // the leading octets too unless prefix mode supplies them.
  if (copyMode_) {
    const bool prefixMode = devices_ != nullptr && devices_->Settings().usePrefix;
    if (!prefixMode) {
      for (size_t i = 0; i + 1 < ipOctets_.size(); ++i) ipOctets_[i]->clear();
    }
    ipOctets_.back()->clear();
    name_->clear();
  }
}

void TfrmDevProp::OnModelChosen() {
  const int index = models_->currentIndex();
  // -1 comes while the list is empty or has no choice; nothing changes then.
  if (index < 0) return;
  const DeviceModel& model = ModelAt(index);

  // Self-service models hide the label, layout, use-by and barcode controls.
  const bool labelled = !model.selfService;
  rgrPattern_->setVisible(labelled);
  rgrLogo_->setVisible(labelled);
  // Their pages would stand empty; the pictures come to the front instead.
  pcSelecting_->setTabVisible(pcSelecting_->indexOf(rgrPattern_->parentWidget()), labelled);
  pcSelecting_->setTabVisible(pcSelecting_->indexOf(rgrLogo_->parentWidget()), labelled);
  // If the current tab has just been hidden, the pictures tab, found through the page of the
  // "Загружать все" box, comes to the front.
  if (!pcSelecting_->isTabVisible(pcSelecting_->currentIndex())) {
    pcSelecting_->setCurrentWidget(cbgrItemPictAll_->parentWidget());
  }
  layoutGroup_->setVisible(labelled);
  rgUseBy_->setVisible(labelled);
  barcodeGroup_->setVisible(labelled);

  doNotLoadLayout_->setEnabled(model.layoutOptional);

  cbTcpFtpMode_->setEnabled(model.transferChoosable);
  // An existing device keeps its stored mode; a new one gets FTP or TCP by the model's ftpForNew.
  ChooseItem(cbTcpFtpMode_,
             source_ != nullptr ? source_->Fields().tcpFtpMode : (model.ftpForNew ? kFtp : kTcp));

  // Only for a new device, so an edited device's stored values are never replaced by the preset.
  if (source_ == nullptr && ChosenImportFormat() == kImportFormatCsv4600) ApplyCsv4600Preset();
}

void TfrmDevProp::ApplyCsv4600Preset() {
  const Csv4600Preset& preset = ModelAt(models_->currentIndex()).preset;
  // A preset without changes leaves every control as it is. A plain one also resets the PLU range,
  // tare and 5800 format.
  if (!preset.changes) return;
  edIngrCount_->setText(QString::number(preset.ingrRowCount));
  cbxIngrFont_->setCurrentIndex(preset.ingrFont);
  cbLoadSpecMess_->setChecked(preset.loadSpecMess);
  cbxSpecFont_->setCurrentIndex(preset.messFont);
  if (preset.plain) {
    cbFrozenProductsNew_->setCurrentIndex(kFirstPluRange);
    cbDeviceTare_->setChecked(false);
    cbNew5800Format_->setChecked(true);
  }
}

void TfrmDevProp::UpdateBarcodeLists() {
  const bool special = rbSpecFormat_->isChecked();
  cmbBarcodeType_->setEnabled(special);
  cmbBarcodeTypePiece_->setEnabled(special);
}

void TfrmDevProp::UpdateLayoutList() {
  const bool loaded = !doNotLoadLayout_->isChecked();
  cmbLayouts_->setEnabled(loaded);
  clearLayout_->setEnabled(loaded);
}

void TfrmDevProp::ClearLayoutChoice() {
  cmbLayouts_->setCurrentIndex(-1);
}

bool TfrmDevProp::EnterFound(const std::string& ip, int kind) {
  const QStringList octets = QString::fromStdString(ip).split(QLatin1Char('.'));
  // The address must have exactly as many dotted parts as there are fields. The parts are written
  // unchecked, and Validate checks them on OK.
  if (octets.size() != static_cast<qsizetype>(ipOctets_.size())) return false;
  for (size_t i = 0; i < ipOctets_.size(); ++i)
    ipOctets_[i]->setText(octets[static_cast<qsizetype>(i)]);
  name_->setText(FoundScaleName(ip));
  ChooseModelOf(kind);
  return true;
}

void TfrmDevProp::ChooseModelOf(int deviceType) {
  const DeviceModel model = ModelOf(deviceType);
  // A type the search may not choose falls back to the first item. This is not blocked, so
  // OnModelChosen runs at once.
  models_->setCurrentIndex(model.foundBySearch ? model.dialogItem : 0);
}

std::string TfrmDevProp::IpText() const {
  std::string text;
  for (QLineEdit* field : ipOctets_) {
    if (!text.empty()) text += '.';
    text += std::to_string(OctetOf(field).value_or(0));
  }
  return text;
}

// A name shown as it was read goes back as the same bytes, even those that
// the code page leaves undefined.
std::optional<std::string> TfrmDevProp::NameBytes() const {
  // An unchanged name goes back as its stored bytes, trimmed. Otherwise the trimmed text is
  // encoded, and the result is empty when ToCp1251 gives none.
  if (source_ != nullptr && name_->text() == FromCp1251(source_->Name())) {
    return TrimBlankBytes(source_->Name());
  }
  return ToCp1251(TrimBlanks(name_->text()));
}

bool TfrmDevProp::IsDuplicate() const {
  if (devices_ == nullptr) return false;
  const std::string ip = IpText();
  // When editing, only the address is compared, against every other device by identity. A new or
  // copied device may not reuse an existing address or name, and a name that cannot be encoded is
  // not compared.
  if (existing_ && !copyMode_) {
    // Names may repeat; an address belongs to one device, the edited one aside.
    for (int i = 0; i < devices_->Count(); ++i) {
      const TDevice& other = devices_->Items(i);
      if (&other != source_ && other.IP() == ip) return true;
    }
    return false;
  }
  const std::optional<std::string> name = NameBytes();
  return devices_->IpExists(ip) || (name && devices_->NameExists(*name));
}

TfrmDevProp::ValidationCode TfrmDevProp::Validate() const {
  // The last field must be filled, each octet must be digits up to 255, and the first must not be
  // 0. Empty leading fields count as 0, so "", "1", "2", "3" fails on the first.
  bool addressValid = !TrimBlanks(ipOctets_.back()->text()).isEmpty();
  for (size_t i = 0; i < ipOctets_.size() && addressValid; ++i) {
    const std::optional<int> octet = OctetOf(ipOctets_[i]);
    addressValid = octet && *octet <= 255 && (i > 0 || *octet != 0);
  }
  if (!addressValid) return kBadAddress;
  if (TrimBlanks(name_->text()).isEmpty()) return kNoName;
  if (IsDuplicate()) return kDuplicate;
  // A checked picture needs a number.
  for (size_t i = 0; i < cbgrItemPict_.size(); ++i) {
    if (cbgrItemPict_[i]->isChecked() && TrimBlanks(pictValue_[i]->text()).isEmpty()) {
      return kPictureWithoutNumber;
    }
  }
  return kValid;
}

std::optional<DeviceFields> TfrmDevProp::Values() const {
  Refusal refusal;
  // The refusal's reason is dropped; an empty result still means some field could not be read.
  return ReadValues(refusal);
}

std::optional<DeviceFields> TfrmDevProp::ReadValues(Refusal& refusal) const {
  DeviceFields d;
  d.ip = IpText();
  const std::optional<std::string> name = NameBytes();
  if (!name) {
    refusal = {QStringLiteral("Поле \"Условное наименование\" содержит знаки, которых нет в "
                              "кодировке Windows-1251. Замените их."),
               name_};
    return std::nullopt;
  }
  d.name = *name;
  // The same list-to-type mapping as ModelAt, with no choice taken as the first item.
  d.deviceType = kDialogItemTypes.at(static_cast<size_t>(std::max(models_->currentIndex(), 0)));
  d.patternIndex = pattern_->checkedId();
  d.logoIndex = logo_->checkedId();
  // -1 when no layout is chosen; otherwise the id stored as item data.
  d.layoutNumber = cmbLayouts_->currentIndex() < 0 ? -1 : cmbLayouts_->currentData().toInt();
  d.useByType = useBy_->checkedId();
  // -1 for no choice passes through unchanged.
  d.barcodeType = BarcodeValueOf(cmbBarcodeType_->currentIndex());
  d.barcodeTypePiece = BarcodeValueOf(cmbBarcodeTypePiece_->currentIndex());
  d.specBarcode = rbSpecFormat_->isChecked();

  // Every entry, the "Загружать все" slot at 10 included, starts as not loaded.
  d.pictIndex.fill(-1);
  for (size_t i = 0; i < cbgrItemPict_.size(); ++i) {
    const QString number = TrimBlanks(pictValue_[i]->text());
    // A checked picture without a number is skipped here; Validate refuses it before OK reads.
    if (!cbgrItemPict_[i]->isChecked() || number.isEmpty()) continue;
    const std::optional<int> value = WholeNumber(number, 0, kMaxPictureNumber);
    // For example, "300" or "86" is refused, and the message names the picture's caption.
    if (!value || *value == kNoPictureByte) {
      refusal = {QStringLiteral("Номер картинки \"%1\" должен быть целым числом от 0 до %2, "
                                "кроме %3.")
                     .arg(cbgrItemPict_[i]->text())
                     .arg(kMaxPictureNumber)
                     .arg(kNoPictureByte),
                 pictValue_[i]};
      return std::nullopt;
    }
    d.pictIndex[i] = *value;
  }
  // The "Загружать все" slot stores 1 when checked.
  if (cbgrItemPictAll_->isChecked()) d.pictIndex[10] = 1;

  d.loadLabels = !doNotLoadLayout_->isChecked();
  d.ingrFontSize = cbxIngrFont_->currentIndex();
  d.messFontSize = cbxSpecFont_->currentIndex();
  // Not trimmed: the DigitEdit validator lets only digits in, and an empty field fails
  // WholeNumber.
  const std::optional<int> rows = WholeNumber(edIngrCount_->text(), 0, kMaxIngrRowCount);
  if (!rows) {
    refusal = {QStringLiteral("Поле \"Количество строк ингредиентов\" должно содержать целое "
                              "число от 0 до %1.")
                   .arg(kMaxIngrRowCount),
               edIngrCount_};
    return std::nullopt;
  }
  d.ingrRowCount = *rows;
  d.loadspecMess = cbLoadSpecMess_->isChecked();
  d.frozenProducts = cbFrozenProductsNew_->currentIndex();
  d.tcpFtpMode = cbTcpFtpMode_->currentIndex();
  d.deviceTare = cbDeviceTare_->isChecked();
  d.new5800Format = cbNew5800Format_->isChecked();
  return d;
}

void TfrmDevProp::OnOk() {
  // Indexed by ValidationCode, so the entries have to follow its order.
  static const QString kMessages[] = {
      QString(),
      QStringLiteral("Не заполнено поле \"IP-адрес\", или поле содержит недопустимые значения."),
      QStringLiteral("Не заполнено поле \"Условное наименование\"."),
      QStringLiteral("Устройство с тем же IP или именем уже существует."),
      QStringLiteral("Не назначено значение картинки"),
  };
  const ValidationCode code = Validate();
  if (code != kValid) {
    boxes_.Show(this,
                {.caption = kErrorCaption, .text = kMessages[code], .icon = MessageIcon::kError});
    return;
  }
  Refusal refusal;
  // Validate has already passed, so a refusal here comes only from the name's encoding, a picture
  // number or the ingredient row count.
  if (!ReadValues(refusal)) {
    boxes_.Show(this,
                {.caption = kErrorCaption, .text = refusal.message, .icon = MessageIcon::kError});
    // Brings the tab that holds the refused field to the front, so the focus call can reach a
    // picture number.
    for (int page = 0; page < pcSelecting_->count(); ++page) {
      if (pcSelecting_->widget(page)->isAncestorOf(refusal.field)) {
        pcSelecting_->setCurrentIndex(page);
      }
    }
    refusal.field->setFocus();
    return;
  }
  accept();
}

}  // namespace configurator::ui
