// Any bytes as a keyboard layout file: the reader either refuses them or gives
// pages and keys whose every text can be read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/keyboard/KeyboardLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto reading = keyboard::ReadKeyboardLayout(text);
  if (!reading.layout) return 0;
  size_t total = 0;
  for (const auto& page : reading.layout->pages) {
    total += page.name.size();
    for (const auto& key : page.keys) {
      total += key.line1.size() + key.line2.size() + key.picture.size();
      if (keyboard::LayoutInteger(key.index)) ++total;
    }
  }
  return total == SIZE_MAX ? 1 : 0;
}
