/*
 * Tests LogWriter, the process-wide log, and LogBurst, which folds repeated messages into a count.
 * LogWriter is covered for its level filter, its line format, the banner and end lines, archiving
 * by size at open and by age on request, and writes from several threads. Every LogTest shares
 * LogWriter::Instance(), so SetUp and TearDown reset the debug mode to 3 and close the file before
 * the next test. MessagesOf reads a log back, requires CRLF line ends and keeps the text after the
 * level field.
 */
#include "service/runtime/Log.h"
#include "service/runtime/LogBurst.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/System.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

std::vector<std::string> MessagesOf(const fs::path& path) {
  std::vector<std::string> messages;
  std::istringstream lines(testsupport::ReadFileBytes(path));
  std::string line;
  while (std::getline(lines, line)) {
    // getline drops the LF, so each line must still end in CR: lines are written CRLF.
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    auto bar = line.find(" |");
    // In date| 00 |text, the first " |" is the one after the level, because the milliseconds touch
    // their bar with no space.
    messages.push_back(line.substr(bar + 2));
  }
  return messages;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { log_.SetDebugMode(3); }
  // Closing with true writes no line, as the size check in the archive test shows, so teardown
  // leaves the file as the test made it.
  void TearDown() override {
    log_.Close(true);
    log_.SetDebugMode(3);
  }
  LogWriter& log_ = LogWriter::Instance();
  testsupport::TempDir temp_;
  const fs::path& dir_ = temp_.Path();
  fs::path path_ = dir_ / "zevrasmd.log";
};

TEST(LogFilterTest, LevelPassesTheDebugModeFilter) {
  struct Case {
    int level, debugMode;
    bool written;
  };
  // For debug modes 0 to 4, a level passes when it is at most the mode. Mode 1002 passes level
  // 1002 and levels up to 4, but not 5 or 1001. Level 1002 does not pass at mode 4.
  const Case cases[] = {
      {1002, 4, false}, {1002, 1002, true}, {4, 1002, true},     {0, 1002, true},
      {3, 2, false},    {2, 2, true},       {4, 3, false},       {4, 4, true},
      {0, 0, true},     {1, 0, false},      {1001, 1002, false}, {5, 1002, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogWriter::Passes(c.level, c.debugMode), c.written)
        << "level " << c.level << " DebugMode " << c.debugMode;
  }
}

TEST(LogFormatTest, LineHasDateTimeMillisecondsAndTwoDigitLevel) {
  // 1'700'000'000'007 ms gives .007 for the milliseconds. The rest is local time, so the expected
  // date is built with the same conversion.
  auto moment = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000007));
  auto t = platform::ToLocal(moment);
  char date[32];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d %02d:%02d:%02d.007", t.day, t.month, t.year,
                t.hour, t.minute, t.second);
  EXPECT_EQ(LogWriter::FormatLine(moment, 0, "Server finished."),
            std::string(date) + "| 00 |Server finished.");
  // Levels are padded to two digits, but 1002 is printed whole.
  EXPECT_EQ(LogWriter::FormatLine(moment, 4, ""), std::string(date) + "| 04 |");
  EXPECT_EQ(LogWriter::FormatLine(moment, 1002, "x"), std::string(date) + "| 1002 |x");
  // A file name cannot forge a line of its own.
  EXPECT_EQ(LogWriter::FormatLine(moment, 1, "x.dat\r\n01.01.2026 00:00:00.000| 00 |y\tz"),
            std::string(date) + "| 01 |x.dat??01.01.2026 00:00:00.000| 00 |y?z");
}

