#include "configurator/data/Cp1251Text.h"

#include <QList>

#include "common/Cp1251.h"

namespace configurator {

QString FromCp1251(std::string_view cp1251) {
  QString text;
  text.reserve(static_cast<qsizetype>(cp1251.size()));
  for (char byte : cp1251) {
    char32_t character = common::Cp1251ToUnicode(static_cast<uint8_t>(byte));
    text += QString::fromUcs4(&character, 1);
  }
  return text;
}

std::optional<std::string> ToCp1251(const QString& text) {
  std::string cp1251;
  cp1251.reserve(static_cast<size_t>(text.size()));
  for (uint character : text.toUcs4()) {
    int byte = common::UnicodeToCp1251(character);
    if (byte < 0) return std::nullopt;
    cp1251 += static_cast<char>(byte);
  }
  return cp1251;
}

}  // namespace configurator
