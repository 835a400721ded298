#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The older configurator kept its settings in the Windows registry. Where a
// shop moves here with a text export of that key (CZevraSimple.reg, as the
// registry editor writes it), its settings and devices are taken over once.
namespace configurator {

inline constexpr const char* kLegacyExportFileName = "CZevraSimple.reg";

struct LegacyValue {
  std::optional<std::string> text;  // a string value, Windows-1251
  std::optional<int> number;        // a dword value
};

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

using LegacyKey = std::map<std::string, LegacyValue, NoCaseLess>;

struct LegacyExport {
  LegacyKey settings;
  // The subkeys of Devices by name, in file order.
  std::vector<std::pair<std::string, LegacyKey>> devices;
};

// Nothing when the file is missing or holds no key of the configurator.
std::optional<LegacyExport> ReadLegacyExport(const std::filesystem::path& file);

}  // namespace configurator
