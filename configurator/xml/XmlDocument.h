#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/RegularFile.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

// The configurator's own XML files (keyboard layouts, operators): a document
// tree whose texts are Windows-1251 bytes, as the rest of the data layer holds them.
namespace xml {

// The declaration every file we write begins with.
inline constexpr std::string_view kCp1251Declaration =
    R"(<?xml version="1.0" encoding="windows-1251"?>)";

// An element of a document; a null element stands for one that is not there.
// It lives as long as its document.
class Element {
 public:
  Element() = default;
  explicit operator bool() const { return node_ != nullptr; }

  // The first child element of that name.
  Element Child(std::string_view name) const;
  // The next following sibling element of that name.
  Element NextSibling(std::string_view name) const;
  // The element's own text, in Windows-1251.
  std::string Text() const;

  // Appends a child element holding the Windows-1251 text; markup characters
  // in it are escaped when the document is written.
  Element AppendChild(std::string_view name, std::string_view text = {}) const;

 private:
  friend class Document;
  Element(pugi::xml_node_struct* node, bool utf8) : node_(node), utf8_(utf8) {}

  pugi::xml_node_struct* node_ = nullptr;
  bool utf8_ = false;
};

enum class LoadStatus {
  kLoaded,
  kMissing,  // no file of that name
  kFailed,   // unreadable, too large or not XML that we accept
};

// A whole document in memory. Files come from people's hands: the reader keeps
// to the file's own bytes, refuses a document type (so no entity is declared,
// expanded or fetched from elsewhere) and refuses a file above kMaxBytes
// before it parses it.
class Document {
 public:
  static constexpr uint64_t kMaxBytes = 8 * 1024 * 1024;

  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // False with the reason when the bytes are not such a document. Texts of a
  // document that declares no Windows-1251 are read as UTF-8.
  bool Parse(std::string_view bytes, std::string& error);
  LoadStatus Load(const std::filesystem::path& path, std::string& error);

  // The top-level element of that name.
  Element Root(std::string_view name) const;
  // Empties the document and gives it the Windows-1251 declaration and the root element.
  Element CreateRoot(std::string_view name);

  // The document as a file holds it.
  std::string Bytes() const;
  // Writes the document beside the file and renames it over the file in one
  // step, so the file is whole, old or new. Refuses a document the reader
  // would refuse. False with the reason.
  bool Save(const std::filesystem::path& path, std::string& error,
            platform::FileAccess access = platform::FileAccess::kShared) const;

 private:
  std::unique_ptr<pugi::xml_document> document_;
  bool utf8_ = false;
};

}  // namespace xml
