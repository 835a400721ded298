/*
 * Checks the log writer's line format and its use of a file lock. Each Write appends one stamped
 * line that ends in CR LF. A writer waits while another holder has the lock, and a writer that
 * times out drops its line and reports the count in the next line it keeps. The last test starts
 * this same test program as a second process, so that two processes write into one file at once.
 */
#include "configurator/data/ConfiguratorLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/FileLock.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;
using testsupport::ReadFileBytes;

// This environment variable carries the log path to the child process, and its presence is what
// makes the child test run.
constexpr const char* kChildLog = "ZEVRA_CONFIGURATOR_LOG_CHILD";

// Splits on LF only, so each line keeps its trailing CR; that is why the expected strings below
// end in "\r".
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileBytes(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Takes the same lock the log waits for, and fails the test if the lock is not had within a
// second; the caller releases it by resetting the pointer.
std::unique_ptr<platform::FileLock> Hold(const std::filesystem::path& path) {
  std::string error;
  auto lock = platform::FileLock::Acquire(path, 1s, error);
  EXPECT_TRUE(lock) << error;
  return lock;
}

class ConfiguratorLogTest : public ::testing::Test {
 protected:
  testsupport::TempDir temp_;
  std::filesystem::path path_ = temp_ / kLogFileName;
};

TEST_F(ConfiguratorLogTest, ALineIsTheMomentTheTextAndCrLf) {
  ConfiguratorLog log(path_);
  log.Write("CZevraSimple 1.0.0 started");
  log.Write("a\r\nforged line");
  auto lines = Lines(path_);
  ASSERT_EQ(lines.size(), 2u);
  // The stamp is day.month.year, then hours:minutes:seconds.milliseconds, then "| ": 10 + 1 + 12 +
  // 2 = 25 characters, hence substr(25) below.
  const std::regex stamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\| )");
  EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
  EXPECT_EQ(lines[0].substr(25), "CZevraSimple 1.0.0 started\r");
  // The CR and the LF in the text each became "?", so the text cannot start a line of its own.
  EXPECT_EQ(lines[1].substr(25), "a??forged line\r");
}

TEST_F(ConfiguratorLogTest, AWriterWaitsWhileAnotherHoldsTheFile) {
  ConfiguratorLog log(path_);
  auto held = Hold(path_);
  std::thread writer([&] { log.Write("after the holder"); });
  // This is long enough for an unblocked writer to have written, so the empty file shows the write
  // is still waiting on the lock.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ReadFileBytes(path_), "");
  held.reset();
  writer.join();
  EXPECT_EQ(Lines(path_).size(), 1u);
}

TEST_F(ConfiguratorLogTest, ALineThatCannotGetTheFileIsDroppedAndCountedInTheNext) {
  // With a 100 ms wait for the lock, the two writes below give up quickly while the lock is held.
  ConfiguratorLog log(path_, 100ms);
  auto held = Hold(path_);
  // Another thread: the holder's own thread may take the lock again.
  std::thread writer([&] {
    log.Write("lost one");
    log.Write("lost two");
  });
  writer.join();
  held.reset();
  // The first write after the lock is free carries the count of the two dropped lines as a prefix;
  // the count is then reset, so the next line is plain.
  log.Write("kept");
  log.Write("plain");
  auto lines = Lines(path_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(25), "(2 earlier lines dropped: the log stayed locked) kept\r");
  EXPECT_EQ(lines[1].substr(25), "plain\r");
}

// Run as a child by the test below: writes numbered lines into the log it is given.
TEST(ConfiguratorLogChild, WritesItsLines) {
  const char* path = std::getenv(kChildLog);
  // Run on its own, with no path given, the test has nothing to write to and skips.
  if (!path) GTEST_SKIP() << "only run as another process by the test of two processes";
  ConfiguratorLog log(path);
  for (int i = 0; i < 200; ++i) log.Write("child " + std::to_string(i));
}

TEST_F(ConfiguratorLogTest, TwoProcessesWritingAtOnceLeaveEveryLineWhole) {
  platform::ChildProcess::Options options;
  // Starts this same test binary, filtered to the child test, with the log path in its environment
  // and its output kept for the failure message.
  options.argv = {(platform::ExecutableDirectory() / "configurator_data_tests").string(),
                  "--gtest_filter=ConfiguratorLogChild.*"};
  options.environment = {{kChildLog, path_.string()}};
  options.output = temp_ / "child.txt";
  std::string error;
  auto child = platform::ChildProcess::Start(options, error);
  ASSERT_TRUE(child) << error;
  ConfiguratorLog log(path_);
  // These lines are written while the child writes its 200 lines, so the two processes contend for
  // the lock.
  for (int i = 0; i < 200; ++i) log.Write("parent " + std::to_string(i));
  ASSERT_EQ(child->WaitForExit(60s), 0) << ReadFileBytes(temp_ / "child.txt");

  // Each line must be one whole entry; a line mixed from both writers or cut in the middle fails
  // the full match.
  const std::regex whole(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\| (parent|child) \d+\r)");
  auto lines = Lines(path_);
  EXPECT_EQ(lines.size(), 400u);
  int children = 0;
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
    children += line.find("| child ") != std::string::npos;
  }
  EXPECT_EQ(children, 200);
}

}  // namespace
}  // namespace configurator
