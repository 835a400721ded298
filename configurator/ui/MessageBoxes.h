#pragma once

#include <QString>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace configurator::ui {

// kNone: a plain box, the text alone.
enum class MessageIcon { kInformation, kWarning, kError, kQuestion, kNone };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct Message {
  QString caption;
  QString text;
  MessageIcon icon = MessageIcon::kInformation;
  MessageButtons buttons = MessageButtons::kOk;
  // The button that Enter presses.
  MessageAnswer defaultAnswer = MessageAnswer::kOk;
};

// A file to open, asked for with a chooser of the toolkit's own (so that it
// speaks Russian with the rest of the program).
struct FileQuestion {
  QString caption;
  // "Name (pattern)", as the chooser lists it.
  QString filter;
};

// Gives box the message's caption, text, icon, buttons and default button.
void PrepareMessageBox(QMessageBox& box, const Message& message);

// Every message box and file chooser of the configurator goes through here,
// so that tests can read what the technician would see and answer it.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageAnswer Show(QWidget* parent, const Message& message) = 0;
  // The full path of an existing file chosen, or empty text when none was.
  virtual QString ChooseFile(QWidget* parent, const FileQuestion& question) = 0;
};

// Modal QMessageBox windows and QFileDialog choosers.
class ModalMessageBoxes : public MessageBoxes {
 public:
  MessageAnswer Show(QWidget* parent, const Message& message) override;
  QString ChooseFile(QWidget* parent, const FileQuestion& question) override;
};

// The chooser ChooseFile shows, not yet opened.
void PrepareFileChooser(QFileDialog& chooser, const FileQuestion& question);

}  // namespace configurator::ui
