#include "configurator/xml/XmlDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>

#include "common/Cp1251.h"
#include "platform/RegularFile.h"

namespace xml {
namespace {

// Line ends inside a text stay as written, so a value reads back as it was saved.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_eol) |
                                   pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_ws_pcdata_single;

bool SameNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool DeclaresCp1251(const pugi::xml_document& document) {
  pugi::xml_node declaration = document.first_child();
  if (declaration.type() != pugi::node_declaration) return false;
  std::string_view encoding = declaration.attribute("encoding").value();
  return SameNoCase(encoding, "windows-1251") || SameNoCase(encoding, "cp1251");
}

bool HasDocumentType(const pugi::xml_document& document) {
  return std::any_of(document.children().begin(), document.children().end(),
                     [](pugi::xml_node node) { return node.type() == pugi::node_doctype; });
}

std::string TooLarge() {
  return "larger than " + std::to_string(Document::kMaxBytes) + " bytes";
}

}  // namespace

Element Element::Child(std::string_view name) const {
  return {pugi::xml_node(node_).child(std::string(name).c_str()).internal_object(), utf8_};
}

Element Element::NextSibling(std::string_view name) const {
  return {pugi::xml_node(node_).next_sibling(std::string(name).c_str()).internal_object(), utf8_};
}

std::string Element::Text() const {
  std::string_view text = pugi::xml_node(node_).text().get();
  return utf8_ ? common::Utf8ToCp1251(text) : std::string(text);
}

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

bool Document::Parse(std::string_view bytes, std::string& error) {
  document_->reset();
  if (bytes.size() > kMaxBytes) {
    error = TooLarge();
    return false;
  }
  pugi::xml_parse_result result =
      document_->load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
  if (!result) {
    error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
    document_->reset();
    return false;
  }
  if (HasDocumentType(*document_)) {
    error = "a document type is not accepted";
    document_->reset();
    return false;
  }
  utf8_ = !DeclaresCp1251(*document_);
  return true;
}

LoadStatus Document::Load(const std::filesystem::path& path, std::string& error) {
  document_->reset();
  auto file = platform::ReadRegularFile(path, {.maxBytes = kMaxBytes, .refuseWhileWritten = false});
  switch (file.status) {
    case platform::ReadStatus::kRead:
      return Parse(file.bytes, error) ? LoadStatus::kLoaded : LoadStatus::kFailed;
    case platform::ReadStatus::kMissing:
      return LoadStatus::kMissing;
    case platform::ReadStatus::kTooLarge:
      error = TooLarge();
      return LoadStatus::kFailed;
    case platform::ReadStatus::kNotRegular:
      error = "not a regular file";
      return LoadStatus::kFailed;
    default:
      error = file.error.empty() ? "cannot be read" : file.error;
      return LoadStatus::kFailed;
  }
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

bool Document::Save(const std::filesystem::path& path, std::string& error) const {
  std::string bytes = Bytes();
  if (bytes.size() > kMaxBytes) {
    error = TooLarge();
    return false;
  }
  return platform::WriteFileWhole(path, bytes, error);
}

}  // namespace xml
