/*
 * Reads XML written by people through pugixml, under a byte bound and a few rules. LoadXml reads
 * the file with platform::ReadRegularFile, maps its status to an XmlFault and hands the bytes to
 * ParseXml. ParseXml checks the bound, parses with options built from the rules, refuses a
 * document type that was kept, and tells whether the texts are UTF-8. Every fault goes through
 * Fault, which empties the document, so a caller is never left with half-parsed nodes.
 */
#include "common/XmlReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/RegularFile.h"

namespace common {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  // The four-iterator equal compares lengths as well, so "cp1251x" does not match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool DeclaresCp1251(const pugi::xml_document& document) {
  for (pugi::xml_node node : document.children()) {
    if (node.type() != pugi::node_declaration) continue;
    std::string_view encoding = node.attribute("encoding").value();
    // Only the first declaration decides; a declaration without an encoding attribute gives an
    // empty value and counts as UTF-8.
    return SameNoCase(encoding, "windows-1251") || SameNoCase(encoding, "cp1251");
  }
  return false;
}

bool HasDocumentType(const pugi::xml_document& document) {
  return std::any_of(document.children().begin(), document.children().end(),
                     [](pugi::xml_node node) { return node.type() == pugi::node_doctype; });
}

// pugixml never replaces an entity but the five of XML. Without parse_doctype it
// passes over a document type whole; with it, the type is kept as a node so
// that it can be refused.
unsigned ParseOptions(const XmlReadRules& rules) {
  unsigned options = pugi::parse_default | pugi::parse_declaration;
  if (rules.refuseDocumentType) options |= pugi::parse_doctype;
  // Turning off parse_eol keeps CR LF as written, and parse_ws_pcdata_single keeps white-space
  // text that is an element's only child.
  if (rules.textsAsWritten) options = (options & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
  return options;
}

XmlReading Fault(pugi::xml_document& document, XmlFault fault) {
  document.reset();
  XmlReading reading;
  reading.fault = fault;
  return reading;
}

}  // namespace

XmlReading ParseXml(pugi::xml_document& document, std::string_view bytes,
                    const XmlReadRules& rules) {
  // The bound is checked here as well, because the bytes may come from callers other than LoadXml.
  if (bytes.size() > rules.maxBytes) return Fault(document, XmlFault::kTooLarge);
  pugi::xml_parse_result result =
      document.load_buffer(bytes.data(), bytes.size(), ParseOptions(rules), pugi::encoding_auto);
  if (!result) {
    XmlReading reading = Fault(document, XmlFault::kMalformed);
    reading.parserError = result.description();
    reading.offset = static_cast<uint64_t>(result.offset);
    return reading;
  }
  if (rules.refuseDocumentType && HasDocumentType(document)) {
    return Fault(document, XmlFault::kDocumentType);
  }
  XmlReading reading;
  reading.utf8 = !DeclaresCp1251(document);
  return reading;
}

XmlReading LoadXml(pugi::xml_document& document, const std::filesystem::path& path,
                   const XmlReadRules& rules) {
  auto file =
      platform::ReadRegularFile(path, {.maxBytes = rules.maxBytes, .refuseWhileWritten = false});
  switch (file.status) {
    case platform::ReadStatus::kRead:
      return ParseXml(document, file.bytes, rules);
    case platform::ReadStatus::kTooLarge:
      return Fault(document, XmlFault::kTooLarge);
    case platform::ReadStatus::kMissing:
      return Fault(document, XmlFault::kMissing);
    case platform::ReadStatus::kNotRegular:
      return Fault(document, XmlFault::kNotRegular);
    // Any other read status ends up here, with the system's message copied over.
    default: {
      XmlReading reading = Fault(document, XmlFault::kUnreadable);
      reading.systemError = file.error;
      return reading;
    }
  }
}

}  // namespace common
