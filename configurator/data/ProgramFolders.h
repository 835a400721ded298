#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Where the configurator keeps its files. The program folder holds
// CZevraSimple.ini, its log and the library; the temporary folder the files
// that hidden mode leaves for the service.
namespace configurator {

struct ProgramFolders {
  std::filesystem::path program;
  std::filesystem::path temporary;
};

// Where the Debian package puts the program, below the root it is unpacked in.
// Users may not write there, so an installed program keeps its files in each
// user's own folder instead of beside itself.
inline constexpr std::string_view kInstalledProgramDirectory = "usr/lib/czevrasimple";
// The user's folder of an installed program, under the user's settings folder.
inline constexpr std::string_view kUserFolderName = "czevrasimple";

// The program folder is home when given (--home DIR), in hidden mode the
// working directory the service started it in (the service's home, where it
// keeps the link to the program: the link's target folder is never used);
// else, for a program installed by the package, the user's folder (created,
// private, on first start), and for any other build the executable's folder.
// Always absolute. The temporary folder is, in hidden mode, $TMPDIR itself:
// the service's private folder, where it waits for the result file; else a
// private folder of this user in $TMPDIR, or "tmp" of the program folder.
ProgramFolders FindProgramFolders(const std::optional<std::filesystem::path>& home, bool hiddenMode,
                                  const std::filesystem::path& executableDirectory);

}  // namespace configurator
