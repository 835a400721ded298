// Any bytes as XML under both programs' rules: the reader refuses them or gives
// a document whose every text can be read; a refusal leaves the document empty,
// and under the strict rules no document type is ever accepted.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/XmlReader.h"

namespace {

size_t Walk(pugi::xml_node node) {
  size_t total = 0;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_doctype) std::abort();
    total += std::string_view(child.value()).size() + std::string_view(child.name()).size();
    for (pugi::xml_attribute attribute : child.attributes()) {
      total += std::string_view(attribute.value()).size();
    }
    total += Walk(child);
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (bool strict : {false, true}) {
    const common::XmlReadRules rules{
        .maxBytes = 1 << 20, .refuseDocumentType = strict, .textsAsWritten = strict};
    pugi::xml_document document;
    common::XmlReading reading = common::ParseXml(document, bytes, rules);
    if (!reading.Read()) {
      if (document.first_child()) std::abort();
      continue;
    }
    total += Walk(document);
  }
  return total == SIZE_MAX ? 1 : 0;
}
