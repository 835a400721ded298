// The "Code128C" dialog through its buttons.
#include "configurator/ui/Code128Dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "configurator/ui/tests/UiTestSupport.h"

namespace configurator::ui {
namespace {

using testing::Child;

class Code128DialogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh dialog that is never shown; buttons are found by object name and
  // clicked directly.
  void SetUp() override {
    testing::EnsureApplication();
    dialog_ = std::make_unique<Code128Dialog>();
  }

  // Press clicks the push button with that object name; Text reads the read-only "Edit1" field in
  // which the template is built.
  void Press(const char* button) { Child<QPushButton>(*dialog_, button).click(); }
  QString Text() { return Child<QLineEdit>(*dialog_, "Edit1").text(); }
  // "F ", filler and "CD", length characters in all.
  static QString TemplateOfLength(int length) {
    // For example, length 44 gives "F ", then 40 X's, then "CD".
    return QStringLiteral("F ") + QString(length - 4, QLatin1Char('X')) + QStringLiteral("CD");
  }

  std::unique_ptr<Code128Dialog> dialog_;
};

TEST_F(Code128DialogTest, TheButtonsAndTheFieldAreThoseOfTheForm) {
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Code128C"));
  // Each pair is an object name and its caption; "&" in a caption marks its mnemonic letter.
  const std::pair<const char*, const char*> buttons[] = {
      {"ID01", "01"},         {"ID10", "10"},     {"ID11", "11"},         {"ID13", "13"},
      {"ID15", "15"},         {"ID17", "17"},     {"ID21", "21"},         {"ID23", "23"},
      {"ID30", "30"},         {"ID8005", "8005"}, {"ID90", "90"},         {"ID9192", "91,92"},
      {"ID310", "310"},       {"ID320", "320"},   {"ID330", "330"},       {"F1CD", "F1,CD"},
      {"clear", "&Очистить"}, {"BitBtn1", "&Oк"}, {"BitBtn2", "&Отмена"},
  };
  for (const auto& [name, caption] : buttons) {
    EXPECT_EQ(Child<QPushButton>(*dialog_, name).text(), QString::fromUtf8(caption)) << name;
  }
  auto& field = Child<QLineEdit>(*dialog_, "Edit1");
  EXPECT_TRUE(field.isReadOnly());
  EXPECT_TRUE(field.font().bold());
}

TEST_F(Code128DialogTest, StartingThenIdentifiersGrowTheTemplateBeforeTheCheckDigit) {
  // Counting: "(01)" plus 14 placeholders adds 18 to the 4 characters of "F CD", making 22;
  // "(31XX)XXXXXX" then adds 12, making 34.
  Press("F1CD");
  EXPECT_EQ(Text(), QStringLiteral("F CD"));
  Press("ID01");
  EXPECT_EQ(Text(), QStringLiteral("F (01)XXXXXXXXXXXXXXCD"));
  EXPECT_EQ(Text().size(), 22);
  Press("ID310");
  EXPECT_EQ(Text(), QStringLiteral("F (01)XXXXXXXXXXXXXX(31XX)XXXXXXCD"));
  EXPECT_EQ(Text().size(), 34);
  // A started template stays as it is.
  Press("F1CD");
  EXPECT_EQ(Text().size(), 34);
  // "30" with its four placeholders makes 42 characters; "11" then fits two
  // of its six; no button makes it longer.
  Press("ID30");
  EXPECT_EQ(Text().size(), 42);
  Press("ID11");
  EXPECT_EQ(Text(), QStringLiteral("F (01)XXXXXXXXXXXXXX(31XX)XXXXXX(30)XXXX(11)XXCD"));
  // At 48 characters each of these identifiers, short or long, is refused whole rather than cut to
  // fit.
  for (const auto& identifier : {"ID01", "ID11", "ID8005", "ID90"}) {
    Press(identifier);
    EXPECT_EQ(Text().size(), 48) << identifier;
  }
}

TEST_F(Code128DialogTest, AGivenTemplateIsTakenAsItStands) {
  struct Case {
    QString given;
    const char* button;
    QString after;
  };
  // The 48-character ceiling also holds for given text: 44 plus "(11)" is exactly 48, while 45
  // would reach 49. Text lacking the leading "F " or the closing "CD" counts as unstarted, as the
  // middle cases show.
  const Case cases[] = {
      // 44 characters take "11" without placeholders; 45 do not.
      {TemplateOfLength(44), "ID11", TemplateOfLength(44).chopped(2) + "(11)CD"},
      {TemplateOfLength(45), "ID11", TemplateOfLength(45)},
      // Not started: identifiers do nothing until "F1,CD" replaces the text.
      {"(01)XXCD", "ID01", "(01)XXCD"},
      {"F (01)XX", "ID01", "F (01)XX"},
      {"(01)XXCD", "F1CD", "F CD"},
      // Longer than any button allows: kept whole, nothing added.
      {TemplateOfLength(50), "ID01", TemplateOfLength(50)},
  };
  for (const auto& [given, button, after] : cases) {
    SCOPED_TRACE(given.toStdString() + " " + button);
    dialog_->SetTemplate(given);
    Press(button);
    EXPECT_EQ(Text(), after);
  }
}

TEST_F(Code128DialogTest, ClearUnstartsAndOkKeepsTheTextWhileCancelGivesNone) {
  dialog_->SetTemplate(QStringLiteral("F (13)XXXXXXCD"));
  // Clear empties the field and leaves it unstarted, so the next identifier adds nothing until
  // "F1,CD" starts again.
  Press("clear");
  EXPECT_EQ(Text(), QString());
  Press("ID13");
  EXPECT_EQ(Text(), QString());
  Press("F1CD");
  Press("ID13");
  // BitBtn1 accepts the dialog, and Template then returns the built text; BitBtn2 rejects it.
  Press("BitBtn1");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->Template(), QStringLiteral("F (13)XXXXXXCD"));

  dialog_->SetTemplate(QStringLiteral("F CD"));
  Press("BitBtn2");
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

}  // namespace
}  // namespace configurator::ui
