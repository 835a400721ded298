#include "service/keyboard/LayoutXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>

#include "common/Cp1251.h"
#include "platform/RegularFile.h"

namespace keyboard {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Back offices declare Windows-1251; the parser keeps those bytes as they are.
// Everything else reaches us as UTF-8 (the parser converts UTF-16 and Latin-1).
bool DeclaresCp1251(const pugi::xml_document& document) {
  for (pugi::xml_node node : document.children()) {
    if (node.type() != pugi::node_declaration) continue;
    std::string_view encoding = node.attribute("encoding").value();
    return SameNoCase(encoding, "windows-1251") || SameNoCase(encoding, "cp1251");
  }
  return false;
}

pugi::xml_node NodeOf(pugi::xml_node_struct* node) {
  return pugi::xml_node(node);
}

}  // namespace

XmlElement XmlElement::Child(std::string_view name) const {
  return {NodeOf(node_).child(std::string(name).c_str()).internal_object(), utf8_};
}

XmlElement XmlElement::NextSibling(std::string_view name) const {
  return {NodeOf(node_).next_sibling(std::string(name).c_str()).internal_object(), utf8_};
}

std::string XmlElement::Attribute(std::string_view name) const {
  return FromDocument(NodeOf(node_).attribute(std::string(name).c_str()).value());
}

std::string XmlElement::Text() const {
  return FromDocument(NodeOf(node_).text().get());
}

std::string XmlElement::FromDocument(std::string_view text) const {
  return utf8_ ? common::Utf8ToCp1251(text) : std::string(text);
}

XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

bool XmlDocument::Parse(std::string_view text, std::string& error) {
  if (text.size() > kMaxBytes) {
    error = "больше " + std::to_string(kMaxBytes) + " байт";
    return false;
  }
  // Without parse_doctype a document type is passed over whole: nothing it
  // declares is used, and no entity but the five of XML is ever replaced.
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  pugi::xml_parse_result result =
      document_->load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
  if (!result) {
    error = std::string(result.description()) + " (байт " + std::to_string(result.offset) + ")";
    return false;
  }
  utf8_ = !DeclaresCp1251(*document_);
  return true;
}

bool XmlDocument::Load(const std::filesystem::path& path, std::string& error, bool& unreadable) {
  // A file above the bound is refused before any byte of it is parsed.
  auto file = platform::ReadRegularFile(path, {.maxBytes = kMaxBytes, .refuseWhileWritten = false});
  unreadable = file.status != platform::ReadStatus::kRead;
  switch (file.status) {
    case platform::ReadStatus::kRead:
      return Parse(file.bytes, error);
    case platform::ReadStatus::kTooLarge:
      error = "больше " + std::to_string(kMaxBytes) + " байт";
      return false;
    case platform::ReadStatus::kMissing:
      error = "нет файла";
      return false;
    case platform::ReadStatus::kNotRegular:
      error = "не обычный файл";
      return false;
    default:
      error = file.error.empty() ? "не читается" : file.error;
      return false;
  }
}

XmlElement XmlDocument::Root(std::string_view name) const {
  return {document_->child(std::string(name).c_str()).internal_object(), utf8_};
}

}  // namespace keyboard
