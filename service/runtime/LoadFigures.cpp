/*
 * Keeps the per-device load counts and the duration histogram that the status feed reads, all
 * behind one mutex, and stores them as JSON in one file. The constructor reads the file once.
 * LoadEnded, FilesTaken and FileMovedAside change the figures in memory as the batch goes.
 * BatchEnded stamps the end and writes the whole file, and Copy hands readers a snapshot. Optional
 * fields are left out of the JSON when empty and stay empty when absent on reading.
 */
#include "service/runtime/LoadFigures.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/RegularFile.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace runtime {
namespace {

using nlohmann::json;

int64_t Seconds(LoadFigures::Clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
}

template <typename T>
void Put(json& to, const char* name, const std::optional<T>& value) {
  // An empty optional writes no key at all rather than null, so Take reads it back as empty.
  if (value) to[name] = *value;
}

template <typename T>
void Take(const json& from, const char* name, std::optional<T>& value) {
  // get<T> throws when the stored value does not convert; the constructor catches this and starts
  // anew.
  if (from.contains(name)) value = from.at(name).get<T>();
}

json ToJson(const FeedFigures& figures) {
  json devices = json::object();
  for (const auto& [address, device] : figures.devices) {
    json entry{{"consecutiveFailures", device.consecutiveFailures},
               {"recordsLastLoad", device.recordsLastLoad},
               {"recordsSent", device.recordsSent},
               {"bytesSent", device.bytesSent},
               {"loadsByCode", json::object()}};
    Put(entry, "lastCode", device.lastCode);
    Put(entry, "lastLoad", device.lastLoad);
    Put(entry, "lastSuccess", device.lastSuccess);
    for (const auto& [code, count] : device.loadsByCode) {
      // JSON object keys are text, so codes are written in decimal and parsed back with stoi in
      // FromJson.
      entry["loadsByCode"][std::to_string(code)] = count;
    }
    devices[address] = entry;
  }
  json result{{"devices", devices},
              {"durationBuckets", figures.durations.buckets},
              {"durationSum", figures.durations.sumSeconds},
              {"filesTaken", figures.filesTaken},
              {"filesToBadfiles", figures.filesToBadfiles},
              {"filesToUnsent", figures.filesToUnsent}};
  Put(result, "lastBatchEnd", figures.lastBatchEnd);
  return result;
}

FeedFigures FromJson(const json& from) {
  FeedFigures figures;
  // at throws on any missing required key, so such a file is dropped whole by the constructor
  // rather than read in part.
  for (const auto& [address, entry] : from.at("devices").items()) {
    DeviceFigures device;
    Take(entry, "lastCode", device.lastCode);
    Take(entry, "lastLoad", device.lastLoad);
    Take(entry, "lastSuccess", device.lastSuccess);
    device.consecutiveFailures = entry.at("consecutiveFailures").get<int>();
    device.recordsLastLoad = entry.at("recordsLastLoad").get<uint64_t>();
    device.recordsSent = entry.at("recordsSent").get<uint64_t>();
    // Files of the first feed did not count bytes yet.
    device.bytesSent = entry.value("bytesSent", uint64_t{0});
    for (const auto& [code, count] : entry.at("loadsByCode").items()) {
      device.loadsByCode[std::stoi(code)] = count.get<uint64_t>();
    }
    figures.devices[address] = device;
  }
  figures.durations.buckets = from.at("durationBuckets").get<decltype(figures.durations.buckets)>();
  figures.durations.sumSeconds = from.at("durationSum").get<double>();
  figures.filesTaken = from.at("filesTaken").get<uint64_t>();
  figures.filesToBadfiles = from.at("filesToBadfiles").get<uint64_t>();
  figures.filesToUnsent = from.at("filesToUnsent").get<uint64_t>();
  Take(from, "lastBatchEnd", figures.lastBatchEnd);
  return figures;
}

}  // namespace

void LoadDurations::Add(double seconds) {
  // lower_bound picks the first bound not below seconds, so a value equal to a bound falls in that
  // bound's bucket: 0.7 and 1.0 both go to index 1, and 400 goes to index 8, the last.
  auto bucket = std::lower_bound(kBounds.begin(), kBounds.end(), seconds) - kBounds.begin();
  ++buckets[static_cast<size_t>(bucket)];
  sumSeconds += seconds;
}

uint64_t LoadDurations::Count() const {
  uint64_t count = 0;
  // The sum of all buckets, which is the number of loads ever added.
  for (auto bucket : buckets) count += bucket;
  return count;
}

LoadFigures::LoadFigures(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code missing;
  // A missing file starts empty with no warning; only a present file that cannot be read or parsed
  // is logged.
  if (!std::filesystem::exists(file_, missing)) return;
  // 16 << 20 caps the read at 16 MiB.
  auto content =
      platform::ReadRegularFile(file_, {.maxBytes = 16 << 20, .refuseWhileWritten = false});
  try {
    if (content.status != platform::ReadStatus::kRead) throw std::runtime_error(content.error);
    figures_ = FromJson(json::parse(content.bytes.begin(), content.bytes.end()));
  } catch (const std::exception& e) {
    Log("Счётчики загрузок начаты заново, " + file_.string() + " не прочитан: " + e.what(),
        kLogWarning);
    figures_ = {};
  }
}

void LoadFigures::LoadEnded(const std::string& address, int32_t code, Sent sent,
                            std::chrono::duration<double> took, Clock::time_point now) {
  std::lock_guard guard(lock_);
  // operator[] creates a new device's entry, zeroed, on its first load.
  auto& device = figures_.devices[address];
  bool loaded = code == kResultOk;
  device.lastCode = code;
  device.lastLoad = Seconds(now);
  if (loaded) device.lastSuccess = Seconds(now);
  // Failures, failures, a success: the counter goes 1, 2, 0.
  device.consecutiveFailures = loaded ? 0 : device.consecutiveFailures + 1;
  // A failed load may have sent part of its records; none of them is taken as sent.
  device.recordsLastLoad = loaded ? sent.records : 0;
  device.recordsSent += device.recordsLastLoad;
  // Bytes count whatever went out, a failed load's too: they crossed the network.
  device.bytesSent += sent.bytes;
  // Every load counts under its own code, success included.
  ++device.loadsByCode[code];
  figures_.durations.Add(took.count());
}

void LoadFigures::FilesTaken(uint64_t count) {
  std::lock_guard guard(lock_);
  figures_.filesTaken += count;
}

void LoadFigures::FileMovedAside(bool toBadfiles) {
  std::lock_guard guard(lock_);
  ++(toBadfiles ? figures_.filesToBadfiles : figures_.filesToUnsent);
}

bool LoadFigures::BatchEnded(Clock::time_point now, std::string& error) {
  std::string text;
  {
    std::lock_guard guard(lock_);
    figures_.lastBatchEnd = Seconds(now);
    // Serialised under the lock but written after it, so loads and feed readers never wait on the
    // disk.
    text = ToJson(figures_).dump();
  }
  // lastBatchEnd stays set in memory even when this write fails.
  return platform::WriteFileWhole(file_, text, error);
}

FeedFigures LoadFigures::Copy() const {
  std::lock_guard guard(lock_);
  // Returns a full copy, so a reader keeps no reference into the guarded figures.
  return figures_;
}

}  // namespace runtime
