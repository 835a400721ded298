#include "service/scalelink/NameLayout.h"

#include <gtest/gtest.h>

namespace scalelink {
namespace {

using Lines = std::vector<std::pair<std::string, int>>;

Lines Layout(std::string_view name, const PluSettings& settings) {
  Lines lines;
  for (const auto& line : LayOutName(name, settings)) lines.emplace_back(line.text, line.font);
  return lines;
}

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

TEST(NameLayoutTest, FontCodes) {
  EXPECT_EQ(FontCode("s1"), 0);
  EXPECT_EQ(FontCode("S5"), 4);
  EXPECT_EQ(FontCode("m1"), 5);
  EXPECT_EQ(FontCode("M5"), 9);
  EXPECT_FALSE(FontCode("m6"));
  EXPECT_FALSE(FontCode("x1"));
  EXPECT_FALSE(FontCode("m"));
}

// LabelWidth 58 on a plain scale: L1 19, L2 26, L3 38; fonts F0..F4 9 7 8 4 7.
TEST(NameLayoutTest, AutomaticLayoutOf58mmLabels) {
  PluSettings s;
  const std::string a9 = Repeat('A', 9), b11 = Repeat('B', 11), c8 = Repeat('C', 8);
  struct Case {
    std::string name;
    Lines lines;
  };
  const Case cases[] = {
      // Shorter than L1: one line in F0.
      {"Short name", {{"Short name", 9}}},
      // 30 characters, spaces at 10 and 22: the scan runs out of spaces at 22,
      // so the split is at 10; line 2 (20) is shorter than L2: both in F1.
      {a9 + " " + b11 + " " + c8, {{a9, 7}, {b11 + " " + c8, 7}}},
      // No space: line 1 is L2 - 2 = 24 characters, line 2 the rest.
      {Repeat('X', 30), {{Repeat('X', 24), 7}, {Repeat('X', 6), 7}}},
      // Line 2 of 30 (at least L2, under L3): F4 and F3.
      {"AAAA " + Repeat('B', 30), {{"AAAA", 7}, {Repeat('B', 30), 4}}},
      // Line 2 of 40 (at least L3, under 52): F4 and 3.
      {"AAAA " + Repeat('B', 40), {{"AAAA", 7}, {Repeat('B', 40), 3}}},
      // Line 2 of 55 (52 or more): F4 and 1.
      {"AAAA " + Repeat('B', 55), {{"AAAA", 7}, {Repeat('B', 55), 1}}},
      // "|" splits into at most four lines, each by its own length.
      {"One|" + Repeat('T', 20) + "|" + Repeat('R', 30) + "|Four|Five",
       {{"One", 9}, {Repeat('T', 20), 8}, {Repeat('R', 30), 4}, {"Four", 9}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Layout(c.name, s), c.lines) << c.name;

  // NameAlgorithm: both lines in F1, a long line 2 cut to L2 - 2.
  s.nameAlgorithm = true;
  EXPECT_EQ(Layout("AAAA " + Repeat('B', 30), s), (Lines{{"AAAA", 7}, {Repeat('B', 24), 7}}));
  // The RM-5800 writes a short split in font 3.
  s.nameAlgorithm = false;
  s.deviceType = 12;
  EXPECT_EQ(Layout(a9 + " " + b11 + " " + c8, s), (Lines{{a9, 3}, {b11 + " " + c8, 3}}));
}

TEST(NameLayoutTest, OtherLabelWidths) {
  PluSettings s;
  s.labelWidth = 37;  // L1 13, L2 17, L3 26; fonts 7 5 5 2 4
  EXPECT_EQ(Layout("AAAA " + Repeat('B', 20), s), (Lines{{"AAAA", 4}, {Repeat('B', 20), 2}}));
  s.labelWidth = 43;  // L1 14
  EXPECT_EQ(Layout(Repeat('C', 13), s), (Lines{{Repeat('C', 13), 7}}));
  s.labelWidth = 52;  // L1 27
  EXPECT_EQ(Layout(Repeat('C', 26), s), (Lines{{Repeat('C', 26), 7}}));
}

TEST(NameLayoutTest, LongNamesArePaddedTo35) {
  // Two-group mode or PluNameLen36: limits 36, fonts 34 hex, lines padded.
  PluSettings s;
  s.pluNameLen36 = true;
  EXPECT_EQ(Layout("Milk", s), (Lines{{"Milk" + Repeat(' ', 31), 0x34}}));
}

TEST(NameLayoutTest, BenchLoadedOneByOneSplitsAThirdLine) {
  // Type 8 with ImportType 3: limits 30, fonts 6. Line 2 of 41 characters is
  // split at its last space within 30 characters.
  PluSettings s;
  s.deviceType = 8;
  s.line.importType = 3;
  EXPECT_EQ(Layout("AAAA " + Repeat('B', 20) + " " + Repeat('C', 20), s),
            (Lines{{"AAAA", 6}, {Repeat('B', 20), 6}, {Repeat('C', 20), 6}}));
}

TEST(NameLayoutTest, TwoFixedLinesAndOneLineFont) {
  PluSettings s;
  s.twoLineNameEnable = true;
  s.twoLineNameLength = 4;
  s.twoLineNameFont = "s3";
  EXPECT_EQ(Layout("Milkshake", s), (Lines{{"Milk", 2}, {"shake", 2}}));

  s.twoLineNameEnable = false;
  s.oneLineFont = "m2";  // 31 characters on the SM-80/300/500/5000
  EXPECT_EQ(Layout(Repeat('N', 40), s), (Lines{{Repeat('N', 31), 6}}));
  s.oneLineFont = "x9";  // an unknown font: the whole name in font 3
  EXPECT_EQ(Layout(Repeat('N', 40), s), (Lines{{Repeat('N', 40), 3}}));
  s.deviceType = 1;  // no one-line limits: no name line
  EXPECT_TRUE(Layout("Milk", s).empty());
}

}  // namespace
}  // namespace scalelink
