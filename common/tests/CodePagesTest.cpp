#include "common/CodePages.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "common/Cp1251.h"
#include "platform/Iconv.h"

namespace common {
namespace {

// The five pages in the order of the conversion numbers, as glibc names them.
constexpr std::array<const char*, 5> kPages = {"CP866", "ISO-8859-5", "KOI8-R", "MACCYRILLIC",
                                               "CP1251"};

// The 64 letters А..Я, а..я (U+0410..U+044F) in UTF-8.
std::string RussianLettersUtf8() {
  std::string letters;
  for (char32_t c = 0x0410; c <= 0x044F; ++c) {
    letters += static_cast<char>(0xC0 | (c >> 6));
    letters += static_cast<char>(0x80 | (c & 0x3F));
  }
  return letters;
}

// The letters and the printable ASCII characters in one page, by the system's iconv.
std::string Sample(int page) {
  std::string ascii;
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  auto letters = platform::SystemConvert("UTF-8", kPages[page], RussianLettersUtf8());
  EXPECT_TRUE(letters.has_value()) << kPages[page];
  return letters.value_or("") + ascii;
}

// А..я, U+0410..U+044F, which are two UTF-8 bytes D0 90 .. D1 8F.
bool IsRussianLetter(const std::optional<std::string>& utf8) {
  if (!utf8 || utf8->size() != 2) return false;
  char32_t c =
      ((static_cast<uint8_t>((*utf8)[0]) & 0x1F) << 6) | (static_cast<uint8_t>((*utf8)[1]) & 0x3F);
  return c >= 0x0410 && c <= 0x044F;
}

struct Pair {
  int from;
  int to;
};

// Conversion n goes from page (n-1)/4 to the ((n-1)%4)-th of the other pages.
Pair PagesOf(int number) {
  int from = (number - 1) / 4;
  int to = (number - 1) % 4;
  return {from, to >= from ? to + 1 : to};
}

TEST(CodePagesTest, EveryConversionMatchesTheSystemCodecForEveryLetter) {
  for (int number = 1; number <= 20; ++number) {
    auto [from, to] = PagesOf(number);
    SCOPED_TRACE(std::string(kPages[from]) + " -> " + kPages[to]);
    EXPECT_EQ(ConvertCyrillic(Sample(from), number), Sample(to)) << "number " << number;
  }
}

TEST(CodePagesTest, BytesThatAreNoLetterOfTheSourcePassUnchanged) {
  for (int number = 1; number <= 20; ++number) {
    const char* source = kPages[PagesOf(number).from];
    for (int byte = 0; byte < 256; ++byte) {
      std::string one(1, static_cast<char>(byte));
      if (IsRussianLetter(platform::SystemConvert(source, "UTF-8", one))) continue;
      EXPECT_EQ(ConvertCyrillicChar(static_cast<uint8_t>(byte), number), byte)
          << source << " byte " << byte << " number " << number;
    }
  }
}

TEST(CodePagesTest, InversePairsGiveBackTheText) {
  const int inverse[][2] = {{1, 5},  {2, 9},  {3, 13},  {4, 17},  {6, 10},
                            {7, 14}, {8, 18}, {11, 15}, {12, 19}, {16, 20}};
  for (auto [there, back] : inverse) {
    auto text = Sample(PagesOf(there).from);
    EXPECT_EQ(ConvertCyrillic(ConvertCyrillic(text, there), back), text) << there;
    text = Sample(PagesOf(back).from);
    EXPECT_EQ(ConvertCyrillic(ConvertCyrillic(text, back), there), text) << back;
  }
}

TEST(CodePagesTest, KnownBytes) {
  struct Case {
    std::string text;
    int number;
    std::string expected;
  };
  const Case cases[] = {
      // "Привет" in Windows-1251 (CF F0 E8 E2 E5 F2) to ISO 8859-5: П BF, р E0, и D8, в D2, е D5, т
      // E2.
      {"\xCF\xF0\xE8\xE2\xE5\xF2", kWin1251ToIso, "\xBF\xE0\xD8\xD2\xD5\xE2"},
      // Ё (A8) is no letter of the tables; ж (E6) is the 39th letter: cp866 A0 + 6.
      {"\xA8\xE6", kWin1251ToCp866, "\xA8\xA6"},
      // Numbers outside 1..20 change nothing.
      {"\xCF\xF0\xE8", 0, "\xCF\xF0\xE8"},
      {"\xCF\xF0\xE8", 21, "\xCF\xF0\xE8"},
      {"", kWin1251ToIso, ""},
      // я: Mac Cyrillic DF, KOI8-R D1; Я: Mac 9F, KOI8-R F1.
      {"\xDF\x9F", kMacToKoi8r, "\xD1\xF1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertCyrillic(c.text, c.number), c.expected);
}

TEST(CodePagesTest, LongTextsAreConvertedToTheEnd) {
  std::string text(70000, '\xE0');  // а
  EXPECT_EQ(ConvertCyrillic(text, kWin1251ToCp866), std::string(70000, '\xA0'));
}

TEST(CodePagesTest, AnsiToOemMatchesTheSystemCodecForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    auto expected = platform::SystemConvert("CP1251", "CP866", one);
    EXPECT_EQ(AnsiToOem(one), expected.value_or("?")) << "byte " << byte;
  }
}

TEST(CodePagesTest, AnsiToOemKeepsWhatCp866Holds) {
  // Ё F0, ж A6, № FC, ё F1, no-break space FF, ° F8; « and — have no cp866 byte.
  EXPECT_EQ(AnsiToOem(Utf8ToCp1251("Ёж №5 ё\u00A0°«—")),
            "\xF0\xA6 \xFC"
            "5 \xF1\xFF\xF8??");
  // The letters agree with conversion 17.
  auto letters = Sample(4);
  EXPECT_EQ(AnsiToOem(letters), ConvertCyrillic(letters, kWin1251ToCp866));
}

}  // namespace
}  // namespace common
