#include "configurator/data/ProgramFolders.h"

#include <string>

#include "platform/System.h"

namespace configurator {

namespace {

// The ending decides, so that a root the package was unpacked in counts too.
bool IsInstalled(const std::filesystem::path& executableDirectory) {
  return executableDirectory.lexically_normal().generic_string().ends_with(
      "/" + std::string(kInstalledProgramDirectory));
}

// Private: the settings hold the scales' and the service's addresses and accounts.
std::filesystem::path UserFolder() {
  auto folder = platform::UserConfigDirectory() / kUserFolderName;
  std::error_code error;
  if (std::filesystem::create_directories(folder, error)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  return folder;
}

}  // namespace

ProgramFolders FindProgramFolders(const std::optional<std::filesystem::path>& home, bool hiddenMode,
                                  const std::filesystem::path& executableDirectory) {
  std::filesystem::path program = home         ? std::filesystem::absolute(*home)
                                  : hiddenMode ? std::filesystem::current_path()
                                  : IsInstalled(executableDirectory) ? UserFolder()
                                                                     : executableDirectory;
  const auto given = platform::TemporaryDirectoryVariable();
  return {program, hiddenMode && given ? std::filesystem::absolute(*given)
                                       : platform::TemporaryDirectory(program)};
}

}  // namespace configurator
