/*
 * Wraps a pugixml tree so callers see element texts as Windows-1251 bytes. Parse and Load run the
 * shared reader with kRules and record whether texts came in as UTF-8. Each Element carries that
 * flag, so Text converts UTF-8 to Windows-1251 and AppendChild converts back. CreateRoot empties
 * the tree, clears the flag and adds a windows-1251 declaration. Save refuses serialised output
 * above kMaxBytes before writing, and Elements taken before CreateRoot's reset must not be used
 * after it.
 */
#include "configurator/xml/XmlDocument.h"

#include <pugixml.hpp>

#include "common/Cp1251.h"
#include "common/XmlReader.h"
#include "platform/RegularFile.h"

namespace xml {
namespace {

// A document type is refused; line ends inside a text stay as written, so a
// value reads back as it was saved.
constexpr common::XmlReadRules kRules{
    .maxBytes = Document::kMaxBytes, .refuseDocumentType = true, .textsAsWritten = true};

std::string TooLarge() {
  return "larger than " + std::to_string(Document::kMaxBytes) + " bytes";
}

// Turns a failed reading into the caller's message: a malformed file gives the parser's message
// and where it stopped, so a fault at offset 40 ends in " at byte 40". Other faults use the
// system's message, or a generic one when that is empty.
std::string Reason(const common::XmlReading& reading) {
  switch (reading.fault) {
    case common::XmlFault::kTooLarge:
      return TooLarge();
    case common::XmlFault::kMalformed:
      return reading.parserError + " at byte " + std::to_string(reading.offset);
    case common::XmlFault::kDocumentType:
      return "a document type is not accepted";
    case common::XmlFault::kNotRegular:
      return "not a regular file";
    default:
      return reading.systemError.empty() ? "cannot be read" : reading.systemError;
  }
}

}  // namespace

// The name is copied into a std::string because pugixml wants a terminated string and a
// string_view need not be one. A missing child comes back as a null Element.
Element Element::Child(std::string_view name) const {
  return {pugi::xml_node(node_).child(std::string(name).c_str()).internal_object(), utf8_};
}

Element Element::NextSibling(std::string_view name) const {
  return {pugi::xml_node(node_).next_sibling(std::string(name).c_str()).internal_object(), utf8_};
}

// A missing element reads as an empty string; text is converted only when the document was read as
// UTF-8.
std::string Element::Text() const {
  std::string_view text = pugi::xml_node(node_).text().get();
  return utf8_ ? common::Utf8ToCp1251(text) : std::string(text);
}

// An empty text adds no text node. The child inherits the flag, so its text is stored in the
// document's own encoding.
Element Element::AppendChild(std::string_view name, std::string_view text) const {
  pugi::xml_node child = pugi::xml_node(node_).append_child(std::string(name).c_str());
  if (!text.empty()) {
    child.text().set(utf8_ ? common::Cp1251ToUtf8(text).c_str() : std::string(text).c_str());
  }
  return {child.internal_object(), utf8_};
}

Document::Document() : document_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// The UTF-8 flag changes only on success, so a failed parse leaves the flag from the last good
// read.
bool Document::Parse(std::string_view bytes, std::string& error) {
  common::XmlReading reading = common::ParseXml(*document_, bytes, kRules);
  if (!reading.Read()) {
    error = Reason(reading);
    return false;
  }
  utf8_ = reading.utf8;
  return true;
}

LoadStatus Document::Load(const std::filesystem::path& path, std::string& error) {
  common::XmlReading reading = common::LoadXml(*document_, path, kRules);
  // Checked before Read, so an absent file gets its own status and leaves error untouched.
  if (reading.fault == common::XmlFault::kMissing) return LoadStatus::kMissing;
  if (!reading.Read()) {
    error = Reason(reading);
    return LoadStatus::kFailed;
  }
  utf8_ = reading.utf8;
  return LoadStatus::kLoaded;
}

Element Document::Root(std::string_view name) const {
  return {document_->child(std::string(name).c_str()).internal_object(), utf8_};
}

Element Document::CreateRoot(std::string_view name) {
  document_->reset();
  utf8_ = false;
  pugi::xml_node declaration = document_->append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "windows-1251";
  return {document_->append_child(std::string(name).c_str()).internal_object(), utf8_};
}

std::string Document::Bytes() const {
  struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), size);
    }
  } writer;
  // The texts are already the file's bytes: written as they are.
  document_->save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  return std::move(writer.bytes);
}

bool Document::Save(const std::filesystem::path& path, std::string& error,
                    platform::FileAccess access) const {
  // Checked on the serialised bytes before anything is written, so a refused document leaves the
  // file on disk as it was.
  std::string bytes = Bytes();
  if (bytes.size() > kMaxBytes) {
    error = TooLarge();
    return false;
  }
  return platform::WriteFileWhole(path, bytes, error, access);
}

}  // namespace xml
