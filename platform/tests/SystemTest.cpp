#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TemporaryDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("TMPDIR")) saved_ = value;
  }
  void TearDown() override {
    if (saved_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_.c_str(), 1);
    }
  }
  std::string saved_;
  testsupport::TempDir temp_;
  fs::path home_ = temp_.Path();
};

TEST_F(TemporaryDirectoryTest, WithoutTmpdirItIsAPrivateFolderUnderHome) {
  unsetenv("TMPDIR");
  auto folder = TemporaryDirectory(home_);
  EXPECT_EQ(folder, home_ / "tmp");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(TemporaryDirectoryTest, TmpdirWins) {
  setenv("TMPDIR", "/var/tmp/zevra-test", 1);
  EXPECT_EQ(TemporaryDirectory(home_), fs::path("/var/tmp/zevra-test"));
}

TEST(SystemTest, ANewFileWasCreatedJustNow) {
  auto path = fs::temp_directory_path() / "creation-time-test";
  fs::remove(path);
  auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
  std::ofstream(path) << "x";
  auto created = FileCreationTime(path);
  ASSERT_TRUE(created.has_value());
  EXPECT_GE(*created, before);
  EXPECT_LE(*created, std::chrono::system_clock::now() + std::chrono::seconds(2));
  fs::remove(path);
  EXPECT_FALSE(FileCreationTime(path).has_value());
}

TEST(SystemTest, ProcessFactsAreKnown) {
  EXPECT_GT(ProcessResidentBytes(), 0u);
  EXPECT_TRUE(fs::exists(ExecutableDirectory() / "platform_tests"));
}

}  // namespace
}  // namespace platform
