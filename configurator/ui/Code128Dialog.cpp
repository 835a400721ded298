/*
 * Builds a dialog around one read-only line edit whose text only its buttons change. Each
 * identifier button replaces the text with the result of AddCode128Identifier on it, the "F1,CD"
 * button applies StartCode128, and the clear button empties it. The caller loads text with
 * SetTemplate and reads Template once the dialog is accepted. OK is the default button and every
 * other button has auto-default turned off, so Enter accepts the dialog.
 */
#include "configurator/ui/Code128Dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "configurator/data/Code128Template.h"

namespace configurator::ui {

namespace {

// Identifier buttons are laid out five to a row.
constexpr int kIdentifierColumns = 5;

}  // namespace

Code128Dialog::Code128Dialog(QWidget* parent) : QDialog(parent), template_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Code128C"));
  // Read-only: only the buttons write the template. No length limit here,
  // which would cut a longer stored text and lose its check digit; the
  // buttons never make it longer than 48 characters.
  template_->setObjectName(QStringLiteral("Edit1"));
  template_->setReadOnly(true);
  QFont bold = template_->font();
  bold.setBold(true);
  template_->setFont(bold);
  // The width is measured in the bold font set just above, so it has to come after setFont.
  template_->setMinimumWidth(
      template_->fontMetrics().horizontalAdvance(QString(kCode128TemplateLength + 2, 'X')));

  auto* identifiers = new QGridLayout;
  for (size_t i = 0; i < kCode128Identifiers.size(); ++i) {
    const Code128Identifier& identifier = kCode128Identifiers.at(i);
    auto* button = new QPushButton(QString::fromLatin1(identifier.caption), this);
    button->setObjectName(QString::fromLatin1(identifier.name));
    button->setAutoDefault(false);
    // Captures the table entry by reference, so kCode128Identifiers has to stay alive as long as
    // the button.
    connect(button, &QPushButton::clicked, this, [this, &identifier] {
      template_->setText(AddCode128Identifier(template_->text(), identifier));
    });
    const int position = static_cast<int>(i);
    // Row-major placement: identifier 7 goes to row 1, column 2.
    identifiers->addWidget(button, position / kIdentifierColumns, position % kIdentifierColumns);
  }

  auto* start = new QPushButton(QStringLiteral("F1,CD"), this);
  start->setObjectName(QStringLiteral("F1CD"));
  connect(start, &QPushButton::clicked, this,
          [this] { template_->setText(StartCode128(template_->text())); });
  auto* clear = new QPushButton(QStringLiteral("&Очистить"), this);
  clear->setObjectName(QStringLiteral("clear"));
  // clear() is a change made by the program rather than typing, so the read-only flag does not
  // block it.
  connect(clear, &QPushButton::clicked, template_, &QLineEdit::clear);
  auto* ok = new QPushButton(QStringLiteral("&Oк"), this);
  ok->setObjectName(QStringLiteral("BitBtn1"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("&Отмена"), this);
  cancel->setObjectName(QStringLiteral("BitBtn2"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The identifier buttons already have auto-default off, so only OK reacts to Enter.
  for (QPushButton* button : {start, clear, cancel}) button->setAutoDefault(false);
  ok->setDefault(true);

  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(start);
  templateRow->addWidget(template_, 1);
  templateRow->addWidget(clear);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(templateRow);
  layout->addLayout(identifiers);
  layout->addLayout(buttons);
}

void Code128Dialog::SetTemplate(const QString& text) {
  template_->setText(text);
}

QString Code128Dialog::Template() const {
  return template_->text();
}

}  // namespace configurator::ui
