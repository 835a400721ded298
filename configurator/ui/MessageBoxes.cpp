/*
 * Turns the toolkit-neutral Message and FileQuestion into QMessageBox and QFileDialog settings.
 * The Prepare functions only configure a box or chooser. Show and ChooseFile each build one on the
 * stack, prepare it and run it modally with exec. They then map the result back to a MessageAnswer
 * or a file path.
 */
#include "configurator/ui/MessageBoxes.h"

#include <QFileDialog>
#include <QMessageBox>

namespace configurator::ui {

namespace {

// The return after the switch covers an enum value outside its enumerators, such as one cast from
// an int.
QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kNone:
      return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// An unknown value falls back to a lone Ok button.
QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return QMessageBox::Ok;
    case MessageButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ButtonOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::kOk:
      return QMessageBox::Ok;
    case MessageAnswer::kCancel:
      return QMessageBox::Cancel;
    case MessageAnswer::kYes:
      return QMessageBox::Yes;
    case MessageAnswer::kNo:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// exec returns the clicked standard button; anything but Yes, No or Cancel, Ok included, reads as
// kOk.
MessageAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    case QMessageBox::Cancel:
      return MessageAnswer::kCancel;
    default:
      return MessageAnswer::kOk;
  }
}

}  // namespace

void PrepareMessageBox(QMessageBox& box, const Message& message) {
  box.setIcon(IconOf(message.icon));
  box.setWindowTitle(message.caption);
  box.setText(message.text);
  box.setStandardButtons(ButtonsOf(message.buttons));
  box.setDefaultButton(ButtonOf(message.defaultAnswer));
}

MessageAnswer ModalMessageBoxes::Show(QWidget* parent, const Message& message) {
  // The box is local, and exec blocks in its own event loop until the technician answers.
  QMessageBox box(parent);
  PrepareMessageBox(box, message);
  return AnswerOf(box.exec());
}

void PrepareFileChooser(QFileDialog& chooser, const FileQuestion& question) {
  chooser.setWindowTitle(question.caption);
  chooser.setNameFilter(question.filter);
  // Only one file that already exists can be picked.
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setViewMode(QFileDialog::List);
}

QString ModalMessageBoxes::ChooseFile(QWidget* parent, const FileQuestion& question) {
  QFileDialog chooser(parent);
  PrepareFileChooser(chooser, question);
  // A cancelled chooser or an empty selection gives empty text, which the header promises for no
  // choice.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
  return chooser.selectedFiles().constFirst();
}

}  // namespace configurator::ui
