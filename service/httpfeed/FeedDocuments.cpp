/*
 * Builds the feed's two machine-readable documents from one FeedSnapshot. StatusJson gives a JSON
 * object with the service state, the waiting-file counts and one entry per device. MetricsText
 * gives the Prometheus text format. Times are UTC text in the JSON and epoch seconds in the
 * metrics. Family writes a metric's HELP and TYPE lines when constructed, and each Sample appends
 * one line to the same shared string, so the output order is exactly the order of these calls.
 */
#include "service/httpfeed/FeedDocuments.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "service/runtime/ResultCode.h"

namespace httpfeed {
namespace {

using nlohmann::json;

// "2026-12-13T23:05:09Z": a moment every tool reads, whatever the shop's zone.
std::string UtcText(int64_t seconds) {
  using namespace std::chrono;
  // sys_seconds counts from the Unix epoch in UTC, so the text never depends on the local zone.
  sys_seconds moment{std::chrono::seconds(seconds)};
  // floor rather than truncation keeps moments before 1970 on the right day: -1 gives 1969-12-31
  // and 23:59:59, and 86399 gives 1970-01-01 and 23:59:59.
  auto day = floor<days>(moment);
  year_month_day date{day};
  hh_mm_ss time{moment - day};
  char text[32];
  // 32 bytes hold the 20 characters of the text and its terminator for any four-digit year.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

json Moment(const std::optional<int64_t>& seconds) {
  // A moment that never happened becomes JSON null rather than a time; the page shows it as a
  // dash.
  return seconds ? json(UtcText(*seconds)) : json(nullptr);
}

std::string StateOf(const runtime::ServiceStatus::Activity& activity) {
  // A running batch wins over a lock: with both set, the state is "batch".
  if (activity.batchRunning) return "batch";
  return activity.lockedUntil ? "locked" : "idle";
}

json DeviceJson(const FeedDevice& device) {
  const auto& figures = device.figures;
  // lastText is empty when the device has no load yet; readers tell that case apart by lastCode
  // being null.
  json entry{{"number", device.number},
             {"address", device.address},
             {"model", device.model},
             {"transport", device.transport},
             {"lastCode", figures.lastCode ? json(*figures.lastCode) : json(nullptr)},
             {"lastText", figures.lastCode ? runtime::ResultText(*figures.lastCode) : ""},
             {"lastLoad", Moment(figures.lastLoad)},
             {"lastSuccess", Moment(figures.lastSuccess)},
             {"consecutiveFailures", figures.consecutiveFailures},
             {"recordsLastLoad", figures.recordsLastLoad}};
  return entry;
}

// A label value as the text format wants it: backslash, quote and line feed escaped.
std::string LabelValue(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    // Example: the text a"b followed by a line feed comes back as "a\"b\n", quotes included.
    escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return "\"" + escaped + "\"";
}

// The shortest text that reads back as the same value.
std::string Number(double value) {
  std::array<char, 32> text{};
  // to_chars with no format gives the shortest text that reads back as the same double: 0.1 gives
  // "0.1", 1.0 gives "1" and 1048576 gives "1048576".
  auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

// One metric family: its help, its type and its samples.
class Family {
 public:
  // out_ refers to the caller's string, so a Family must not outlive it; each one here lives
  // inside MetricsText.
  Family(std::string& out, std::string name, std::string_view type, std::string_view help)
      : out_(out), name_(std::move(name)) {
    out_ += "# HELP " + name_ + " " + std::string(help) + "\n# TYPE " + name_ + " " +
            std::string(type) + "\n";
  }
  // labels: name=value pairs already written as the format wants them.
  void Sample(std::string_view suffix, const std::string& labels, double value) {
    // Braces are written only when there are labels. Example: suffix "_bucket", labels le="1" and
    // value 3 give a line of the form name_bucket{le="1"} 3.
    out_ += name_ + std::string(suffix) + (labels.empty() ? "" : "{" + labels + "}") + " " +
            Number(value) + "\n";
  }
  void Sample(const std::string& labels, double value) { Sample("", labels, value); }

 private:
  std::string& out_;
  std::string name_;
};

}  // namespace

std::string StatusJson(const FeedSnapshot& snapshot) {
  const auto& activity = snapshot.activity;
  json status{{"version", snapshot.version},
              {"state", StateOf(activity)},
              {"lastBatchEnd", Moment(snapshot.figures.lastBatchEnd)},
              {"files",
               {{"export", snapshot.waiting.exportDir},
                {"badfiles", snapshot.waiting.badfiles},
                {"unsent", snapshot.waiting.unsent}}}};
  // batch and lockedUntil are added only when they apply, so clients test whether they are
  // present.
  if (activity.batchRunning)
    status["batch"] = {{"files", activity.files}, {"scales", activity.scales}};
  if (activity.lockedUntil) {
    // lockedUntil is a time_point; it is cut to whole seconds since the epoch before it is
    // formatted.
    status["lockedUntil"] = UtcText(
        std::chrono::duration_cast<std::chrono::seconds>(activity.lockedUntil->time_since_epoch())
            .count());
  }
  // Starting from an empty array keeps "devices" as [] rather than null when the snapshot has no
  // devices.
  status["devices"] = json::array();
  for (const auto& device : snapshot.devices) status["devices"].push_back(DeviceJson(device));
  // Indented by two spaces; the replace handler keeps dump from throwing on invalid UTF-8 in a
  // name or address and puts U+FFFD in its place.
  return status.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string MetricsText(const FeedSnapshot& snapshot) {
  std::string out;
  const auto& figures = snapshot.figures;
  // The info metric carries the version as a label, with the constant value 1.
  Family(out, "zevrasmd_info", "gauge", "The service's version.")
      .Sample("version=" + LabelValue(snapshot.version), 1);
  Family(out, "zevrasmd_batch_running", "gauge", "1 while a batch loads the scales.")
      .Sample("", snapshot.activity.batchRunning ? 1 : 0);
  Family(out, "zevrasmd_locked", "gauge", "1 while the configurator holds the batches.")
      .Sample("", snapshot.activity.lockedUntil ? 1 : 0);

  Family loads(out, "zevrasmd_loads_total", "counter", "Data loads by scale and result code.");
  Family records(out, "zevrasmd_records_sent_total", "counter",
                 "PLU records sent by loads that succeeded, by scale.");
  Family bytes(out, "zevrasmd_bytes_sent_total", "counter",
               "Bytes sent to the scale over its data-file connection, failed loads "
               "included; files put by FTP are not counted.");
  for (const auto& [address, device] : figures.devices) {
    for (const auto& [code, count] : device.loadsByCode) {
      // Codes with no row in the result table are labelled "Unknown".
      const auto* row = runtime::ResultRowOf(code);
      loads.Sample("address=" + LabelValue(address) + ",code=" + LabelValue(std::to_string(code)) +
                       ",result=" + LabelValue(row ? row->name : "Unknown"),
                   static_cast<double>(count));
    }
  }
  for (const auto& [address, device] : figures.devices) {
    records.Sample("address=" + LabelValue(address), static_cast<double>(device.recordsSent));
  }
  for (const auto& [address, device] : figures.devices) {
    bytes.Sample("address=" + LabelValue(address), static_cast<double>(device.bytesSent));
  }

  Family(out, "zevrasmd_files_taken_total", "counter", "Files taken from the export folder.")
      .Sample("", static_cast<double>(figures.filesTaken));
  Family moved(out, "zevrasmd_files_moved_total", "counter",
               "Files moved aside, by the folder they went to.");
  moved.Sample("folder=\"Badfiles\"", static_cast<double>(figures.filesToBadfiles));
  moved.Sample("folder=\"unsent\"", static_cast<double>(figures.filesToUnsent));

  Family durations(out, "zevrasmd_load_duration_seconds", "histogram",
                   "How long data loads took, until the batch took their result.");
  uint64_t cumulative = 0;
  // Histogram buckets are cumulative: each le bound counts every load at or below it. Example:
  // per-bucket counts 2, 0, 3 give the samples 2, 2, 5.
  for (size_t i = 0; i < runtime::LoadDurations::kBounds.size(); ++i) {
    cumulative += figures.durations.buckets[i];
    durations.Sample("_bucket", "le=" + LabelValue(Number(runtime::LoadDurations::kBounds[i])),
                     static_cast<double>(cumulative));
  }
  // The +Inf bucket equals the total count, so it also holds loads slower than the last bound.
  durations.Sample("_bucket", "le=\"+Inf\"", static_cast<double>(figures.durations.Count()));
  durations.Sample("_sum", "", figures.durations.sumSeconds);
  durations.Sample("_count", "", static_cast<double>(figures.durations.Count()));

  // Only devices of the current settings whose last load ended in an unreachable code are counted;
  // a device never loaded is not counted.
  size_t unreachable = 0;
  for (const auto& device : snapshot.devices) {
    const auto& code = device.figures.lastCode;
    if (code && runtime::IsUnreachable(*code)) ++unreachable;
  }
  Family(out, "zevrasmd_scales_unreachable", "gauge",
         "Scales of the settings that could not be reached at their last load.")
      .Sample("", static_cast<double>(unreachable));
  Family waiting(out, "zevrasmd_files_waiting", "gauge", "Files waiting, by folder.");
  waiting.Sample("folder=\"ExportDir\"", static_cast<double>(snapshot.waiting.exportDir));
  waiting.Sample("folder=\"Badfiles\"", static_cast<double>(snapshot.waiting.badfiles));
  waiting.Sample("folder=\"unsent\"", static_cast<double>(snapshot.waiting.unsent));
  // Written only once a batch has ended, so a fresh start shows no sample rather than a time of 0.
  if (figures.lastBatchEnd) {
    Family(out, "zevrasmd_last_batch_end_timestamp_seconds", "gauge",
           "When the last batch ended, in seconds since the epoch.")
        .Sample("", static_cast<double>(*figures.lastBatchEnd));
  }
  return out;
}

}  // namespace httpfeed
