/*
 * Unit tests for the chain record readers and writers. They cover decimal and integer fields,
 * fixed-width PLU lines with ingredient blocks, record files that pack many records into one line,
 * and the Gorvik PLU and text records. Inputs are built by Line, which places texts at 1-based
 * columns in a line of blanks, so each case shows the exact layout the readers take. Expected
 * outputs are the ";"-separated lines with CRLF endings that the writers append.
 */
#include "service/converter/ChainRecords.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace converter {
namespace {

using testsupport::W;

// A line of spaces with texts placed at their columns (counted from 1).
std::string Line(size_t width, std::initializer_list<std::pair<size_t, std::string_view>> fields) {
  // Subtracting 1 turns the 1-based column into an index. For example, Line(6, {{2, "ab"}}) gives
  // " ab   "; a later field overwrites any overlap.
  std::string line(width, ' ');
  for (const auto& [column, text] : fields) line.replace(column - 1, text.size(), text);
  return line;
}

TEST(ChainRecordsTest, NumberFields) {
  struct Case {
    std::string_view text;
    std::optional<std::string> hundredths;  // HundredthsText of ReadDecimal
  };
  // ReadDecimal counts hundredths. "1250" is 12,50, printed "12,5" with trailing zeros dropped,
  // and "5" is 0,05. A "." or "," adds further fraction digits, as "150.5" gives 1,505. Outer
  // blanks are allowed, but an inner blank, a letter, a second point or 19 digits give no value.
  const Case cases[] = {
      {"1250", "12,5"},
      {" 1205 ", "12,05"},
      {"1200", "12"},
      {"5", "0,05"},
      {"150.5", "1,505"},
      {"150,5", "1,505"},
      {"-250", "-2,5"},
      {"0", "0"},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1 2", std::nullopt},
      {"1234567890123456789", std::nullopt},
  };
  for (const auto& c : cases) {
    auto value = ReadDecimal(c.text);
    ASSERT_EQ(value.has_value(), c.hundredths.has_value()) << c.text;
    if (value) {
      EXPECT_EQ(HundredthsText(*value), *c.hundredths) << c.text;
    }
  }
  // An integer may have blanks before it, none after.
  EXPECT_EQ(ReadLeftBlankInteger("  1"), 1);
  // Trailing blanks make the integer unreadable, and so do blanks alone.
  EXPECT_EQ(ReadLeftBlankInteger("1  "), std::nullopt);
  EXPECT_EQ(ReadLeftBlankInteger("   "), std::nullopt);
}

TEST(ChainRecordsTest, FixedPluLines) {
  Ingredients ingredients{{7, {"Line one", "", "Line two", "", "", "", "", ""}}};
  auto plu = [](std::string_view price, std::string_view ingredient,
                std::string_view number = "  12") {
    // The expected item code joins the field at column 87 ("21"), the one at column 81 ("12345")
    // and five zeros, giving 211234500000. The field at column 72 becomes the shelf-life field.
    return Line(92, {{1, number},
                     {5, "Name"},
                     {64, price},
                     {72, "10"},
                     {81, "12345"},
                     {87, "21"},
                     {90, ingredient}});
  };
  // The name field spans columns 5 to 63, 59 characters, and is written with its trailing blanks.
  const std::string name = "Name" + std::string(55, ' ');
  struct Case {
    std::string line;
    LineOutcome outcome;
    std::string out;
  };
  const Case cases[] = {
      {plu("  1205", "  7"), LineOutcome::kWritten,
       "A;12;211234500000;12,05;0;0;10;" + name + "\r\nI;12;Line one;Line two;\r\n"},
      {plu("     5", "  8"), LineOutcome::kWritten,
       "A;12;211234500000;0,05;0;0;10;" + name + "\r\n"},
      // Blank or 0: no PLU to send.
      {plu("      ", "  7"), LineOutcome::kSkipped, ""},
      {plu("     0", "  7"), LineOutcome::kSkipped, ""},
      // A blank ingredient number is found after the A record was written.
      {plu("   100", "   "), LineOutcome::kError, "A;12;211234500000;1,00;0;0;10;" + name + "\r\n"},
      {plu("   1x0", "  7"), LineOutcome::kError, ""},
      {plu("   100", "  7", "  ab"), LineOutcome::kError, ""},
      // A line that ends before the ingredient number.
      {plu("   100", "  7").substr(0, 88), LineOutcome::kError,
       "A;12;211234500000;1,00;0;0;10;" + name + "\r\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    // OutputFormat{} writes with ";", as every expected line shows.
    EXPECT_EQ(AppendFixedPluRecords(c.line, ingredients, OutputFormat{}, out), c.outcome) << c.line;
    EXPECT_EQ(out, c.out) << c.line;
  }
}

TEST(ChainRecordsTest, IngredientBlocksFirstNumberWins) {
  Ingredients ingredients;
  // A block is a number line followed by eight trimmed lines. The later 7 in this text is ignored.
  ASSERT_TRUE(ReadIngredientBlocks("7\r\n  a  \r\nb\r\n\r\n\r\n\r\n\r\n\r\n\r\n7\r\nlater\r\n8\r\n",
                                   ingredients));
  // A block from a later call cannot replace an existing number either.
  ASSERT_TRUE(ReadIngredientBlocks("7\nother file\n", ingredients));
  EXPECT_EQ(ingredients.at(7), (std::vector<std::string>{"a", "b", "", "", "", "", "", ""}));
  // A number line that does not parse fails the whole read.
  EXPECT_FALSE(ReadIngredientBlocks("x\r\n", ingredients));
}

// Only the first line is read, cut into 92-character records. A zero price skips a record, an
// unreadable shelf life drops it, and a trailing piece shorter than a record is ignored. Runs of
// blanks in the name collapse to one, so "  Milk   pasteurised  " becomes "Milk pasteurised".
TEST(ChainRecordsTest, RecordFileTakesWholeRecordsOfTheFirstLine) {
  auto record = [](std::string_view plu, std::string_view name, std::string_view price) {
    return Line(92, {{1, plu}, {6, name}, {64, price}, {71, " 14"}, {81, "00777"}});
  };
  std::string first = record("   7", "  Milk   pasteurised  ", "  8990") +
                      record("   8", "Zero", "     0") + record("   9", "Bad shelf", "   100");
  // Offset 92*2+70 is column 71 of the third record, its shelf-life field, which becomes " x ".
  first.replace(92 * 2 + 70, 3, " x ");
  // These 16 bytes are too few for a record.
  first += std::string(16, 'Z');
  std::string text = first + "\r\n" + record("  10", "Second line", "  1000") + "\r\n";
  // The item code is "23", the field at column 81 ("00777") and five zeros. The price 8990 becomes
  // 89,9.
  EXPECT_EQ(RecordFileLines(text, "23", OutputFormat{}),
            "A;7;230077700000;89,9;0;0;14;Milk pasteurised\r\n");
  EXPECT_EQ(RecordFileLines("", "23", OutputFormat{}), "");
}

std::string GorvikLine(std::string_view deletion, std::string_view plu, std::string_view price,
                       std::string_view sale, std::string_view piece, std::string_view text,
                       std::string_view glaze) {
  // Fixed fields: a tare of 25 ends each A line, a shelf life of 5 is written before the name, and
  // the name parts at columns 68 and 110 are joined by a blank.
  return Line(166, {{1, deletion},
                    {2, "  1"},
                    {5, plu},
                    {13, price},
                    {34, "    25"},
                    {40, "200000000101"},
                    {53, sale},
                    {54, piece},
                    {60, "  5"},
                    {68, "Name one"},
                    {110, "two"},
                    {150, text},
                    {163, glaze}});
}

TEST(ChainRecordsTest, GorvikRecords) {
  GorvikTexts texts{{3, {"first", "", "second"}}};
  struct Case {
    std::string line;
    bool loadPrice2;
    std::string out;
  };
  const Case cases[] = {
      {GorvikLine("0", "   101", "    12550", "0", "     0", "     3", "1250"), true,
       "A;101;200000000101;125,5;0;0;5;Name one two;0;;;;25\r\nG;101;12,5\r\n"
       "I;101;first;second;\r\n"},
      // Without second prices the tail still puts the tare into its own field.
      {GorvikLine("0", "   101", "    12550", "0", "     0", "     0", "    "), false,
       "A;101;200000000101;125,5;0;0;5;Name one two;;;;;25\r\n"},
      {GorvikLine("0", "   101", "      100", "4", "   100", "     9", "   0"), false,
       "A;101;200000000101;1;1;0;5;Name one two 100 " + W("г.") + ";;;;;25\r\n"},
      {GorvikLine("2", "   101", "      100", "0", "     0", "     3", "   5"), false,
       "D;101;200000000101;1;0;0;5;Name one two;;;;;25\r\nG;101;0,05\r\nI;101;first;second;\r\n"},
      {GorvikLine("1", "   101", "        0", "0", "     0", "     3", "   5"), false, ""},
      {GorvikLine("0", "     0", "      100", "0", "     0", "     3", "   5"), false, ""},
      {GorvikLine("0", "  xx  ", "      100", "0", "     0", "     3", "   5"), false, ""},
  };
  for (const auto& c : cases) {
    auto plus = ReadGorvikPlus(c.line + "\r\n");
    // An unreadable line still yields one record, so dropping happens in AppendGorvikRecords.
    ASSERT_EQ(plus.size(), 1u);
    std::string out;
    AppendGorvikRecords(plus[0], texts, OutputFormat{';', c.loadPrice2}, out);
    EXPECT_EQ(out, c.out) << c.line;
  }
}

TEST(ChainRecordsTest, GorvikUnreadableFieldsTakeTheirValues) {
  // Fields that do not parse become false or 0 instead of dropping the record. "x" is no deletion
  // flag, and the price "abc" is not positive.
  auto plus = ReadGorvikPlus(Line(166, {{1, "x"}, {2, "1  "}, {5, "  12  "}, {13, "abc"}}) + "\n");
  ASSERT_EQ(plus.size(), 1u);
  EXPECT_FALSE(plus[0].deletion);
  EXPECT_EQ(plus[0].group, 0);  // blanks after the number
  EXPECT_EQ(plus[0].pluNumber, 12);
  EXPECT_FALSE(plus[0].price.Positive());
  EXPECT_EQ(plus[0].tare, 0);
  EXPECT_EQ(plus[0].textNumber, 0);
}

TEST(ChainRecordsTest, GorvikTextRecordsOfBothLengths) {
  // A record is 4 blanks, a 6-character number, blocks of 72 characters each starting with two
  // blanks, and two closing bytes. 25 blocks give 4+6+1800+2 = 1812 bytes; 15 give 1092.
  auto record = [](std::string_view number, size_t blocks, std::string_view firstLine) {
    std::string r = "    " + std::string(number);
    for (size_t i = 0; i < blocks; ++i) {
      std::string block = "  " + std::string(i == 0 ? firstLine : "");
      r += block + std::string(72 - block.size(), ' ');
    }
    return r + "..";
  };
  // The last record of a number counts; a shorter rest is left out.
  std::string long25 = record("     4", 25, "old") + record("     4", 25, " new ") + "rest";
  // The four extra bytes are "rest", too short to be a record.
  ASSERT_EQ(long25.size(), 2 * 1812u + 4);
  auto texts = ReadGorvikTexts(long25, true);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts.at(4).size(), 25u);
  // The second record of number 4 replaced the first, and its line was trimmed from " new ".
  EXPECT_EQ(texts.at(4)[0], "new");

  std::string short15 = record("     5", 15, "fifteen");
  ASSERT_EQ(short15.size(), 1092u);
  texts = ReadGorvikTexts(short15, false);
  EXPECT_EQ(texts.at(5).size(), 15u);
  EXPECT_EQ(texts.at(5)[0], "fifteen");
  // With the long length chosen, a 1092-byte text holds no whole record, so nothing is read.
  EXPECT_TRUE(ReadGorvikTexts(short15, true).empty());
}

}  // namespace
}  // namespace converter
