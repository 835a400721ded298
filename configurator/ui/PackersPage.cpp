/*
 * A page for the packers' settings: login and password, four lists and two folder fields. A list's
 * position maps to a stored code through PackerCode, and PackerIndex maps a code back to a
 * position. Fill loads settings into the fields; Save checks them, converts the text to
 * Windows-1251, builds PackerSettings and hands it to store_, reporting each outcome in a message
 * box. With no store_ set, Save reports a write error. The send button stays disabled.
 */
#include "configurator/ui/PackersPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "configurator/data/Cp1251Text.h"
#include "configurator/data/PackerCodes.h"
#include "configurator/ui/MessageBoxes.h"
#include "configurator/ui/PageFields.h"

namespace configurator::ui {

namespace {

// Applies to both the user name and the password field.
constexpr int kLoginLength = 12;

const QString kError = QStringLiteral("Ошибка !");

// Gives 22 items: T1 to T12, then T20 to T29. Fill and Save map an item's position to a code with
// PackerCode rather than parsing this text.
QStringList LabelFormats() {
  QStringList formats;
  for (int number = 1; number <= 12; ++number) formats << QStringLiteral("T%1").arg(number);
  for (int number = 20; number <= 29; ++number) formats << QStringLiteral("T%1").arg(number);
  return formats;
}

// The packers know their barcode formats by number: each item names the
// number it hands over.
QStringList BarcodeFormats() {
  // Position 0 is the no-barcode item, so the loop starts at 1. For example, if position 2 holds
  // code N, that item reads "Формат N".
  QStringList formats{QStringLiteral("Нет штрих - кода")};
  for (int index = 1; index < PackerItemCount(PackerList::kBarcodeFormat); ++index) {
    formats << QStringLiteral("Формат %1").arg(PackerCode(PackerList::kBarcodeFormat, index));
  }
  return formats;
}

QLineEdit* NewLoginField(QWidget* page, const QString& name) {
  auto* field = new QLineEdit(page);
  field->setObjectName(name);
  // setMaxLength also truncates text longer than 12 characters when Fill sets it.
  field->setMaxLength(kLoginLength);
  return field;
}

}  // namespace

// NewList is a member function, so the lists become children of this page; the base QWidget is
// already built when it runs.
PackersPage::PackersPage(MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent),
      boxes_(boxes),
      user_(NewLoginField(this, QStringLiteral("EUser"))),
      password_(NewLoginField(this, QStringLiteral("EPassword"))),
      ingredientFonts_(NewList({QStringLiteral("S1 (5 x 7)"), QStringLiteral("S2 (6 x 12)"),
                                QStringLiteral("S3 (7 x 12)"), QStringLiteral("S4 (7 x 16)"),
                                QStringLiteral("S5 (9 x 22)"), QStringLiteral("S6 (11 x 20)"),
                                QStringLiteral("M1 (10 x 14)"), QStringLiteral("M2 (12 x 20)"),
                                QStringLiteral("M3 (14 x 24)"), QStringLiteral("M4 (14 x 32)"),
                                QStringLiteral("M5 (18 x 44)"), QStringLiteral("M6 (22 x 40)")},
                               QStringLiteral("CBPackIngrFonts"))),
      labelFormats_(NewList(LabelFormats(), QStringLiteral("CBPackL1Format"))),
      labelWidths_(NewList({QStringLiteral("37"), QStringLiteral("40"), QStringLiteral("43"),
                            QStringLiteral("58"), QStringLiteral("75")},
                           QStringLiteral("CBPackLabelWidth"))),
      barcodeFormats_(NewList(BarcodeFormats(), QStringLiteral("CBPackBarFormat"))),
      exportFolder_(NewFolderField(this, QStringLiteral("EPackExportDir"),
                                   QStringLiteral("Каталог файлов экспорта "))),
      logoFolder_(NewFolderField(this, QStringLiteral("EPackLogoDir"),
                                 QStringLiteral("Каталог файла журнала событий "))) {
  password_->setEchoMode(QLineEdit::Password);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Имя пользователя"), user_);
  form->addRow(QStringLiteral("Пароль"), password_);
  form->addRow(QStringLiteral("Размер шрифта ингредиентов"), ingredientFonts_);
  form->addRow(QStringLiteral("Формат этикетки"), labelFormats_);
  form->addRow(QStringLiteral("Ширина этикетки, [мм]"), labelWidths_);
  form->addRow(QStringLiteral("Формат штрих-кода"), barcodeFormats_);
  // NewFolderField puts the line edit inside a container, and the form row takes that container
  // through parentWidget().
  form->addRow(QStringLiteral("Директория файлов экспорта"), exportFolder_->parentWidget());
  form->addRow(QStringLiteral("Директория файла журнала событий"), logoFolder_->parentWidget());

  auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
  save->setObjectName(QStringLiteral("PackSave"));
  connect(save, &QPushButton::clicked, this, &PackersPage::Save);
  // The packers' server takes its settings only when another program asks.
  auto* send = new QPushButton(QStringLiteral("Передать на сервер"), this);
  send->setObjectName(QStringLiteral("PackSend"));
  send->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(send);

  auto* page = new QVBoxLayout(this);
  page->addLayout(form);
  page->addStretch();
  page->addLayout(buttons);
}

QComboBox* PackersPage::NewList(const QStringList& items, const QString& name) {
  auto* list = new QComboBox(this);
  list->setObjectName(name);
  list->addItems(items);
  return list;
}

// Each list shows the position PackerIndex gives for the stored code; Save reverses this with
// PackerCode, so both must use the same PackerList.
void PackersPage::Fill(const PackerSettings& settings) {
  user_->setText(FromCp1251(settings.user));
  password_->setText(FromCp1251(settings.password));
  exportFolder_->setText(FromCp1251(settings.exportFolder));
  logoFolder_->setText(FromCp1251(settings.logoFolder));
  ingredientFonts_->setCurrentIndex(
      PackerIndex(PackerList::kIngredientFont, settings.ingredientFont));
  labelFormats_->setCurrentIndex(PackerIndex(PackerList::kLabelFormat, settings.labelFormat));
  labelWidths_->setCurrentIndex(PackerIndex(PackerList::kLabelWidth, settings.labelWidth));
  barcodeFormats_->setCurrentIndex(PackerIndex(PackerList::kBarcodeFormat, settings.barcodeFormat));
}

bool PackersPage::Save() {
  // The password may be left empty; only the user name and the two folders are required.
  if (user_->text().isEmpty() || exportFolder_->text().isEmpty() || logoFolder_->text().isEmpty()) {
    boxes_.Show(this, {kError, QStringLiteral("Поля ввода параметров не заполнены !"),
                       MessageIcon::kError});
    return false;
  }
  // The settings file keeps Windows-1251 text.
  const std::optional<std::string> user = ToCp1251(user_->text());
  const std::optional<std::string> password = ToCp1251(password_->text());
  const std::optional<std::string> exportFolder = ToCp1251(exportFolder_->text());
  const std::optional<std::string> logoFolder = ToCp1251(logoFolder_->text());
  // Any character that Windows-1251 lacks stops the whole save; no replacement character is used
  // here.
  if (!user || !password || !exportFolder || !logoFolder) {
    boxes_.Show(
        this, {kError, QStringLiteral("Ошибка преобразования параметров !"), MessageIcon::kError});
    return false;
  }
  // The designated initializers keep the order in which PackerSettings declares its members, as
  // C++ requires.
  const PackerSettings settings{
      .user = *user,
      .password = *password,
      .exportFolder = *exportFolder,
      .logoFolder = *logoFolder,
      .labelWidth = PackerCode(PackerList::kLabelWidth, labelWidths_->currentIndex()),
      .barcodeFormat = PackerCode(PackerList::kBarcodeFormat, barcodeFormats_->currentIndex()),
      .labelFormat = PackerCode(PackerList::kLabelFormat, labelFormats_->currentIndex()),
      .ingredientFont = PackerCode(PackerList::kIngredientFont, ingredientFonts_->currentIndex()),
  };
  // An unset store_ and a store that returns false both produce the same write-error message.
  if (!store_ || !store_(settings)) {
    boxes_.Show(this, {kError, QStringLiteral("Ошибка записи параметров !"), MessageIcon::kError});
    return false;
  }
  // The success message appears only after the store has accepted the settings.
  boxes_.Show(this, {QStringLiteral("Внимание !"), QStringLiteral("Параметры сохранены !"),
                     MessageIcon::kInformation});
  return true;
}

}  // namespace configurator::ui
