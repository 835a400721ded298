#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyboard {

// One key of a page as the layout file gives it; texts in Windows-1251, an
// absent attribute or element reads as empty text.
struct LayoutKey {
  bool menu = false;       // key_menu is "true": a key that opens a page
  std::string index;       // key_index: the PLU of a PLU key
  std::string menuTarget;  // key_menutarget: the page a menu key opens
  std::string firstText;   // text of the first layer_text
  std::string line1;       // texts of the first two layer_text elements that have one
  std::string line2;
  std::string picture;  // file_name of the first layer_image
};

// One page (keyboard element): its name and its keys in document order.
struct LayoutPage {
  std::string name;
  std::vector<LayoutKey> keys;
};

// The pages of a layout file in document order.
struct KeyboardLayout {
  std::vector<LayoutPage> pages;
};

// A layout read whole before anything goes to a scale; nothing and the reason
// when the file is no layout: not XML, over the size bound, without an
// xml_archive element or without a keyboard page in it.
struct LayoutReading {
  std::optional<KeyboardLayout> layout;
  bool unreadable = false;  // the file could not be read at all, or is too large
  std::string problem;
};

LayoutReading ReadKeyboardLayout(std::string_view text);
LayoutReading ReadKeyboardLayoutFile(const std::filesystem::path& path);

// A whole decimal 32-bit number, as written in key_index and text lines.
std::optional<int32_t> LayoutInteger(std::string_view text);

}  // namespace keyboard
