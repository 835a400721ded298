#pragma once

#include <QString>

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

// Gives box the message's caption, text, icon, buttons and default button.
void PrepareMessageBox(QMessageBox& box, const Message& message);

// Every message box of the configurator goes through here, so that tests can
// read what the technician would see and answer it.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageAnswer Show(QWidget* parent, const Message& message) = 0;
};

// Modal QMessageBox windows.
class ModalMessageBoxes : public MessageBoxes {
 public:
  MessageAnswer Show(QWidget* parent, const Message& message) override;
};

}  // namespace configurator::ui