TEST_F(LogTest, OpenWritesTheBannerAndCloseTheEndLine) {
  // Only the open with false writes the banner; the later open with true adds nothing, and level 4
  // is filtered at debug mode 3.
  log_.Open(path_, false);
  log_.Write("visible", 3);
  log_.Write("trace", 4);
  log_.Close(false);
  log_.Write("after close", 0);
  log_.Open(path_, true);
  log_.Close(true);
  EXPECT_EQ(MessagesOf(path_), (std::vector<std::string>{std::string(165, '-'), "ZEVRASMD started",
                                                         "visible", "End Of Log"}));
  // The banner line starts with the date, time with milliseconds and level 00, followed by the
  // dashes.
  EXPECT_TRUE(
      std::regex_search(testsupport::ReadFileBytes(path_),
                        std::regex(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\| 00 \|-)")));
}

TEST_F(LogTest, ArchivesAtOpenOnlyWhenLargerThan100MiB) {
  // A file of exactly kArchiveSize stays in place, while one byte more moves it to LogArchive. The
  // fresh file stays empty because Open and Close with true write no lines.
  for (uintmax_t size : {LogWriter::kArchiveSize, LogWriter::kArchiveSize + 1}) {
    fs::remove_all(dir_ / "LogArchive");
    fs::remove(path_);
    std::ofstream(path_).close();
    fs::resize_file(path_, size);
    log_.Open(path_, true);
    log_.Close(true);
    bool archived = size > LogWriter::kArchiveSize;
    EXPECT_EQ(fs::exists(dir_ / "LogArchive" / "zevrasmd.log"), archived) << size;
    EXPECT_EQ(fs::file_size(path_), archived ? 0 : size) << size;
  }
}

TEST_F(LogTest, ArchivesByAgeInWholeDaysAndStartsANewLogWithTheBanner) {
  log_.Open(path_, true);
  log_.Write("old line", 0);
  auto created = *platform::FileCreationTime(path_);

  // Age counts whole days: 5 days and 1 hour is age 5, not above DaysForLog 5, so the log is kept.
  log_.ArchiveIfOld(5, created + hours(5 * 24 + 1));  // age 5: kept
  EXPECT_FALSE(fs::exists(dir_ / "LogArchive"));
  log_.Write("still here", 0);
  EXPECT_EQ(MessagesOf(path_), (std::vector<std::string>{"old line", "still here"}));

  fs::create_directories(dir_ / "LogArchive");
  // An archive already present is replaced; its old content must not survive.
  std::ofstream(dir_ / "LogArchive" / "zevrasmd.log") << "an older archive";
  log_.ArchiveIfOld(5, created + hours(6 * 24));  // age 6: archived
  auto archived = dir_ / "LogArchive" / "zevrasmd.log";
  EXPECT_EQ(MessagesOf(archived), (std::vector<std::string>{"old line", "still here"}));
  // The new log starts with the banner and a note that the log older than DaysForLog=5 was
  // archived to the named path.
  EXPECT_EQ(MessagesOf(path_),
            (std::vector<std::string>{
                std::string(165, '-'), "ZEVRASMD started",
                "АРХИВАЦИЯ ЛОГА (старше DaysForLog=5) ПРОИЗВЕДЕНА в " + archived.string()}));
}

TEST_F(LogTest, LinesFromManyThreadsStayWholeWhileTheLogIsArchived) {
  log_.Open(path_, true);
  auto created = *platform::FileCreationTime(path_);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 200; ++i)
        log_.Write("writer " + std::to_string(w) + " line " + std::to_string(i), 0);
    });
  }
  // With a one-day limit, the ages alternate between 0 and 72 hours, so every other call archives
  // while the writers run.
  for (int i = 0; i < 20; ++i) log_.ArchiveIfOld(1, created + hours(i % 2 ? 72 : 0));
  for (auto& writer : writers) writer.join();
  log_.Close(true);
  size_t lines = 0;
  for (const auto& file : {path_, dir_ / "LogArchive" / "zevrasmd.log"}) {
    for (const auto& message : MessagesOf(file)) {
      // A torn or interleaved line matches none of these forms. Earlier archives are overwritten,
      // so only a count above zero is checked.
      EXPECT_TRUE(std::regex_match(
          message, std::regex("writer \\d line \\d+|-+|ZEVRASMD started|АРХИВАЦИЯ.*")))
          << message;
      ++lines;
    }
  }
  EXPECT_GT(lines, 0u);
}

TEST_F(LogTest, AFailingDiskNeverFailsTheCaller) {
  // The folder does not exist, so opening fails and leaves the writer closed.
  log_.Open(dir_ / "missing-folder" / "zevrasmd.log", false);
  EXPECT_FALSE(log_.IsOpen());
  EXPECT_NO_THROW(log_.Write("dropped", 0));
  EXPECT_NO_THROW(log_.ArchiveIfOld(1));
}

// A burst costs its first line and a count, however long it is; a new burst
// after the period is written again, and a burst cut short by the end still
// gets its count.
TEST(LogBurstTest, WritesTheFirstLineAndThenTheCountOfABurst) {
  using namespace std::chrono_literals;
  scalelink::testing::ServiceLogCapture log;
  auto now = std::chrono::steady_clock::time_point{};
  {
    // Period 10 s, with the clock taken from now so the test moves time by hand; 3000 messages 1
    // ms apart span about 3 s.
    LogBurst burst("Refused", kLogError, 10s, [&now] { return now; });
    for (int i = 0; i < 3000; ++i) {
      burst.Occurred("Refused peer " + std::to_string(i));
      now += 1ms;
    }
    // The period since the first message is not over, so Tick writes nothing more.
    burst.Tick();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"01 |Refused peer 0"})) << "period not over";
    now += 7s;
    // Ten seconds after the burst began, Tick writes the count of the 2999 suppressed messages and
    // closes the burst.
    burst.Tick();
    burst.Occurred("Refused peer A");  // alone in its burst: no count
    now += 11s;
    // Eleven seconds later, B starts a new burst. C is folded into it, and the end of the block
    // writes its count.
    burst.Occurred("Refused peer B");
    burst.Occurred("Refused peer C");
  }
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "01 |Refused peer 0",
                             "01 |Refused: ещё 2999 за 3 с",
                             "01 |Refused peer A",
                             "01 |Refused peer B",
                             "01 |Refused: ещё 1 за 1 с",
                         }));
}

}  // namespace
}  // namespace runtime
