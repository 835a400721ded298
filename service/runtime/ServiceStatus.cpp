/*
 * Builds the service manager's status text from one set of fields guarded by a mutex, and calls
 * the sink while holding that lock. A sink that called back into this object would deadlock. Ready
 * and Stopping send their state with the text. Batch and lock events resend STATUS only between
 * Ready and Stopping, and Alive sends WATCHDOG only after Ready. BatchStarted clears the previous
 * batch, and BatchEnded folds its per-scale results into the counts shown while idle.
 */
#include "service/runtime/ServiceStatus.h"

#include <algorithm>
#include <cstdio>

#include "platform/System.h"

namespace runtime {

namespace {

// At most three names, then how many more: a status line stays one line.
std::string NameList(const std::vector<std::string>& names) {
  constexpr size_t kShown = 3;
  std::string text;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) {
    // Names a, b, c, d, e give "a, b, c and 2 more".
    text += (i ? ", " : "") + names[i];
  }
  if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

std::string Scales(size_t count) {
  return std::to_string(count) + (count == 1 ? " scale" : " scales");
}

void AddOnce(std::vector<std::string>& names, std::string_view name) {
  // A linear search keeps each list free of duplicates, in the order of first start.
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

// "hh:mm:ss" in local time: when the lock lapses, as a person at the shop reads the clock.
std::string ClockTime(std::chrono::system_clock::time_point moment) {
  auto local = platform::ToLocal(moment);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.hour, local.minute, local.second);
  return text;
}

}  // namespace

ServiceStatus::ServiceStatus(Sink sink) : sink_(std::move(sink)) {}

void ServiceStatus::Ready() {
  std::lock_guard guard(lock_);
  ready_ = true;
  sink_("READY=1\nSTATUS=" + TextLocked());
}

void ServiceStatus::Stopping() {
  std::lock_guard guard(lock_);
  stopping_ = true;
  sink_("STOPPING=1\nSTATUS=" + TextLocked());
}

void ServiceStatus::Alive() {
  std::lock_guard guard(lock_);
  if (ready_) sink_("WATCHDOG=1");
}

void ServiceStatus::BatchStarted() {
  std::lock_guard guard(lock_);
  batchRunning_ = true;
  files_.clear();
  scales_.clear();
  results_.clear();
  TellStatusLocked();
}

void ServiceStatus::LoadStarted(std::string_view file, std::string_view address) {
  std::lock_guard guard(lock_);
  AddOnce(files_, file);
  AddOnce(scales_, address);
  TellStatusLocked();
}

void ServiceStatus::ScaleResult(std::string_view address, bool loaded) {
  // Checked before taking the lock, so a result without an address changes nothing and sends
  // nothing.
  if (address.empty()) return;
  std::lock_guard guard(lock_);
  auto [entry, added] = results_.try_emplace(std::string(address), loaded);
  // The results are ANDed, so once a scale has one failure it stays failed. For example, true then
  // false gives false.
  if (!added) entry->second = entry->second && loaded;
  TellStatusLocked();
}

void ServiceStatus::BatchEnded() {
  std::lock_guard guard(lock_);
  batchRunning_ = false;
  size_t loaded = std::count_if(results_.begin(), results_.end(),
                                [](const auto& result) { return result.second; });
  // Results {x: true, y: false, z: true} give {2, 1}. A batch with no results gives {0, 0}, which
  // the idle text shows as "loaded no scale".
  lastOutcome_ = {loaded, results_.size() - loaded};
  TellStatusLocked();
}

void ServiceStatus::LockTaken(std::chrono::system_clock::time_point until) {
  std::lock_guard guard(lock_);
  lockedUntil_ = until;
  TellStatusLocked();
}

void ServiceStatus::LockEnded() {
  std::lock_guard guard(lock_);
  lockedUntil_.reset();
  TellStatusLocked();
}

std::string ServiceStatus::Text() const {
  std::lock_guard guard(lock_);
  return TextLocked();
}

ServiceStatus::Activity ServiceStatus::Now() const {
  std::lock_guard guard(lock_);
  return {batchRunning_, files_, scales_, lockedUntil_};
}

std::string ServiceStatus::TextLocked() const {
  std::string text;
  // Stopping takes precedence over everything. The lock and the last outcome are shown only while
  // idle, and the file, scale and done counts only while a batch runs.
  if (stopping_) {
    text = batchRunning_ ? "Stopping after the running batch" : "Stopping";
  } else if (!batchRunning_) {
    text = "Idle";
    if (lockedUntil_) text += "; locked by the configurator until " + ClockTime(*lockedUntil_);
    if (lastOutcome_) {
      auto [loaded, failed] = *lastOutcome_;
      text += loaded + failed == 0 ? "; last batch loaded no scale"
                                   : "; last batch: " + Scales(loaded) + " loaded, " +
                                         std::to_string(failed) + " failed";
    }
  } else {
    text = "Batch running";
    if (!files_.empty()) text += ": " + NameList(files_) + " to " + NameList(scales_);
    if (!results_.empty()) text += "; " + Scales(results_.size()) + " done";
  }
  return text;
}

void ServiceStatus::TellStatusLocked() {
  if (ready_ && !stopping_) sink_("STATUS=" + TextLocked());
}

}  // namespace runtime
