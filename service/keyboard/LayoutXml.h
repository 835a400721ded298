#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace keyboard {

// An element of a parsed document; texts come out in Windows-1251 whatever the
// file was written in. A null element stands for one that is not there.
class XmlElement {
 public:
  XmlElement() = default;
  explicit operator bool() const { return node_ != nullptr; }

  // The first child element of that name.
  XmlElement Child(std::string_view name) const;
  // The next following sibling element of that name.
  XmlElement NextSibling(std::string_view name) const;
  // The attribute's text; empty when it is absent.
  std::string Attribute(std::string_view name) const;
  // The element's own text.
  std::string Text() const;

 private:
  friend class XmlDocument;
  XmlElement(pugi::xml_node_struct* node, bool utf8) : node_(node), utf8_(utf8) {}
  std::string FromDocument(std::string_view text) const;

  pugi::xml_node_struct* node_ = nullptr;
  bool utf8_ = false;
};

// A whole XML file in memory. Outside input: the reader keeps to the file,
// never loads anything a document type names and never expands an entity that
// a document type declares (such a reference stays as it is written), and
// refuses a file above a size bound before parsing it.
class XmlDocument {
 public:
  static constexpr uint64_t kMaxBytes = 4 * 1024 * 1024;

  XmlDocument();
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;

  // False with the reason when the text is not well-formed XML.
  bool Parse(std::string_view text, std::string& error);
  // Reads a regular file of at most kMaxBytes and parses it; false with the
  // reason, and unreadable set when the file could not be read at all.
  bool Load(const std::filesystem::path& path, std::string& error, bool& unreadable);

  // The top-level element of that name.
  XmlElement Root(std::string_view name) const;

 private:
  std::unique_ptr<pugi::xml_document> document_;
  bool utf8_ = true;
};

}  // namespace keyboard
