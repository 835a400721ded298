/*
 * Tests LoadFigures, which counts loads per device and load durations and keeps them in a figures
 * file that a later start reads back. Each test builds a LoadFigures on a file in a temporary
 * directory and reports loads through LoadEnded with explicit moments. It then reads the state
 * through Copy(), a FeedFigures value that compares as a whole. Persistence is checked by ending a
 * batch and building a second LoadFigures on the same path. Old or unreadable files are checked by
 * writing the bytes first.
 */
#include "service/runtime/LoadFigures.h"

#include <gtest/gtest.h>

#include "service/runtime/ResultCode.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

using namespace std::chrono_literals;
using Clock = LoadFigures::Clock;

// The expected lastLoad, lastSuccess and lastBatchEnd are this count of seconds plus the offset
// passed; for example, kNight + 120s gives 1'800'000'120.
const Clock::time_point kNight = Clock::time_point(std::chrono::seconds(1'800'000'000));

TEST(LoadFiguresTest, FailuresCountUntilASuccessAndOnlySuccessesSendRecords) {
  testsupport::TempDir home;
  LoadFigures figures(home / "zevrasmd.figures");
  // The brace pair is records then bytes, as the totals below show: only the successful load adds
  // its 10 records, but bytes add up across all three loads, 600 + 0 + 250 = 850.
  figures.LoadEnded("127.0.0.91", kResultOk, {10, 600}, 1s, kNight);
  figures.LoadEnded("127.0.0.91", kResultConnectionError, {10, 0}, 2s, kNight + 60s);
  figures.LoadEnded("127.0.0.91", kResultScaleMemoryFull, {10, 250}, 2s, kNight + 120s);
  // Devices are keyed by the address string exactly as LoadEnded received it.
  auto device = figures.Copy().devices.at("127.0.0.91");
  EXPECT_EQ(device.lastCode, kResultScaleMemoryFull);
  EXPECT_EQ(device.lastLoad, 1'800'000'120);
  // lastSuccess stays at the one successful load, while lastLoad follows the latest load of any
  // outcome.
  EXPECT_EQ(device.lastSuccess, 1'800'000'000);
  EXPECT_EQ(device.consecutiveFailures, 2);
  // A failed last load counts no records, even though the refused load carried 10.
  EXPECT_EQ(device.recordsLastLoad, 0u);
  EXPECT_EQ(device.recordsSent, 10u);
  // The bytes of a load the scale refused halfway went out all the same.
  EXPECT_EQ(device.bytesSent, 850u);
  // Each load adds one to the count of its own code; success is keyed as 0.
  EXPECT_EQ(device.loadsByCode,
            (std::map<int32_t, uint64_t>{
                {0, 1}, {kResultConnectionError, 1}, {kResultScaleMemoryFull, 1}}));

  // One success clears the failure run and adds to the totals: records 10 + 4 = 14 and bytes 850 +
  // 100 = 950.
  figures.LoadEnded("127.0.0.91", kResultOk, {4, 100}, 1s, kNight + 180s);
  device = figures.Copy().devices.at("127.0.0.91");
  EXPECT_EQ(device.consecutiveFailures, 0);
  EXPECT_EQ(device.recordsLastLoad, 4u);
  EXPECT_EQ(device.recordsSent, 14u);
  EXPECT_EQ(device.bytesSent, 950u);
}

// A page opened in the morning shows the night's loads: everything counted is
// written at the batch's end and read back by the next start.
TEST(LoadFiguresTest, TheFiguresOutliveARestart) {
  testsupport::TempDir home;
  FeedFigures before;
  {
    // The writer lives only inside this block, so the reread below starts from the file alone.
    LoadFigures figures(home / "zevrasmd.figures");
    figures.LoadEnded("127.0.0.91", kResultOk, {7, 420}, 1500ms, kNight);
    figures.LoadEnded("127.0.0.92", kResultConnectionError, {7, 0}, 40s, kNight);
    // The file counters go into the compared copy too, so they must also survive the round trip.
    figures.FilesTaken(3);
    figures.FileMovedAside(true);
    figures.FileMovedAside(false);
    std::string error;
    // BatchEnded saves the figures and stamps the batch end; on failure it returns false and fills
    // error.
    ASSERT_TRUE(figures.BatchEnded(kNight + 41s, error)) << error;
    before = figures.Copy();
  }
  EXPECT_EQ(before.lastBatchEnd, 1'800'000'041);
  // Each load, failed or not, adds one duration.
  EXPECT_EQ(before.durations.Count(), 2u);
  LoadFigures restarted(home / "zevrasmd.figures");
  // Whole-value equality: any field that is not written and read back fails this.
  EXPECT_EQ(restarted.Copy(), before);
}

// The feed's first files counted no bytes; they are read with none sent.
TEST(LoadFiguresTest, AFileWithoutBytesIsReadWithNone) {
  testsupport::TempDir home;
  // The stored JSON has no bytesSent key; a missing count is read as zero instead of making the
  // file unreadable.
  testsupport::WriteFileBytes(
      home / "zevrasmd.figures",
      R"({"devices":{"127.0.0.91":{"consecutiveFailures":0,"recordsLastLoad":3,)"
      R"("recordsSent":3,"loadsByCode":{"0":1},"lastCode":0}},)"
      R"("durationBuckets":[1,0,0,0,0,0,0,0,0],"durationSum":0.2,"filesTaken":1,)"
      R"("filesToBadfiles":0,"filesToUnsent":0})");
  const auto device = LoadFigures(home / "zevrasmd.figures").Copy().devices.at("127.0.0.91");
  EXPECT_EQ(device.recordsSent, 3u);
  EXPECT_EQ(device.bytesSent, 0u);
}

TEST(LoadFiguresTest, AnUnreadableFileStartsAfresh) {
  testsupport::TempDir home;
  // The cases are empty content, broken JSON, a devices value of the wrong type and a top-level
  // array; each one gives default figures instead of an error.
  for (const char* content : {"", "{not json", "{\"devices\": 5}", "[]"}) {
    testsupport::WriteFileBytes(home / "zevrasmd.figures", content);
    LoadFigures figures(home / "zevrasmd.figures");
    EXPECT_EQ(figures.Copy(), FeedFigures{}) << content;
  }
}

TEST(LoadFiguresTest, DurationsFallIntoTheFirstBucketThatHoldsThem) {
  LoadDurations durations;
  // Bucket bounds are inclusive upper limits: 0.0 and 0.5 land in bucket 0, 0.51 in bucket 1, 300
  // in the last bounded bucket, and 301 in the extra bucket at index kBounds.size(); the sum is 0
  // + 0.5 + 0.51 + 300 + 301 = 602.01.
  for (double seconds : {0.0, 0.5, 0.51, 300.0, 301.0}) durations.Add(seconds);
  EXPECT_EQ(durations.buckets[0], 2u);                                  // up to 0.5
  EXPECT_EQ(durations.buckets[1], 1u);                                  // up to 1
  EXPECT_EQ(durations.buckets[LoadDurations::kBounds.size() - 1], 1u);  // up to 300
  EXPECT_EQ(durations.buckets[LoadDurations::kBounds.size()], 1u);      // above
  EXPECT_DOUBLE_EQ(durations.sumSeconds, 602.01);
}

}  // namespace
}  // namespace runtime
