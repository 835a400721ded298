/*
 * Reads a registry editor export into a LegacyExport: the values of the root key go into settings,
 * and each direct subkey of the Devices key becomes one entry of devices, in file order. The bytes
 * are first brought to CP1251, then read line by line. A bracketed line selects the key that the
 * value lines after it go to, and ValueLine accepts only quoted texts and dword values. Lines
 * under any other key are skipped, and the result is nothing when no wanted key appears.
 */
#include "configurator/data/LegacyExport.h"

#include <algorithm>
#include <sstream>

#include "common/Cp1251.h"
#include "platform/RegularFile.h"

namespace configurator {
namespace {

constexpr const char* kRootKey = "SOFTWARE\\Norvane\\ZevovoZivizarodozo";
constexpr const char* kDevicesKey = "SOFTWARE\\Norvane\\ZevovoZivizarodozo\\Devices\\";
// 16 MiB.
constexpr uint64_t kMostBytes = 16 << 20;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

// The registry editor writes UTF-16 (version 5) or the ANSI code page (REGEDIT4).
std::string ToCp1251(const std::string& bytes) {
  // UTF-16 text is read two bytes at a time, low byte first. Units below 0x80 stay as they are;
  // others are mapped, and a unit with no CP1251 byte becomes '?'. An odd byte left at the end is
  // dropped.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      char32_t unit = static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8;
      int byte = unit < 0x80 ? static_cast<int>(unit) : common::UnicodeToCp1251(unit);
      text += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return text;
  }
  // A UTF-8 byte-order mark is dropped and the rest converted; text without one is kept as is.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return common::Utf8ToCp1251(bytes.substr(3));
  return bytes;
}

// A quoted text from at (the opening quote); at ends past the closing one.
std::optional<std::string> Quoted(std::string_view line, size_t& at) {
  // A backslash takes the next character literally, so "a\"b" between the outer quotes gives a"b.
  // Without a closing quote the result is nothing.
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  std::string text;
  for (++at; at < line.size(); ++at) {
    if (line[at] == '"') {
      ++at;
      return text;
    }
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    text += line[at];
  }
  return std::nullopt;
}

// Accepts "name"="text" or "name"=dword: with exactly eight hex digits (6 + 8 = 14 characters), so
// dword:0000002a gives 42 and ffffffff gives -1 through the uint32_t cast. A space around '='
// fails the line.
std::optional<std::pair<std::string, LegacyValue>> ValueLine(std::string_view line) {
  size_t at = 0;
  auto name = Quoted(line, at);
  if (!name || at >= line.size() || line[at] != '=') return std::nullopt;
  std::string_view data = line.substr(at + 1);
  LegacyValue value;
  if (!data.empty() && data.front() == '"') {
    size_t start = 0;
    value.text = Quoted(data, start);
    if (!value.text) return std::nullopt;
  } else if (StartsWithNoCase(data, "dword:") && data.size() == 14) {
    unsigned long number = 0;
    std::istringstream in{std::string(data.substr(6))};
    if (!(in >> std::hex >> number)) return std::nullopt;
    value.number = static_cast<int>(static_cast<uint32_t>(number));
  } else {
    return std::nullopt;  // binary and other kinds were never used
  }
  return std::make_pair(*name, value);
}

}  // namespace

// Case is folded only for ASCII letters; two paths count as equal when neither is less than the
// other.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

std::optional<LegacyExport> ReadLegacyExport(const std::filesystem::path& file) {
  auto read =
      platform::ReadRegularFile(file, {.maxBytes = kMostBytes, .refuseWhileWritten = false});
  if (read.status != platform::ReadStatus::kRead) return std::nullopt;
  std::istringstream lines(ToCp1251(read.bytes));
  LegacyExport legacy;
  LegacyKey* key = nullptr;
  bool found = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::string path = line.substr(1, line.size() - 2);
      // The hive is dropped up to and including the first backslash. For a path with no backslash,
      // npos + 1 wraps to 0 and the whole path is kept.
      path = path.substr(std::min(path.find('\\') + 1, path.size()));  // the hive
      key = nullptr;
      if (!NoCaseLess{}(path, kRootKey) && !NoCaseLess{}(kRootKey, path)) {
        key = &legacy.settings;
        found = true;
      } else if (StartsWithNoCase(path, kDevicesKey) &&
                 path.find('\\', std::string_view(kDevicesKey).size()) == std::string::npos) {
        key = &legacy.devices
                   .emplace_back(path.substr(std::string_view(kDevicesKey).size()), LegacyKey{})
                   .second;
        found = true;
      }
      continue;
    }
    if (!key) continue;
    // A value repeated under the same key overwrites the earlier one.
    if (auto value = ValueLine(line)) (*key)[value->first] = value->second;
  }
  // found is set by a header alone, so a wanted key with no values still yields an export.
  if (!found) return std::nullopt;
  return legacy;
}

}  // namespace configurator
