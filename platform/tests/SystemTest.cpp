#include "platform/System.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "platform/Process.h"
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

// $TMPDIR may be shared with other users: the service keeps a folder of its own there.
TEST_F(TemporaryDirectoryTest, UnderTmpdirItIsAPrivateFolderOfItsOwn) {
  const fs::path shared = temp_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  setenv("TMPDIR", shared.c_str(), 1);
  const fs::path own = shared / ("zevrasmd-" + std::to_string(CurrentUserId()));
  EXPECT_EQ(TemporaryDirectory(home_), own);
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

  // Opened up by someone: closed again.
  fs::permissions(own, fs::perms::all);
  EXPECT_EQ(TemporaryDirectory(home_), own);
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

  // Planted in its place, a link is never followed: the folder under home serves.
  fs::remove(own);
  fs::create_directories(temp_ / "elsewhere");
  fs::create_directory_symlink(temp_ / "elsewhere", own);
  EXPECT_EQ(TemporaryDirectory(home_), home_ / "tmp");
  EXPECT_EQ(fs::status(home_ / "tmp").permissions() & fs::perms::all, fs::perms::owner_all);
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

TEST(SystemTest, AFolderIsWritableAsTheSystemJudgesThisProcess) {
  testsupport::TempDir temp;
  fs::create_directory(temp / "open");
  fs::create_directory(temp / "closed");
  fs::permissions(temp / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(MayWriteInFolder(temp / "open"));
  EXPECT_FALSE(MayWriteInFolder(temp / "missing"));
  // The superuser may write anywhere.
  EXPECT_EQ(MayWriteInFolder(temp / "closed"), CurrentUserId() == 0);
  fs::permissions(temp / "closed", fs::perms::owner_all);
}

TEST(SystemTest, ProcessFactsAreKnown) {
  EXPECT_GT(ProcessResidentBytes(), 0u);
  EXPECT_TRUE(fs::exists(ExecutableDirectory() / "platform_tests"));
}

// A soft limit of 256 (as a shell may set) is lifted to the hard limit, up to
// the cap; the test leaves the process's limits as it found them.
TEST(SystemTest, TheDescriptorLimitIsLiftedToTheHardLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_GE(saved.rlim_max, 256u);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  RaiseDescriptorLimit();
  EXPECT_EQ(DescriptorLimit(), std::min<uint64_t>(saved.rlim_max, kRaisedDescriptorLimit));
  EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// What a benchmark reads of a program it ran: the time of a busy program, not
// of an idle one, and still once the program has ended.
TEST(ChildProcessTest, ProcessorTimeIsKnownAfterTheEnd) {
  using namespace std::chrono_literals;
  std::string error;
  auto shell = [&error](const std::string& script) {
    ChildProcess::Options options;
    options.argv = {"/bin/sh", "-c", script};
    return ChildProcess::Start(options, error);
  };
  auto busy = shell("i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done");
  auto idle = shell("sleep 0.3");
  ASSERT_TRUE(busy && idle) << error;
  ASSERT_EQ(busy->WaitForExit(60s), 0);
  ASSERT_EQ(idle->WaitForExit(60s), 0);
  EXPECT_GE(busy->CpuTime(), 100ms);
  EXPECT_LT(idle->CpuTime(), 50ms);
}

}  // namespace
}  // namespace platform
