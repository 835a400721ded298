#include "service/ServiceUnit.h"

#include <algorithm>
#include <array>

#include "platform/IniFile.h"
#include "service/ServiceUnitTemplate.h"
#include "service/converter/ConverterSettings.h"
#include "service/runtime/Engine.h"
#include "service/runtime/Settings.h"
#include "service/runtime/SettingsFile.h"

namespace service {

namespace fs = std::filesystem;

namespace {

// Without "." and ".." and without a closing separator, so that paths compare by their names.
fs::path Normal(const fs::path& path) {
  auto normal = path.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// A path as a unit names it: "%" would start a specifier.
std::string UnitPath(const fs::path& path) {
  std::string text;
  for (char c : path.string()) text += c == '%' ? "%%" : std::string(1, c);
  return text;
}

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::optional<std::string> ServiceUnitText(const fs::path& program, const fs::path& givenHome,
                                           const std::vector<fs::path>& folders,
                                           std::string& failure) {
  const fs::path home = Normal(givenHome);
  std::vector<fs::path> normalFolders;
  for (const auto& folder : folders) normalFolders.push_back(Normal(folder));
  std::vector<fs::path> named{program, home};
  named.insert(named.end(), normalFolders.begin(), normalFolders.end());
  // Quoting would split the unit's keys into those that unquote and those that do not.
  auto spaced = std::find_if(named.begin(), named.end(), [](const fs::path& path) {
    return path.string().find_first_of(" \t\n") != std::string::npos;
  });
  if (spaced != named.end()) {
    failure = "a systemd unit cannot name a path with white space: " + spaced->string();
    return std::nullopt;
  }
  std::string writable = UnitPath(home);
  std::vector<fs::path> open{home};
  for (const auto& folder : normalFolders) {
    if (std::any_of(open.begin(), open.end(), [&](const auto& o) { return IsWithin(folder, o); }))
      continue;
    open.push_back(folder);
    // "-": a folder that does not exist yet does not stop the start; the
    // service then logs that it cannot create it.
    writable += " -" + UnitPath(folder);
  }
  // The users' homes stay hidden unless the program lies or the service writes there.
  constexpr std::array<const char*, 3> kHomes{"/home", "/root", "/run/user"};
  open.push_back(program);
  bool inAHome = std::any_of(open.begin(), open.end(), [&](const fs::path& path) {
    return std::any_of(kHomes.begin(), kHomes.end(),
                       [&](const char* homes) { return IsWithin(path, homes); });
  });

  std::string unit = kServiceUnitTemplate;
  Replace(unit, "@ZEVRA_UNIT_PROGRAM@", UnitPath(program));
  Replace(unit, "@ZEVRA_UNIT_HOME@", UnitPath(home));
  Replace(unit, "@ZEVRA_UNIT_WRITABLE@", writable);
  Replace(unit, "@ZEVRA_UNIT_PROTECT_HOME@", inAHome ? "read-only" : "yes");
  return unit;
}

std::vector<fs::path> WrittenFolders(const fs::path& home) {
  runtime::ServicePaths paths{home};
  runtime::SettingsFile file(platform::IniFile(paths.IniFile()), runtime::Occasion::kStart, home);
  std::string exportDir;
  std::string logoDir;
  file.Read(runtime::Setting::kExportDir, exportDir);
  file.Read(runtime::Setting::kLogoDir, logoDir);
  // A relative folder is taken from the home, the service's working folder.
  std::vector<fs::path> folders{home / exportDir, home / logoDir};
  auto converterFolders = converter::ConverterFolders(platform::IniFile(paths.IniFile()), home);
  folders.insert(folders.end(), converterFolders.begin(), converterFolders.end());
  return folders;
}

}  // namespace service
