/*
 * Checks how FindProgramFolders picks the program folder and the temporary folder from an optional
 * home path, the hidden flag, the executable's folder and the HOME, XDG_CONFIG_HOME and TMPDIR
 * variables. A given home wins, made absolute. Hidden mode without one uses the working directory.
 * Otherwise the executable's folder is used, except at the installed location, where a private
 * per-user folder under the config home is created on first start and kept on later starts.
 * Folders the program makes itself must end up with owner-only permissions.
 */
#include "configurator/data/ProgramFolders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/System.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFoldersTest, TheHomeTheWorkingDirectoryOrTheExecutablesFolder) {
  testsupport::TempDir temp;
  const fs::path executable = platform::ExecutableDirectory();
  EXPECT_EQ(FindProgramFolders(temp.Path(), true, executable).program, fs::absolute(temp.Path()));
  // Hidden mode without a home falls back to the process's working directory, not the executable's
  // folder.
  EXPECT_EQ(FindProgramFolders(std::nullopt, true, executable).program, fs::current_path());
  EXPECT_EQ(FindProgramFolders(std::nullopt, false, executable).program, executable);
  // A relative home is resolved against the working directory, so every result is absolute.
  EXPECT_TRUE(FindProgramFolders(fs::path("relative"), false, executable).program.is_absolute());
}

TEST(ProgramFoldersTest, TheTemporaryFolderIsTmpdirOrAPrivateOneOfTheProgram) {
  testsupport::TempDir temp;
  const fs::path given = temp / "given";
  fs::create_directories(given);
  // Outside hidden mode a set TMPDIR is only a parent: the folder used is a per-user one inside
  // it, named with the current user id.
  const fs::path ownInGiven = given / ("zevrasmd-" + std::to_string(platform::CurrentUserId()));
  struct Case {
    bool hidden;
    std::optional<std::string> tmpdir;
    fs::path expected;
  };
  // Hidden mode writes its result where the service waits: $TMPDIR itself.
  const Case cases[] = {
      {false, std::nullopt, temp / "tmp"}, {false, given.string(), ownInGiven},
      {true, std::nullopt, temp / "tmp"},  {true, "", temp / "tmp"},
      {true, given.string(), given},
  };
  // An unset TMPDIR gives temp/tmp in both modes, and hidden mode treats an empty value like an
  // unset one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hidden) + " " + c.tmpdir.value_or("(unset)"));
    // A nullopt value stands for an unset variable, as the trace label "(unset)" shows.
    testsupport::ScopedEnvironmentVariable tmpdir("TMPDIR", c.tmpdir);
    const auto folders = FindProgramFolders(temp.Path(), c.hidden, platform::ExecutableDirectory());
    EXPECT_EQ(folders.temporary, c.expected);
    // A folder of our own making is private; the service made its own so.
    if (c.expected != given) {
      // Masking with perms::all keeps only the permission bits, so the folder must be exactly
      // owner read, write and execute (0700).
      EXPECT_EQ(fs::status(folders.temporary).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
}

// The package's program, unpacked below a root of the test, for a user whose
// home is in the test's folder too.
class InstalledProgramFoldersTest : public ::testing::Test {
 protected:
  testsupport::TempDir temp_;
  const fs::path home_ = temp_ / "home";
  // The program is placed at the installed directory name below a test root, so FindProgramFolders
  // sees the packaged location without touching the real system.
  const fs::path installed_ = temp_ / "root" / kInstalledProgramDirectory;
  // Members start in declaration order, so home_ is set before HOME is pointed at it.
  testsupport::ScopedEnvironmentVariable homeVariable_{"HOME", home_.string()};
};

TEST_F(InstalledProgramFoldersTest, TheUsersOwnFolderIsMadePrivateOnFirstStart) {
  struct Case {
    std::optional<std::string> configHome;
    fs::path expected;
  };
  const fs::path underHome = home_ / ".config" / "czevrasimple";
  const Case cases[] = {
      {(temp_ / "config").string(), temp_ / "config" / "czevrasimple"},
      {std::nullopt, underHome},
      {"", underHome},
      // Relative values are invalid and ignored.
      {"config", underHome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configHome.value_or("(unset)"));
    testsupport::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", c.configHome);
    // Removing the expected folder first makes each case a first start that has to create it.
    fs::remove_all(c.expected);
    const auto folders = FindProgramFolders(std::nullopt, false, installed_);
    EXPECT_EQ(folders.program, c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
    EXPECT_EQ(fs::status(c.expected).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

TEST_F(InstalledProgramFoldersTest, ALaterStartKeepsTheFolderAndItsFiles) {
  testsupport::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", std::nullopt);
  const fs::path folder = FindProgramFolders(std::nullopt, false, installed_).program;
  // A settings file written between the two starts must survive the second call unchanged.
  testsupport::WriteFileBytes(folder / "CZevraSimple.ini", "[Main]\r\n");
  EXPECT_EQ(FindProgramFolders(std::nullopt, false, installed_).program, folder);
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "CZevraSimple.ini"), "[Main]\r\n");
}

TEST_F(InstalledProgramFoldersTest, TheHomeAndHiddenModeStillDecideAndOtherFoldersAreNoInstall) {
  EXPECT_EQ(FindProgramFolders(temp_ / "given", false, installed_).program, temp_ / "given");
  // The service starts hidden mode in its own working folder.
  EXPECT_EQ(FindProgramFolders(std::nullopt, true, installed_).program, fs::current_path());
  // Folders that only resemble the installed location are treated as other installs and use the
  // executable's folder as given.
  for (const fs::path& developers :
       {temp_ / "build" / "bin", temp_ / "usr" / "lib" / "czevrasimple-old",
        temp_ / "lib" / "czevrasimple", temp_ / "myusr" / "lib" / "czevrasimple",
        temp_ / "usr" / "lib" / "czevrasimple" / "plugins"}) {
    EXPECT_EQ(FindProgramFolders(std::nullopt, false, developers).program, developers);
  }
  // None of these calls creates the user's home folder.
  EXPECT_FALSE(fs::exists(home_));
}

}  // namespace
}  // namespace configurator
