/*
 * Tests the lock-file helpers. LockFileOf names the lock beside a file. A second FileLock on the
 * same file in the same thread does not block, while another thread waits until the outer lock is
 * released. ProcessLock::Claim takes a pid file once and reports who holds it from the file's
 * text.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(FileLockTest, TheHolderMayTakeItAgainAndOthersWaitUntilItIsGiven) {
  testsupport::TempDir temp;
  const auto lockFile = LockFileOf(temp / "shared.ini");
  EXPECT_EQ(lockFile, temp / "shared.ini.lock");
  std::atomic<bool> otherHolds = false;
  std::thread other;
  {
    FileLock outer(lockFile);
    {
      FileLock inner(lockFile);  // an update's draft writes under the update's lock
    }
    other = std::thread([&] {
      FileLock lock(lockFile);
      otherHolds = true;
    });
    // The pause gives the other thread time to try; had the lock not excluded it, otherHolds would
    // already be true.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(otherHolds) << "the lock is still held by the outer holder";
  }
  other.join();
  EXPECT_TRUE(otherHolds);
}

TEST(FileLockTest, ALockFileThatCannotBeMadeIsAnError) {
  testsupport::TempDir temp;
  EXPECT_THROW(FileLock(temp / "no" / "folder.lock"), FileLockError);
}

TEST(FileLockTest, AProcessLockIsHeldOnceAndNamesItsHolder) {
  testsupport::TempDir temp;
  const auto lockFile = temp / "zevrasmd.pid";
  std::string holder;
  std::string error;
  // A successful claim writes a line ending in a newline, which the next checks read back.
  auto first = ProcessLock::Claim(lockFile, holder, error);
  ASSERT_TRUE(first) << error;
  const auto written = testsupport::ReadFileBytes(lockFile);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\n');

  EXPECT_FALSE(ProcessLock::Claim(lockFile, holder, error));
  // A refused claim reports the holder as "process " plus the file's text without its trailing
  // newline.
  EXPECT_EQ(holder, "process " + written.substr(0, written.size() - 1));
  first.reset();
  EXPECT_TRUE(ProcessLock::Claim(lockFile, holder, error));
  // A successful claim clears holder.
  EXPECT_TRUE(holder.empty());

  // A pid file whose folder does not exist fails with an error and leaves holder empty.
  EXPECT_FALSE(ProcessLock::Claim(temp / "no" / "zevrasmd.pid", holder, error));
  EXPECT_TRUE(holder.empty());
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
