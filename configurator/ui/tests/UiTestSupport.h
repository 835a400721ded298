#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "configurator/ui/MessageBoxes.h"

// What the configurator's window tests share: one application on the
// offscreen platform, message boxes that are recorded and answered from a
// script, and modal windows answered without waiting on a person.
namespace configurator::ui::testing {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "configurator_ui_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

class RecordingMessageBoxes : public MessageBoxes {
 public:
  MessageAnswer Show(QWidget*, const Message& message) override {
    shown.push_back(message);
    if (answers.empty()) return message.defaultAnswer;
    MessageAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  QString ChooseFile(QWidget*, const FileQuestion& question) override {
    questions.push_back(question);
    if (files.empty()) return {};
    QString file = files.front();
    files.erase(files.begin());
    return file;
  }

  std::vector<Message> shown;
  std::vector<MessageAnswer> answers;  // in order; the default answer when they run out
  std::vector<FileQuestion> questions;
  std::vector<QString> files;  // the files chosen, in order; none chosen when they run out
};

// Acts on the next modal window of type Window once it is open; a window that
// act leaves open is then cancelled, so a test never waits on it.
template <class Window>
void AnswerNextModal(std::function<void(Window&)> act, int attemptsLeft = 100) {
  QTimer::singleShot(attemptsLeft == 100 ? 0 : 10, [act = std::move(act), attemptsLeft]() mutable {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    if (window == nullptr) {
      if (attemptsLeft > 0) {
        AnswerNextModal<Window>(std::move(act), attemptsLeft - 1);
      } else {
        ADD_FAILURE() << "no modal window opened";
      }
      return;
    }
    act(*window);
    if (window->isVisible()) window->reject();
  });
}

template <class T>
T& Child(QWidget& root, const char* name) {
  T* child = root.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) throw std::runtime_error(std::string("no control ") + name);
  return *child;
}

// The device dialog's model list and OK, as the technician uses them.
inline void ChooseModel(QWidget& dialog, const char* text) {
  auto& models = Child<QComboBox>(dialog, "CBScaleType");
  const int index = models.findText(QString::fromUtf8(text));
  ASSERT_GE(index, 0) << text;
  models.setCurrentIndex(index);
}
inline void ClickOk(QWidget& dialog) {
  Child<QPushButton>(dialog, "btnOk").click();
}

}  // namespace configurator::ui::testing
