#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/data/Devices.h"

// The list that a search of the network leaves in the program folder: one
// "address;kind" line per scale that answered, the kind a digit naming its model.
namespace configurator {

inline constexpr const char* kSearchListName = "IPList.list";

struct FoundScale {
  std::string ip;
  int kind = 0;
  bool operator==(const FoundScale&) const = default;
};

struct SearchList {
  // In the list's order, each address once.
  std::vector<FoundScale> scales;
  // Lines that are not "address;digit", without their line ends.
  std::vector<std::string> badLines;
};

// The scales of a list's text; blank lines are no lines.
SearchList ParseSearchList(std::string_view text);

// The list in file, or nothing with error when it cannot be read.
std::optional<SearchList> ReadSearchList(const std::filesystem::path& file, std::string& error);

// The scales of list that no device of devices holds yet.
std::vector<FoundScale> UnregisteredScales(const SearchList& list, const TDevices& devices);

// The name a found scale is added with: "Весы #" and the last octet of its address.
QString FoundScaleName(std::string_view ip);

}  // namespace configurator
