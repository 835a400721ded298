// Any bytes as the start of a logo file: the bits come only from a 1-bit or a
// core-header bitmap long enough, and are its pixel bytes inverted. The same
// bytes as label texts give no table or a table of ten whole records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "configurator/data/LabelsAndLogos.h"

namespace {

uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

void CheckLogo(std::span<const uint8_t> bytes) {
  const auto bits = configurator::LogoBitsOf(bytes);
  if (!bits) return;
  if (bytes.size() < 54) std::abort();
  const bool oneBit = LittleEndian(bytes, 28, 2) == 1 && LittleEndian(bytes, 30, 4) == 0;
  const size_t pixels = oneBit ? 62 : 32;
  if (!oneBit && LittleEndian(bytes, 14, 4) != 12) std::abort();
  if (bytes.size() < pixels + configurator::kLogoBytes) std::abort();
  for (size_t i = 0; i < configurator::kLogoBytes; ++i) {
    if ((*bits)[i] != static_cast<uint8_t>(~bytes[pixels + i])) std::abort();
  }
}

void CheckTable(std::string_view text) {
  configurator::TTextsForLabels texts;
  texts.AddLine(text);
  const std::string table = texts.TableText();
  constexpr size_t kRecordDigits = 12 + 8 * configurator::TTextsForLabels::kTextNumbers;
  if (!table.empty() &&
      table.size() != configurator::TTextsForLabels::kTableRecords * kRecordDigits)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckLogo(bytes);
  CheckTable(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
