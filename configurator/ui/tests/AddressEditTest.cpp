// The address widget as a technician types into it.
#include "configurator/ui/AddressEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "configurator/ui/tests/UiTestSupport.h"

namespace configurator::ui {
namespace {

class AddressEditTest : public ::testing::Test {
 protected:
  // Every test gets a widget built with a four-entry list. It is shown so that focus and key
  // events reach its fields, and the first field is focused. Type and Press send keys to whichever
  // field has focus, so they rely on this setup.
  void SetUp() override {
    testing::EnsureApplication();
    address_ = std::make_unique<AddressEdit>(QStringList{"A0", "A1", "A2", "A3"});
    address_->show();
    address_->Octet(0).setFocus();
  }

  // Each key goes to the field that has the focus at that moment, as typing does.
  void Type(const char* keys) {
    // The string is walked one character at a time, and focusWidget is asked again for every key,
    // so a focus jump after a third digit or a dot applies to the very next character.
    for (const char* key = keys; *key != '\0'; ++key) {
      QTest::keyClick(address_->focusWidget(), *key);
    }
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(address_->focusWidget(), key, modifiers);
  }
  // Empty fields show as nothing between the dots: "10..." means 10 in the first field and the
  // other three empty.
  QString Shown() const {
    QStringList octets;
    for (int i = 0; i < address_->Count(); ++i) octets << address_->Octet(i).text();
    return octets.join(QLatin1Char('.'));
  }
  // Gives the index of the focused field, or -1 when focus is on none of the four.
  int FocusedOctet() const {
    for (int i = 0; i < address_->Count(); ++i) {
      if (address_->focusWidget() == &address_->Octet(i)) return i;
    }
    return -1;
  }

  std::unique_ptr<AddressEdit> address_;
};

TEST_F(AddressEditTest, TypingMovesOnAfterThreeDigitsOrADot) {
  struct Case {
    const char* keys;
    const char* shown;
    int focused;
  };
  // Traces: "192168110" fills 192, 168 and 110 in turn, each third digit moving on, so focus ends
  // on the empty fourth field. In "1.2.3.4.5" the dot typed in the last field is ignored and 5 is
  // appended, giving 45.
  const Case cases[] = {
      {"192.168.1.10", "192.168.1.10", 3},
      {"192168110", "192.168.110.", 3},  // three digits are a whole octet
      {"10.0.0.1", "10.0.0.1", 3},
      {"1..2", "1.2..", 1},    // a dot in an empty field does not skip it
      {"1a-b 2", "12...", 0},  // letters, signs and blanks are refused
      {"1.2.3.4.5", "1.2.3.45", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // All cases share one widget, so each case clears every field and refocuses the first before
    // typing.
    for (int i = 0; i < address_->Count(); ++i) address_->Octet(i).clear();
    address_->Octet(0).setFocus();
    Type(c.keys);
    EXPECT_EQ(Shown(), QString::fromLatin1(c.shown));
    EXPECT_EQ(FocusedOctet(), c.focused);
  }
}

TEST_F(AddressEditTest, AnOctetAbove255CannotBeTyped) {
  struct Case {
    const char* keys;
    const char* octet;
  };
  // The digit that would push the octet past 255 is dropped: "256" keeps "25" and "300" keeps
  // "30", while "255" is taken whole.
  const Case cases[] = {{"255", "255"}, {"256", "25"}, {"300", "30"}, {"999", "99"}, {"0", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    QLineEdit& last = address_->Octet(3);
    last.clear();
    last.setFocus();
    Type(c.keys);
    EXPECT_EQ(last.text(), QString::fromLatin1(c.octet));
  }
}

TEST_F(AddressEditTest, BackspaceAtTheStartOfAFieldGoesBackToTheOneBefore) {
  // "10.20" puts 10 in the first field and, after the dot, 20 in the second, where focus stays.
  Type("10.20");
  Press(Qt::Key_Backspace);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Shown(), QStringLiteral("10...")) << "the second field is emptied first";
  EXPECT_EQ(FocusedOctet(), 1);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(FocusedOctet(), 0) << "then Backspace goes back without deleting";
  EXPECT_EQ(Shown(), QStringLiteral("10..."));
  Press(Qt::Key_Backspace);
  EXPECT_EQ(Shown(), QStringLiteral("1..."));
}

TEST_F(AddressEditTest, APastedAddressFillsTheFields) {
  struct Case {
    const char* pasted;
    int into;
    const char* shown;
  };
  const Case cases[] = {
      {"192.168.1.10", 0, "192.168.1.10"},
      {" 192.168.1.10\n", 2, "192.168.1.10"},  // from anywhere, blanks around dropped
      {"10.1.2", 0, "10.1.2.4"},               // a prefix leaves the last octet
      {"192.168.1.256", 0, "1.2.3.4"},         // refused whole
      {"1.2.3.4.5", 0, "1.2.3.4"},
      {"1.x.3.4", 0, "1.2.3.4"},
      {"17", 3, "1.2.3.17"},  // a number is pasted into the field as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    ASSERT_TRUE(address_->Enter(QStringLiteral("1.2.3.4")));
    QLineEdit& field = address_->Octet(c.into);
    field.setFocus();
    field.selectAll();
    QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(), QString::fromLatin1(c.shown));
  }
}

TEST_F(AddressEditTest, AReadOnlyFieldKeepsItsOctetOnPaste) {
  ASSERT_TRUE(address_->Enter(QStringLiteral("10.1.2.3")));
  // With the first three fields read-only, Enter refuses an address whose first three octets
  // differ and leaves the shown text unchanged.
  for (int i = 0; i < 3; ++i) address_->Octet(i).setReadOnly(true);
  EXPECT_FALSE(address_->Enter(QStringLiteral("192.168.1.7")));
  EXPECT_EQ(Shown(), QStringLiteral("10.1.2.3"));
  EXPECT_TRUE(address_->Enter(QStringLiteral("10.1.2.7"))) << "the prefix it already shows";
  EXPECT_EQ(Shown(), QStringLiteral("10.1.2.7"));
}

}  // namespace
}  // namespace configurator::ui
