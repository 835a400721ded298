// What the real ZevraSMD tells systemd: notifications on a socket the test binds
// and names in NOTIFY_SOCKET, and log lines on a stdout that JOURNAL_STREAM names.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/Version.h"
#include "platform/ServiceManager.h"
#include "platform/tests/support/NotifyListener.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using service::testing::FreeTcpPort;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The position of the first line that starts with prefix; lines.size() when none.
size_t First(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with start position 0 can only match at the very start of the line, so it tests for a
  // prefix. Subtracting begin() turns the iterator into an index, and a miss gives end() minus
  // begin(), which is lines.size().
  return std::find_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
         lines.begin();
}

// lines_ grows across every ReceiveUntil call, in the order the lines arrived, so the test can
// compare positions of lines received before and after the stop request.
class ServiceManagerTest : public ::testing::Test {
 protected:
  // Receives messages, one "KEY=value" line each, until one line is `last` or 30 s passed.
  void ReceiveUntil(platform::testing::NotifyListener& listener, const std::string& last) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      // An empty result means nothing came within 500 ms, and the loop then only rechecks the
      // deadline.
      auto message = listener.Receive(500ms);
      if (!message) continue;
      size_t start = 0;
      // The <= keeps the text after the last newline as a line of its own. For "A\nB" (size 3),
      // start 0 gives "A"; at start 2, find returns npos and min clamps end to 3, giving "B";
      // start becomes 4 and the loop ends. A trailing newline yields an empty last line.
      while (start <= message->size()) {
        size_t end = std::min(message->find('\n', start), message->size());
        lines_.push_back(message->substr(start, end - start));
        start = end + 1;
      }
      // The whole of lines_ is searched, so a `last` received in an earlier call also ends this
      // one at once. Reaching the deadline returns without failing and leaves the checks below to
      // report it.
      if (std::find(lines_.begin(), lines_.end(), last) != lines_.end()) return;
    }
  }
  std::string Lines() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\n";
    return text;
  }

  testsupport::TempDir temp_;
  fs::path home_ = temp_ / "home";
  std::vector<std::string> lines_;
};

TEST_F(ServiceManagerTest, ReadyStatusAndWatchdogInOrderThenABatchItsOutcomeAndTheStop) {
  scalesim::SimulatorOptions options;
  // The port is read back through Port() below instead of being fixed here.
  options.port = 0;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  auto listener = platform::testing::NotifyListener::Bind(temp_ / "notify", error);
  ASSERT_TRUE(listener) << error;
  fs::create_directories(home_);
  fs::create_directories(temp_ / "export");
  WriteFileBytes(home_ / "ZEVRASMD.ini",
                 "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\nExportDir=" +
                     (temp_ / "export").string() +
                     "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(scale.Port() - 91) +
                     "\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
                     "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n");
  // all.txt is the batch whose run and outcome the status lines below must report.
  WriteFileBytes(temp_ / "export" / "all.txt",
                 "A;123;2012345;12.50;0;0;3;Bread\r\nT;2024;01;15;10;30\r\n");

  // A watchdog of 0.4 s: the engine says it is alive every 0.2 s.
  auto service = service::testing::LaunchService(
      {"run", "--home", home_.string()}, temp_.Path(),
      {{"NOTIFY_SOCKET", (temp_ / "notify").string()}, {"WATCHDOG_USEC", "400000"}});
  ASSERT_TRUE(service);
  ReceiveUntil(*listener, "STATUS=Idle; last batch: 1 scale loaded, 0 failed");
  // The stop is requested only after the outcome line, so the batch has finished before STOPPING=1
  // can arrive.
  service->RequestStop();
  ReceiveUntil(*listener, "STOPPING=1");
  EXPECT_EQ(service->WaitForExit(20s), 0);

  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_[0], "READY=1") << Lines();
  size_t status = First(lines_, "STATUS=");
  size_t watchdog = First(lines_, "WATCHDOG=1");
  // at() instead of [] makes a missing STATUS line, whose index equals size(), throw rather than
  // read past the end.
  EXPECT_EQ(lines_.at(status), "STATUS=Idle") << Lines();
  EXPECT_LT(status, watchdog) << Lines();
  // First gives size() for a line never seen, so this proves that a WATCHDOG=1 line arrived.
  ASSERT_LT(watchdog, lines_.size()) << Lines();

  size_t running = First(lines_, "STATUS=Batch running: all.txt to 127.0.0.91");
  size_t outcome = First(lines_, "STATUS=Idle; last batch: 1 scale loaded, 0 failed");
  size_t stopping = First(lines_, "STOPPING=1");
  EXPECT_LT(watchdog, running) << Lines();
  EXPECT_LT(running, outcome) << Lines();
  EXPECT_LT(outcome, stopping) << Lines();
  // Because the index chain is strict, this last check together with the ones above shows that
  // each of the four lines was found.
  EXPECT_LT(stopping, lines_.size()) << Lines();
  // The engine's cycle kept saying it was alive while the service ran.
  EXPECT_GE(std::count(lines_.begin(), lines_.end(), "WATCHDOG=1"), 2) << Lines();
}

// Lines of levels 0 and 1 reach the journal with their priority; the log keeps its own form.
TEST_F(ServiceManagerTest, LogLinesGoToTheJournalOnlyWhenStdoutIsIt) {
  struct Case {
    const char* name;
    bool journal;
  };
  for (const Case& c : {Case{"stdout is the journal", true}, Case{"another stream", false}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty home so the log checks cannot pass on lines the previous case
    // wrote.
    fs::remove_all(home_);
    fs::create_directories(home_);
    // Settings the service cannot use: its start ends with an error line.
    WriteFileBytes(home_ / "file", "x");
    WriteFileBytes(home_ / "ZEVRASMD.ini",
                   "[COMMON]\r\nExportDir=" + (home_ / "file" / "in").string() + "\r\n");
    // Both files are emptied each round, so text from the previous case cannot satisfy the checks.
    WriteFileBytes(temp_ / "output.txt", "");
    WriteFileBytes(temp_ / "other.txt", "");
    // JOURNAL_STREAM names output.txt, the file read as output below, in the first case, and the
    // unrelated other.txt in the second.
    auto stream = platform::StreamIdentity(temp_ / (c.journal ? "output.txt" : "other.txt"));
    ASSERT_FALSE(stream.empty());
    auto service = service::testing::LaunchService({"run", "--home", home_.string()}, temp_.Path(),
                                                   {{"JOURNAL_STREAM", stream}});
    ASSERT_TRUE(service);
    EXPECT_EQ(service->WaitForExit(20s), 1);

    auto output = ReadFileBytes(temp_ / "output.txt");
    // <6> and <3> are the syslog priority prefixes for informational and error. Level 00 maps to
    // the first and 01 to the second, while the log keeps its "| 00 |" form.
    const std::string started =
        std::string("<6>Server started. ver ") + common::kVersionText + "\n";
    const std::string failed = "<3>Сервис не запущен: cannot create the folder";
    EXPECT_EQ(output.find(started) != std::string::npos, c.journal) << output;
    EXPECT_EQ(output.find(failed) != std::string::npos, c.journal) << output;
    auto log = ReadFileBytes(home_ / "zevrasmd.log");
    EXPECT_NE(log.find("| 00 |Server started. ver "), std::string::npos) << log;
    EXPECT_NE(log.find("| 01 |Сервис не запущен: cannot create the folder"), std::string::npos);
  }
}

}  // namespace
