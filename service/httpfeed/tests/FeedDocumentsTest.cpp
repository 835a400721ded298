/*
 * Checks that StatusJson, MetricsText and StatusPage render a shop snapshot as expected. The JSON
 * is parsed with nlohmann::json, and the metrics text is searched for whole lines. ShopSnapshot
 * builds the shared input: figures for three addresses, four load durations, file counters, and
 * three listed devices. A listed device copies figures only when its address has some. Tests
 * change only the activity where the state is under test.
 */
#include "service/httpfeed/FeedDocuments.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "service/runtime/ResultCode.h"

namespace httpfeed {
namespace {

using nlohmann::json;

// Three scales: one loaded, one that refused its data, one never loaded; and
// one address loaded once that the settings no longer list.
FeedSnapshot ShopSnapshot() {
  FeedSnapshot snapshot;
  snapshot.version = "1.0.0";
  // These counts come back as the files object with keys export, badfiles and unsent. exportDir
  // also appears as the ExportDir files_waiting gauge.
  snapshot.waiting = {.exportDir = 2, .badfiles = 1, .unsent = 0};
  runtime::FeedFigures& figures = snapshot.figures;
  // Three loads with code 0 and one with code 2 give two loads_total series for this address, each
  // labelled with its code and result name.
  figures.devices["127.0.0.91"] = {.lastCode = 0,
                                   .lastLoad = 1'800'000'000,
                                   .lastSuccess = 1'800'000'000,
                                   .recordsLastLoad = 12,
                                   .recordsSent = 30,
                                   .bytesSent = 4242,
                                   .loadsByCode = {{0, 3}, {2, 1}}};
  // No lastSuccess is set, so the status shows null for it. The failures make this the one listed
  // scale counted as unreachable.
  figures.devices["127.0.0.92"] = {.lastCode = runtime::kResultConnectionError,
                                   .lastLoad = 1'800'000'060,
                                   .consecutiveFailures = 2,
                                   .loadsByCode = {{2, 2}}};
  // An address no device lists, holding a quote and a backslash, which the metrics label must
  // escape with backslashes.
  figures.devices["we\"ird\\"] = {.lastCode = 0, .loadsByCode = {{0, 1}}};
  // Worked histogram: 0.2 and 0.5 fall under 0.5, 3 under 5, and 1000 only under +Inf. The
  // cumulative buckets read 2, 2, 3, 3, 4 and the sum is 1003.7.
  figures.durations.Add(0.2);
  figures.durations.Add(0.5);
  figures.durations.Add(3);
  figures.durations.Add(1000);
  figures.filesTaken = 9;
  figures.filesToBadfiles = 1;
  figures.lastBatchEnd = 1'800'000'061;
  // Device 93 has no figures, so its lastCode and lastLoad must come out null.
  for (auto [number, address] :
       {std::pair{91, "127.0.0.91"}, {92, "127.0.0.92"}, {93, "127.0.0.93"}}) {
    FeedDevice device;
    device.number = number;
    device.address = address;
    device.model = "SM-300";
    device.transport = "tcp";
    // Only listed addresses get figures. The odd address stays in figures.devices alone, so it
    // shows in loads_total but not among the unreachable scales.
    if (auto found = figures.devices.find(address); found != figures.devices.end()) {
      device.figures = found->second;
    }
    snapshot.devices.push_back(device);
  }
  return snapshot;
}

TEST(FeedDocumentsTest, StatusTellsEachDevicesLastLoadInUtc) {
  auto status = json::parse(StatusJson(ShopSnapshot()));
  EXPECT_EQ(status["state"], "idle");
  EXPECT_EQ(status["lastBatchEnd"], "2027-01-15T08:01:01Z");
  EXPECT_EQ(status["files"], (json{{"export", 2}, {"badfiles", 1}, {"unsent", 0}}));
  ASSERT_EQ(status["devices"].size(), 3u);
  const auto& loaded = status["devices"][0];
  EXPECT_EQ(loaded["lastCode"], 0);
  EXPECT_EQ(loaded["lastText"], "Успешная загрузка");
  EXPECT_EQ(loaded["lastLoad"], "2027-01-15T08:00:00Z");
  EXPECT_EQ(loaded["recordsLastLoad"], 12);
  const auto& failed = status["devices"][1];
  EXPECT_EQ(failed["lastText"], "Ошибка соединения");
  // A field never set comes out as JSON null, not as zero or an epoch time.
  EXPECT_EQ(failed["lastSuccess"], nullptr);
  EXPECT_EQ(failed["consecutiveFailures"], 2);
  const auto& never = status["devices"][2];
  EXPECT_EQ(never["lastCode"], nullptr);
  EXPECT_EQ(never["lastLoad"], nullptr);
}

TEST(FeedDocumentsTest, StatusTellsTheBatchAndTheLock) {
  auto snapshot = ShopSnapshot();
  // A running batch turns the state to batch and adds a batch object with its files and scales.
  snapshot.activity = {.batchRunning = true, .files = {"91.txt"}, .scales = {"127.0.0.91"}};
  auto status = json::parse(StatusJson(snapshot));
  EXPECT_EQ(status["state"], "batch");
  EXPECT_EQ(status["batch"], (json{{"files", {"91.txt"}}, {"scales", {"127.0.0.91"}}}));
  // A fresh activity clears batchRunning, so only the lock remains: the state is locked and the
  // batch key is left out.
  snapshot.activity = {
      .lockedUntil = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'600))};
  status = json::parse(StatusJson(snapshot));
  EXPECT_EQ(status["state"], "locked");
  EXPECT_EQ(status["lockedUntil"], "2027-01-15T08:10:00Z");
  EXPECT_FALSE(status.contains("batch"));
}

TEST(FeedDocumentsTest, MetricsCountLoadsAndBucketDurationsCumulatively) {
  auto text = MetricsText(ShopSnapshot());
  const char* lines[] = {
      "# TYPE zevrasmd_loads_total counter\n",
      "zevrasmd_loads_total{address=\"127.0.0.91\",code=\"0\",result=\"Ok\"} 3\n",
      "zevrasmd_loads_total{address=\"127.0.0.91\",code=\"2\",result=\"ConnectionError\"} 1\n",
      "zevrasmd_loads_total{address=\"we\\\"ird\\\\\",code=\"0\",result=\"Ok\"} 1\n",
      "zevrasmd_records_sent_total{address=\"127.0.0.91\"} 30\n",
      "zevrasmd_bytes_sent_total{address=\"127.0.0.91\"} 4242\n",
      "zevrasmd_files_taken_total 9\n",
      "zevrasmd_files_moved_total{folder=\"Badfiles\"} 1\n",
      "# TYPE zevrasmd_load_duration_seconds histogram\n",
      "zevrasmd_load_duration_seconds_bucket{le=\"0.5\"} 2\n",
      "zevrasmd_load_duration_seconds_bucket{le=\"2\"} 2\n",
      "zevrasmd_load_duration_seconds_bucket{le=\"5\"} 3\n",
      "zevrasmd_load_duration_seconds_bucket{le=\"300\"} 3\n",
      "zevrasmd_load_duration_seconds_bucket{le=\"+Inf\"} 4\n",
      "zevrasmd_load_duration_seconds_sum 1003.7\n",
      "zevrasmd_load_duration_seconds_count 4\n",
      // Of the listed scales only: the address no longer listed is not counted.
      "zevrasmd_scales_unreachable 1\n",
      "zevrasmd_files_waiting{folder=\"ExportDir\"} 2\n",
      "zevrasmd_last_batch_end_timestamp_seconds 1800000061\n",
  };
  // Each line is searched anywhere in the text, so the order of series is not checked.
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

// The page must work on its own: it fetches /status by a relative path and holds no absolute link
// or src attribute.
TEST(FeedDocumentsTest, ThePageNeedsNothingFromOutside) {
  const auto& page = StatusPage();
  EXPECT_NE(page.find("fetch(\"/status\""), std::string::npos);
  EXPECT_EQ(page.find("http://"), std::string::npos);
  EXPECT_EQ(page.find("https://"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
}

}  // namespace
}  // namespace httpfeed
