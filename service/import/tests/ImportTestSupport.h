#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/Cp1251.h"

namespace importfile {

// The tests write their expectations in UTF-8; the files hold Windows-1251.
inline std::string W(std::string_view utf8) {
  return common::Utf8ToCp1251(utf8);
}

// A fixture file of tests/data, written as a back office writes it.
inline std::filesystem::path Fixture(const std::string& name) {
  const char* source = std::getenv("ZEVRA_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "service/import/tests/data" / name;
}

}  // namespace importfile
