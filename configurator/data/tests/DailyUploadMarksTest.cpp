/*
 * Checks the daily upload mark kept in the settings file. ClearWhenPassed resets TodayUploading to
 * "0" once the day in UploadDate has passed, and Mark stamps today's date and sets the mark to
 * "1". The link engine runs the clearing at once and then at a set interval. The clock is passed
 * in as a function, so each case fixes the day the code sees.
 */
#include "configurator/data/DailyUploadMarks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>

#include "configurator/data/LinkEngine.h"
#include "platform/IniFile.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;

// Every day is taken at 23:59, its last minute, so a mark dated that same day must still hold.
platform::LocalDateTime Day(int year, int month, int day) {
  return {year, month, day, 23, 59, 0, 0};
}

class DailyUploadMarksTest : public ::testing::Test {
 protected:
  // Each test starts from a file holding one unrelated key, and that key is checked to survive
  // every rewrite.
  DailyUploadMarksTest() { testsupport::WriteFileBytes(file_, "[Main]\r\nServerIP=127.0.0.1\r\n"); }

  // In one step, as the engine may be reading the file meanwhile.
  void WriteMarks(const std::string& date, const std::string& today) {
    platform::IniFile(file_).Update([&](platform::IniFile& draft) {
      draft.WriteString("Main", "UploadDate", date);
      draft.WriteString("Main", "TodayUploading", today);
    });
  }
  std::string TodayUploading() const {
    return platform::IniFile(file_).ReadString("Main", "TodayUploading", "absent");
  }

  testsupport::TempDir temp_;
  std::filesystem::path file_ = temp_ / "CZevraSimple.ini";
};

TEST_F(DailyUploadMarksTest, TheMarkIsClearedOnlyOnceItsDayHasPassed) {
  struct Case {
    const char* date;
    platform::LocalDateTime today;
    const char* after;
  };
  // A date that cannot be read, is empty or names month 13 clears the mark just like a passed day;
  // only today or a later date keeps it.
  const Case cases[] = {
      {"14.12.2026", Day(2026, 12, 14), "1"},  // the same day, to its last minute
      {"14.12.2026", Day(2026, 12, 15), "0"}, {"31.12.2026", Day(2027, 1, 1), "0"},
      {"01.02.2026", Day(2026, 1, 31), "1"},  // a day to come: the clock was set back
      {"13.12.2026", Day(2026, 12, 14), "0"}, {"garbage", Day(2026, 12, 14), "0"},
      {"", Day(2026, 12, 14), "0"},           {"14.13.2026", Day(2026, 12, 14), "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    WriteMarks(c.date, "1");
    std::string error;
    EXPECT_TRUE(DailyUploadMarks(file_, [&] { return c.today; }).ClearWhenPassed(error)) << error;
    EXPECT_EQ(TodayUploading(), c.after);
    EXPECT_EQ(platform::IniFile(file_).ReadString("Main", "ServerIP", ""), "127.0.0.1");
  }
  // A file without the mark is left as it was.
  WriteMarks("01.01.2000", "0");
  const std::string before = testsupport::ReadFileBytes(file_);
  std::string error;
  EXPECT_TRUE(DailyUploadMarks(file_, [] { return Day(2026, 12, 14); }).ClearWhenPassed(error));
  // The bytes must match exactly: with TodayUploading already "0", no key is reordered, added or
  // reformatted.
  EXPECT_EQ(testsupport::ReadFileBytes(file_), before);
}

TEST_F(DailyUploadMarksTest, MarkWritesTodayAndTheMark) {
  WriteMarks("01.01.2000", "0");
  std::string error;
  ASSERT_TRUE(DailyUploadMarks(file_, [] { return Day(2026, 3, 5); }).Mark(error)) << error;
  platform::IniFile ini(file_);
  // Today's date is written as day.month.year with a two-digit day and month, so 5 March 2026
  // gives "05.03.2026".
  EXPECT_EQ(ini.ReadString("Main", "UploadDate", ""), "05.03.2026");
  EXPECT_EQ(ini.ReadString("Main", "TodayUploading", ""), "1");
}

TEST_F(DailyUploadMarksTest, TheLinkEngineClearsTheMarkAtOnceAndThenAtItsInterval) {
  int argc = 1;
  char name[] = "tests";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  ConfiguratorLog log(temp_ / kLogFileName);
  // The day is atomic because the engine may call the clock function while the test changes the
  // day.
  std::atomic<int> day{14};
  // Polls every 10 ms for up to 500 tries, about five seconds, and then returns what the file
  // holds.
  auto waitFor = [&](const std::string& value) {
    for (int i = 0; i < 500 && TodayUploading() != value; ++i) std::this_thread::sleep_for(10ms);
    return TodayUploading();
  };

  WriteMarks("13.12.2026", "1");
  LinkEngine engine(log, 2s);
  engine.WatchDailyMarks(DailyUploadMarks(file_, [&] { return Day(2026, 12, day); }), 20ms);
  // The first clear comes without waiting for an interval, since the 13th has passed on the 14th.
  EXPECT_EQ(waitFor("0"), "0");

  WriteMarks("14.12.2026", "1");
  // About five 20 ms intervals pass while the mark is dated today, and none of them may clear it.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(TodayUploading(), "1");
  // Moving the clock to the 15th lets the next periodic check clear the mark.
  day = 15;
  EXPECT_EQ(waitFor("0"), "0");
}

}  // namespace
}  // namespace configurator
