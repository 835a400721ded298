#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pugi {
class xml_document;
}  // namespace pugi

namespace common {

// What each program asks of the one reader of XML from people's hands. The
// reader always keeps to the given bytes: nothing a document type names is
// loaded and no entity it declares is expanded (a reference stays as written).
struct XmlReadRules {
  // A file or text above this is refused before a byte of it is parsed.
  uint64_t maxBytes = 0;
  // Refuse a document that has a document type at all.
  bool refuseDocumentType = false;
  // Line ends and a text of white space alone stay as written, so that a value
  // reads back as it was saved.
  bool textsAsWritten = false;
};

enum class XmlFault {
  kNone,
  kTooLarge,
  kMalformed,     // not well-formed XML: parserError at offset
  kDocumentType,  // refused by the rules
  kMissing,
  kNotRegular,
  kUnreadable,  // systemError says why, where the system told
};

struct XmlReading {
  XmlFault fault = XmlFault::kNone;
  std::string parserError;
  uint64_t offset = 0;
  std::string systemError;
  // Texts are UTF-8 unless the document declares Windows-1251, whose bytes the
  // parser keeps as they are (it converts UTF-16 and Latin-1 to UTF-8).
  bool utf8 = true;

  bool Read() const { return fault == XmlFault::kNone; }
};

// Parses the bytes into the document; on a fault the document is empty.
XmlReading ParseXml(pugi::xml_document& document, std::string_view bytes,
                    const XmlReadRules& rules);
// Reads a regular file within the bound and parses it.
XmlReading LoadXml(pugi::xml_document& document, const std::filesystem::path& path,
                   const XmlReadRules& rules);

}  // namespace common
