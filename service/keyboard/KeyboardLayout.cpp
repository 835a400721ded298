/*
 * Turns keyboard layout XML, given as text or as a file, into a KeyboardLayout: the xml_archive
 * root's keyboard elements become pages, and their key elements become LayoutKey values in
 * document order. A parse or load failure, a missing root or a document with no page comes back as
 * a LayoutReading with no layout and a reason; unreadable is set only from the file load.
 * LayoutInteger parses the whole decimal numbers found in keys.
 */
#include "service/keyboard/KeyboardLayout.h"

#include <charconv>

#include "service/keyboard/LayoutXml.h"

namespace keyboard {
namespace {

// firstText is set only if the first layer_text has a text. line1 and line2 take the first two
// layers that have one. Layers [none, "A", "B", "C"] give firstText empty, line1 "A" and line2
// "B".
LayoutKey ReadKey(const XmlElement& element) {
  LayoutKey key;
  key.menu = element.Attribute("key_menu") == "true";
  key.index = element.Attribute("key_index");
  key.menuTarget = element.Attribute("key_menutarget");
  int lines = 0;
  bool first = true;
  for (auto layer = element.Child("layer_text"); layer; layer = layer.NextSibling("layer_text")) {
    auto text = layer.Child("text");
    if (first && text) key.firstText = text.Text();
    first = false;
    if (!text || lines == 2) continue;
    (lines++ == 0 ? key.line1 : key.line2) = text.Text();
  }
  if (auto image = element.Child("layer_image")) key.picture = image.Attribute("file_name");
  return key;
}

LayoutReading ReadDocument(const XmlDocument& document) {
  auto archive = document.Root("xml_archive");
  if (!archive) return {std::nullopt, false, "нет элемента xml_archive"};
  KeyboardLayout layout;
  for (auto page = archive.Child("keyboard"); page; page = page.NextSibling("keyboard")) {
    LayoutPage& read = layout.pages.emplace_back();
    read.name = page.Attribute("name");
    for (auto key = page.Child("key"); key; key = key.NextSibling("key")) {
      read.keys.push_back(ReadKey(key));
    }
  }
  // A page with no keys still counts; only a root with no keyboard element at all is rejected.
  if (layout.pages.empty()) return {std::nullopt, false, "нет элемента keyboard"};
  return {std::move(layout), false, {}};
}

}  // namespace

LayoutReading ReadKeyboardLayout(std::string_view text) {
  XmlDocument document;
  std::string error;
  if (!document.Parse(text, error)) return {std::nullopt, false, error};
  return ReadDocument(document);
}

LayoutReading ReadKeyboardLayoutFile(const std::filesystem::path& path) {
  XmlDocument document;
  std::string error;
  bool unreadable = false;
  if (!document.Load(path, error, unreadable)) return {std::nullopt, unreadable, error};
  return ReadDocument(document);
}

std::optional<int32_t> LayoutInteger(std::string_view text) {
  // from_chars takes no '+', so one leading '+' is dropped; "+-5" keeps it and fails, and "+"
  // alone fails as well.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, trailing characters such as "12a", and values outside int32 all give nothing.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace keyboard
