/*
 * Maps Windows-1251 bytes to QString and back through the common code-page table, one byte per
 * character each way.
 */
#include "configurator/data/Cp1251Text.h"

#include <QList>
#include <string>

#include "common/Cp1251.h"

namespace configurator {

QString FromCp1251(std::string_view cp1251) {
  // Converted in one piece: a result log holds megabytes of it.
  std::u32string characters;
  characters.reserve(cp1251.size());
  for (char byte : cp1251) characters += common::Cp1251ToUnicode(static_cast<uint8_t>(byte));
  return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
}

std::optional<std::string> ToCp1251(const QString& text) {
  std::string cp1251;
  cp1251.reserve(static_cast<size_t>(text.size()));
  for (uint character : text.toUcs4()) {
    int byte = common::UnicodeToCp1251(character);
    // One unmappable character makes the whole conversion fail, so a partly converted byte string
    // is never returned.
    if (byte < 0) return std::nullopt;
    cp1251 += static_cast<char>(byte);
  }
  return cp1251;
}

}  // namespace configurator
