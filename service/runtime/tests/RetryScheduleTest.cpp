/*
 * Tests RetrySchedule, which keeps per-file-name failure counts and rest times in a state file.
 * Failed records a failure under RetryRules and returns true when the last attempt is used.
 * Resting tells whether a file must still wait at a given moment. Forget and KeepOnly drop
 * entries, and Save writes what a new RetrySchedule on the same path reads back. All moments are
 * passed in, so the tests never wait on a real clock.
 */
#include "service/runtime/RetrySchedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

using namespace std::chrono_literals;
using Clock = RetrySchedule::Clock;

const Clock::time_point kStart = Clock::time_point(std::chrono::seconds(1'800'000'000));

// The seconds after the first failure at which a file that always fails is
// tried, polled every interval over span; the last is the attempt given up.
std::vector<int64_t> AttemptTimes(RetrySchedule& schedule, const RetryRules& rules,
                                  std::chrono::seconds interval, std::chrono::seconds span) {
  std::vector<int64_t> times;
  for (auto t = 0s; t <= span; t += interval) {
    // A poll that finds the file resting is skipped; any other poll is an attempt that fails, and
    // the loop ends when Failed reports it was the last.
    if (schedule.Resting("plu091.dat", kStart + t)) continue;
    times.push_back(t.count());
    if (schedule.Failed("plu091.dat", rules, kStart + t)) break;
  }
  return times;
}

TEST(RetryScheduleTest, AFailingFileRestsLongerEachTimeUntilItIsGivenUp) {
  struct Case {
    const char* name;
    RetryRules rules;
    std::chrono::seconds interval;
    std::vector<int64_t> times;
  };
  const Case cases[] = {
      // An hour at the default settings: nine attempts, the tenth after 72 minutes.
      {"defaults", {}, 10s, {0, 10, 30, 70, 150, 310, 630, 1270, 2550, 4350}},
      {"short longest pause",
       {.firstPause = 10s, .longestPause = 60s, .attempts = 6},
       10s,
       {0, 10, 30, 70, 130, 190}},
      {"one attempt", {.firstPause = 10s, .longestPause = 1800s, .attempts = 1}, 10s, {0}},
      // A longest pause below the first: every pause is the first.
      {"longest below first",
       {.firstPause = 60s, .longestPause = 10s, .attempts = 4},
       10s,
       {0, 60, 120, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir home;
    RetrySchedule schedule(home / "zevrasmd.retries");
    EXPECT_EQ(AttemptTimes(schedule, c.rules, c.interval, 3h), c.times);
    // Given up: a file of that name starts afresh.
    EXPECT_FALSE(schedule.Resting("plu091.dat", kStart + 1s));
  }
}

TEST(RetryScheduleTest, PausesAndCountsSurviveARestart) {
  testsupport::TempDir home;
  const RetryRules rules{.firstPause = 10s, .longestPause = 1800s, .attempts = 3};
  // A name with a newline, a backslash-n and a CR must be saved and read back intact, distinct
  // from its prefix {GUID}a.
  const std::string odd = "{GUID}a\nb\\n\rc.xml";
  {
    RetrySchedule schedule(home / "zevrasmd.retries");
    EXPECT_FALSE(schedule.Failed("plu091.dat", rules, kStart));
    // The second failure rests 20 s from kStart + 10s, which is why the file rests until kStart +
    // 30s below.
    EXPECT_FALSE(schedule.Failed("plu091.dat", rules, kStart + 10s));
    EXPECT_FALSE(schedule.Failed(odd, rules, kStart));
    EXPECT_FALSE(schedule.Failed("loaded.dat", rules, kStart));
    // A forgotten entry is not saved, so loaded.dat is free after the restart.
    schedule.Forget("loaded.dat");
    std::string error;
    ASSERT_TRUE(schedule.Save(error)) << error;
  }
  RetrySchedule again(home / "zevrasmd.retries");
  EXPECT_TRUE(again.Resting("plu091.dat", kStart + 29s));
  EXPECT_FALSE(again.Resting("plu091.dat", kStart + 30s));
  EXPECT_TRUE(again.Resting(odd, kStart + 9s));
  EXPECT_FALSE(again.Resting("{GUID}a", kStart + 9s));
  EXPECT_FALSE(again.Resting("loaded.dat", kStart + 1s));
  // Its third failure, counted across the restart, is its last.
  EXPECT_TRUE(again.Failed("plu091.dat", rules, kStart + 30s));
  // This name has failed only once before, so its second failure is not the last.
  EXPECT_FALSE(again.Failed(odd, rules, kStart + 10s));
}

TEST(RetryScheduleTest, AStateFileItCannotReadStartsEmptyAndIsReplaced) {
  testsupport::TempDir home;
  // Lines with a non-numeric field, a negative first field or no name are dropped; the well-formed
  // good.dat line still loads.
  testsupport::WriteFileBytes(home / "zevrasmd.retries",
                              "garbage\n2 x 10000 a.dat\n-1 1800000100000 10000 b.dat\n"
                              "1 1800000100000 10000\n2 1800000100000 100000 good.dat");
  RetrySchedule schedule(home / "zevrasmd.retries");
  for (const char* name : {"garbage", "a.dat", "b.dat", ""}) {
    EXPECT_FALSE(schedule.Resting(name, kStart)) << name;
  }
  EXPECT_TRUE(schedule.Resting("good.dat", kStart));
  // The predicate excludes good.dat, so nothing is left and Save writes an empty file.
  schedule.KeepOnly([](const std::string& name) { return name != "good.dat"; });
  std::string error;
  ASSERT_TRUE(schedule.Save(error)) << error;
  EXPECT_EQ(testsupport::ReadFileBytes(home / "zevrasmd.retries"), "");
}

TEST(RetryScheduleTest, AClockSetBackHoldsNoFileLongerThanItsPause) {
  testsupport::TempDir home;
  RetrySchedule schedule(home / "zevrasmd.retries");
  schedule.Failed("plu091.dat", {}, kStart);
  EXPECT_TRUE(schedule.Resting("plu091.dat", kStart));
  // Moments before the failure are not resting, so setting the clock back never lengthens a wait.
  EXPECT_FALSE(schedule.Resting("plu091.dat", kStart - 1s));
  EXPECT_FALSE(schedule.Resting("plu091.dat", kStart - 24h));
}

}  // namespace
}  // namespace runtime
