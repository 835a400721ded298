// The multi-barcode template as the identifier buttons grow it.
#include "configurator/data/Code128Template.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace configurator {
namespace {

// Finds the identifier with that caption in kCode128Identifiers. It throws on an unknown caption,
// so a misspelt case fails its test.
const Code128Identifier& Identifier(std::string_view caption) {
  for (const Code128Identifier& identifier : kCode128Identifiers) {
    if (caption == identifier.caption) return identifier;
  }
  throw std::invalid_argument("no identifier");
}

// "F ", filler and "CD", length characters in all.
QString TemplateOfLength(int length) {
  // Needs length >= 4; for example, 10 gives "F " + six X + "CD".
  return QStringLiteral("F ") + QString(length - 4, QLatin1Char('X')) + QStringLiteral("CD");
}

TEST(Code128TemplateTest, OnlyAWellFormedTemplateIsStarted) {
  // Only text starting "F " and ending "CD" counts as started, and case matters; StartCode128
  // keeps started text and replaces anything else with "F CD".
  const std::pair<QString, bool> cases[] = {
      {"F CD", true}, {"F (01)XXCD", true}, {"", false},         {"FCD", false},
      {"F C", false}, {"  CD", false},      {"F (01)XX", false}, {"f cd", false},
  };
  for (const auto& [text, started] : cases) {
    EXPECT_EQ(Code128Started(text), started) << text.toStdString();
    EXPECT_EQ(StartCode128(text), started ? text : QStringLiteral("F CD")) << text.toStdString();
  }
}

TEST(Code128TemplateTest, IdentifiersGoBeforeTheCheckDigitWithTheirPlaceholders) {
  // Empty text starts as "F CD".
  QString text = StartCode128({});
  text = AddCode128Identifier(text, Identifier("01"));
  // "(01)" and its 14 placeholders go in before "CD": 4 + 4 + 14 = 22.
  EXPECT_EQ(text, QStringLiteral("F (01)XXXXXXXXXXXXXXCD"));
  EXPECT_EQ(text.size(), 22);
  text = AddCode128Identifier(text, Identifier("310"));
  // "310" adds "(31XX)" and six more placeholders: 22 + 6 + 6 = 34.
  EXPECT_EQ(text, QStringLiteral("F (01)XXXXXXXXXXXXXX(31XX)XXXXXXCD"));
  EXPECT_EQ(text.size(), 34);
}

// Each identifier at its longest template, one character past it, and the
// placeholders cut at 48 characters.
TEST(Code128TemplateTest, TheTemplateNeverPassesFortyEightCharacters) {
  struct Case {
    const char* caption;
    int length;
    int after;  // the length after the button; length itself when ignored
  };
  // When after equals length, the press was ignored. For example, "10" at 33 stays 33, while at 32
  // it fits and its placeholders are cut to reach 48.
  const Case cases[] = {
      {"11", 44, 48},   {"11", 45, 45},   {"01", 30, 48},    {"01", 44, 48},
      {"10", 32, 48},   {"10", 33, 33},   {"10", 20, 38},    {"30", 40, 48},
      {"8005", 42, 48}, {"8005", 43, 43}, {"91,92", 36, 46}, {"330", 42, 48},
      {"90", 22, 48},   {"90", 23, 23},   {"90", 4, 32},     {"13", 48, 48},
  };
  for (const auto& [caption, length, after] : cases) {
    const QString before = TemplateOfLength(length);
    const QString text = AddCode128Identifier(before, Identifier(caption));
    EXPECT_EQ(text.size(), after) << caption << " at " << length;
    // Each press must leave a template that is still started.
    EXPECT_TRUE(Code128Started(text)) << caption << " at " << length;
  }
  // "11" at 44: the identifier fits, no "X" does.
  EXPECT_EQ(AddCode128Identifier(TemplateOfLength(44), Identifier("11")),
            QStringLiteral("F ") + QString(40, QLatin1Char('X')) + QStringLiteral("(11)CD"));
}

TEST(Code128TemplateTest, AnUnstartedTemplateTakesNoIdentifier) {
  // Text that was never started comes back unchanged.
  for (const QString& text : {QString(), QStringLiteral("123CD"), QStringLiteral("F (01)XX")}) {
    EXPECT_EQ(AddCode128Identifier(text, Identifier("01")), text) << text.toStdString();
  }
}

}  // namespace
}  // namespace configurator
