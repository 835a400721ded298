#pragma once

#include <filesystem>
#include <optional>

// Where the configurator keeps its files. The program folder holds
// CZevraSimple.ini, its log and the library; the temporary folder the files
// that hidden mode leaves for the service.
namespace configurator {

struct ProgramFolders {
  std::filesystem::path program;
  std::filesystem::path temporary;
};

// The program folder is home when given (--home DIR), in hidden mode the
// working directory the service started it in, else the executable's folder;
// always absolute. The temporary folder is $TMPDIR when set, else the private
// folder "tmp" of the program folder.
ProgramFolders FindProgramFolders(const std::optional<std::filesystem::path>& home,
                                  bool hiddenMode);

}  // namespace configurator
