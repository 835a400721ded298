#include "configurator/data/ProgramFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/System.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFoldersTest, TheHomeTheWorkingDirectoryOrTheExecutablesFolder) {
  testsupport::TempDir temp;
  EXPECT_EQ(FindProgramFolders(temp.Path(), true).program, fs::absolute(temp.Path()));
  EXPECT_EQ(FindProgramFolders(std::nullopt, true).program, fs::current_path());
  EXPECT_EQ(FindProgramFolders(std::nullopt, false).program, platform::ExecutableDirectory());
  EXPECT_TRUE(FindProgramFolders(fs::path("relative"), false).program.is_absolute());
}

TEST(ProgramFoldersTest, TheTemporaryFolderIsTmpdirOrAPrivateOneOfTheProgram) {
  testsupport::TempDir temp;
  auto folders = FindProgramFolders(temp.Path(), false);
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
    EXPECT_EQ(folders.temporary, fs::path(tmpdir));
  } else {
    EXPECT_EQ(folders.temporary, temp / "tmp");
    EXPECT_EQ(fs::status(folders.temporary).permissions(), fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace configurator
