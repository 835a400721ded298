/*
 * Wraps a pugixml document so the keyboard code reads elements without seeing pugixml. XmlDocument
 * parses text, or loads a file, through the common XML reader under the kMaxBytes bound, and
 * records whether the document was UTF-8. It hands out XmlElement values that carry a raw node
 * pointer plus that flag. Every text an element returns passes through FromDocument, which
 * converts UTF-8 to Windows-1251 and passes other text through unchanged. A failed read comes back
 * as a reason worded for the service's log.
 */
#include "service/keyboard/LayoutXml.h"

#include <pugixml.hpp>

#include "common/Cp1251.h"
#include "common/XmlReader.h"

namespace keyboard {
namespace {

// A layout may carry a document type, which is passed over; nothing it declares is used.
constexpr common::XmlReadRules kRules{.maxBytes = XmlDocument::kMaxBytes};

// A null pointer gives pugixml's empty node, whose child, sibling, attribute and text lookups
// return empty results. A missing element can therefore be chained through Child calls and only
// tested at the end.
pugi::xml_node NodeOf(pugi::xml_node_struct* node) {
  return pugi::xml_node(node);
}

std::string TooLarge() {
  return "больше " + std::to_string(XmlDocument::kMaxBytes) + " байт";
}

// The reason in the words of the service's log.
std::string Reason(const common::XmlReading& reading) {
  switch (reading.fault) {
    case common::XmlFault::kTooLarge:
      return TooLarge();
    case common::XmlFault::kMalformed:
      return reading.parserError + " (байт " + std::to_string(reading.offset) + ")";
    case common::XmlFault::kMissing:
      return "нет файла";
    case common::XmlFault::kNotRegular:
      return "не обычный файл";
    default:
      return reading.systemError.empty() ? "не читается" : reading.systemError;
  }
}

}  // namespace

XmlElement XmlElement::Child(std::string_view name) const {
  // The name is copied into a std::string because pugixml takes NUL-terminated names, which a
  // string_view does not promise.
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
  common::XmlReading reading = common::ParseXml(*document_, text, kRules);
  if (!reading.Read()) {
    error = Reason(reading);
    return false;
  }
  // utf8_ changes only on success, so the flag always matches the last document that was read in
  // full.
  utf8_ = reading.utf8;
  return true;
}

bool XmlDocument::Load(const std::filesystem::path& path, std::string& error, bool& unreadable) {
  common::XmlReading reading = common::LoadXml(*document_, path, kRules);
  // Only the file's own faults: its text was parsed when it was read at all.
  unreadable = !reading.Read() && reading.fault != common::XmlFault::kMalformed;
  if (!reading.Read()) {
    error = Reason(reading);
    return false;
  }
  utf8_ = reading.utf8;
  return true;
}

XmlElement XmlDocument::Root(std::string_view name) const {
  return {document_->child(std::string(name).c_str()).internal_object(), utf8_};
}

}  // namespace keyboard
