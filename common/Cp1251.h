#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows-1251 is the text of the files other programs share with us; the code
// and zevrasmd.log are UTF-8. These are the one place where the two meet.
namespace common {

// The Unicode character of a Windows-1251 byte; U+FFFD for the one unassigned byte 0x98.
char32_t Cp1251ToUnicode(uint8_t byte);
// The Windows-1251 byte of a character, or -1 when the code page has none.
int UnicodeToCp1251(char32_t character);

std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters that Windows-1251 cannot hold become "?".
std::string Utf8ToCp1251(std::string_view utf8);

}  // namespace common
