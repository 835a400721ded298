#include "configurator/data/ProgramFolders.h"

#include "platform/System.h"

namespace configurator {

ProgramFolders FindProgramFolders(const std::optional<std::filesystem::path>& home,
                                  bool hiddenMode) {
  std::filesystem::path program = home         ? std::filesystem::absolute(*home)
                                  : hiddenMode ? std::filesystem::current_path()
                                               : platform::ExecutableDirectory();
  return {program, platform::TemporaryDirectory(program)};
}

}  // namespace configurator
