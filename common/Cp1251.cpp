/*
 * Converts between Windows-1251 bytes and Unicode, and between Windows-1251 text and UTF-8 text. A
 * byte maps to a character by range: ASCII passes unchanged, 0xC0..0xFF are found by adding an
 * offset into U+0410..U+044F, and only 0x80..0xBF are looked up in kHighHalf. The reverse
 * direction walks the same ranges and searches that table one entry at a time. Cp1251ToUtf8 chains
 * Cp1251ToUnicode with AppendUtf8, and Utf8ToCp1251 chains NextUtf8 with UnicodeToCp1251.
 */
#include "common/Cp1251.h"

namespace common {
namespace {

// 0x80..0xBF; 0xC0..0xFF are the 64 letters U+0410..U+044F in order.
constexpr char32_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Writes one to four bytes, chosen by the size of c; for example, U+0410 is below 0x800, so it
// becomes the two bytes 0xC0|0x10 = 0xD0 and 0x80|0x10 = 0x90.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at text[i], advancing i; malformed bytes give U+FFFD.
char32_t NextUtf8(std::string_view text, size_t& i) {
  auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
  uint8_t lead = byte(i);
  // A lead of 110xxxxx means two bytes, 1110xxxx three and 11110xxx four; a stray continuation
  // byte or a byte of 0xF8 and above gives 0.
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // Only the lead byte is skipped, so the bytes that follow are decoded again from a fresh start.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead: 0x7F >> 2 = 0x1F for a two-byte lead, 0x0F for three bytes
  // and 0x07 for four.
  char32_t c = length == 1 ? lead : (lead & (0x7F >> length));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return c;
}

}  // namespace

char32_t Cp1251ToUnicode(uint8_t byte) {
  if (byte < 0x80) return byte;
  // The letters run in the same order in both sets, so 0xC0 gives U+0410 and 0xFF gives U+044F.
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHighHalf[byte - 0x80];
}

int UnicodeToCp1251(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  if (character >= 0x0410 && character <= 0x044F)
    return static_cast<int>(0xC0 + (character - 0x0410));
  for (int i = 0; i < 64; ++i) {
    // The U+FFFD entry is passed over, so a U+FFFD from malformed UTF-8 gives -1 and becomes "?"
    // instead of the unassigned byte.
    if (kHighHalf[i] == character && character != 0xFFFD) return 0x80 + i;
  }
  return -1;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  // A letter takes two UTF-8 bytes, but some table characters take three, so this is only a
  // starting size and not a bound.
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) AppendUtf8(out, Cp1251ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // NextUtf8 always moves i forward by at least one byte, so the loop ends even on malformed
  // input.
  for (size_t i = 0; i < utf8.size();) {
    int byte = UnicodeToCp1251(NextUtf8(utf8, i));
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace common
