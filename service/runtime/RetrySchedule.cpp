/*
 * Keeps, per file name, a failure count and a rest deadline in one map under one mutex. The
 * constructor loads it from the state file, Failed and Resting work on it in memory, Forget and
 * KeepOnly drop entries, and Save writes the whole map back only when a change flag is set. Each
 * saved line reads "failures notBefore pause name", with the name escaped so that line ends inside
 * it survive.
 */
#include "service/runtime/RetrySchedule.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/RegularFile.h"

namespace runtime {
namespace {

// Far above any state file: a bigger one is not the service's and is not read.
constexpr uint64_t kStateFileBytes = 16 * 1024 * 1024;

// A file name on one line: a line end in a name cannot start a line of its own.
std::string Escaped(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else {
      text += c;
    }
  }
  return text;
}

// Reverses Escaped: a backslash followed by n or r gives a line end, and one followed by any other
// character gives that character, so a doubled backslash gives one backslash. A lone backslash at
// the very end is kept as it is.
std::string Unescaped(std::string_view text) {
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      name += text[i];
      continue;
    }
    char next = text[++i];
    name += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return name;
}

// The number at the front of text, which then begins after it and one blank.
std::optional<int64_t> TakeNumber(std::string_view& text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Fails on no digits, on overflow, or when the number is not followed by a blank. A bare "3"
  // therefore fails, because a name must still follow the numbers.
  if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()) + 1);
  return value;
}

int64_t Milliseconds(RetrySchedule::Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

RetrySchedule::RetrySchedule(std::filesystem::path stateFile) : stateFile_(std::move(stateFile)) {
  auto content = platform::ReadRegularFile(
      stateFile_, {.maxBytes = kStateFileBytes, .refuseWhileWritten = false});
  if (content.status != platform::ReadStatus::kRead) return;
  std::string_view text = content.bytes;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    auto failures = TakeNumber(line);
    auto notBefore = failures ? TakeNumber(line) : std::nullopt;
    auto pause = notBefore ? TakeNumber(line) : std::nullopt;
    // A malformed line is skipped and reading goes on. A line is malformed when it lacks three
    // numbers or a non-empty name, or when its failure count falls outside 1..INT32_MAX.
    if (!pause || line.empty() || *failures <= 0 || *failures > INT32_MAX) continue;
    entries_[Unescaped(line)] = {static_cast<int>(*failures), *notBefore, *pause};
  }
}

bool RetrySchedule::Resting(const std::string& name, Clock::time_point now) const {
  std::lock_guard guard(lock_);
  auto found = entries_.find(name);
  if (found == entries_.end()) return false;
  // The rest holds only while 0 < left <= pause. Example: a 20000 ms pause with notBefore at
  // T+20000, and a clock set back to T-5000, gives left 25000. That exceeds the pause, so the file
  // is not held.
  int64_t left = found->second.notBefore - Milliseconds(now);
  return left > 0 && left <= found->second.pause;
}

bool RetrySchedule::Failed(const std::string& name, const RetryRules& rules,
                           Clock::time_point now) {
  std::lock_guard guard(lock_);
  changed_ = true;
  Entry& entry = entries_[name];
  ++entry.failures;
  // With attempts <= 1, the very first failure gives up the file.
  if (entry.failures >= rules.attempts) {
    entries_.erase(name);
    return true;
  }
  using std::chrono::milliseconds;
  const int64_t first = milliseconds(rules.firstPause).count();
  // The longest pause is never below the first one, so a misconfigured maximum cannot shorten the
  // first rest.
  const int64_t longest = std::max(milliseconds(rules.longestPause).count(), first);
  entry.pause = first;
  // With the defaults (10 s first, 1800 s longest), failure 1 rests 10000 ms, failure 2 rests
  // 20000 and failure 3 rests 40000. Failure 9 would reach 2560000 and is clamped to 1800000.
  // Doubling stops once the pause reaches the longest, so it cannot overflow.
  for (int i = 1; i < entry.failures && entry.pause < longest; ++i) entry.pause *= 2;
  entry.pause = std::min(entry.pause, longest);
  entry.notBefore = Milliseconds(now) + entry.pause;
  return false;
}

void RetrySchedule::Forget(const std::string& name) {
  std::lock_guard guard(lock_);
  changed_ = entries_.erase(name) > 0 || changed_;
}

void RetrySchedule::KeepOnly(const std::function<bool(const std::string&)>& stillThere) {
  std::lock_guard guard(lock_);
  changed_ =
      std::erase_if(entries_, [&](const auto& entry) { return !stillThere(entry.first); }) > 0 ||
      changed_;
}

bool RetrySchedule::Save(std::string& error) {
  std::lock_guard guard(lock_);
  // The flag is cleared only after a successful write, so a failed save is tried again on the next
  // call.
  if (!changed_) return true;
  std::string text;
  for (const auto& [name, entry] : entries_) {
    text += std::to_string(entry.failures) + " " + std::to_string(entry.notBefore) + " " +
            std::to_string(entry.pause) + " " + Escaped(name) + "\n";
  }
  if (!platform::WriteFileWhole(stateFile_, text, error)) return false;
  changed_ = false;
  return true;
}

}  // namespace runtime
