/*
 * Matches file names against Windows-style masks without regard to case, and uses that to tell
 * whether the export folder holds work. It also finds sub-folders whatever their case, measures
 * file age in whole days, remembers files that could not be moved, and builds GUID-prefixed names.
 * The helpers in the unnamed namespace fold case byte by byte with tolower, so only single-byte
 * letters compare without case.
 */
#include "service/runtime/ExportFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

#include "platform/System.h"

namespace runtime {
namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127.
bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameLetter(a[i], b[i])) return false;
  }
  return true;
}

bool Glob(std::string_view name, std::string_view mask) {
  // Iterative matching with one backtrack point: linear enough for file names.
  size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && SameLetter(mask[m], name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  if (Glob(name, mask)) return true;
  // "README" against "*.*" fails Glob for want of a dot, then matches "*" here; "a.b" already
  // matched above.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return Glob(name, mask.substr(0, mask.size() - 2));
  }
  return false;
}

bool VerifyExportDirs(const std::filesystem::path& folder, std::string_view mask,
                      const std::function<bool(const std::string&)>& resting) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // A folder that cannot be opened counts as holding nothing, so no batch starts.
  if (error) return false;
  for (const auto& entry : entries) {
    auto name = entry.path().filename().string();
    if (entry.is_directory(error) || name.empty() || name.front() == '.') continue;
    if (EqualNoCase(name, "THUMBS.DB")) continue;
    // An empty resting function lets every matching file count.
    if (MatchesFileMask(name, mask) && !(resting && resting(name))) return true;
  }
  return false;
}

std::filesystem::path SubfolderNoCase(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_directory(error) && EqualNoCase(entry.path().filename().string(), name)) {
      return entry.path();
    }
  }
  // The path is returned even when nothing exists there, so callers may create it or iterate it as
  // empty.
  return folder / name;
}

long long AgeInDays(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
  // Without a creation time the file is taken as made now, age 0.
  auto created = platform::FileCreationTime(file).value_or(now);
  // Integer division truncates: 47 hours give 1 day.
  return std::chrono::duration_cast<std::chrono::hours>(now - created).count() / 24;
}

void StuckFiles::Remember(const platform::FileStamp& stamp) {
  std::lock_guard guard(lock_);
  // Appends without looking for an equal stamp already held.
  stamps_.push_back(stamp);
}

bool StuckFiles::Holds(const platform::FileStamp& stamp) const {
  std::lock_guard guard(lock_);
  // A linear scan; FileStamp::SameAs alone decides a match.
  return std::any_of(stamps_.begin(), stamps_.end(),
                     [&](const platform::FileStamp& stuck) { return stuck.SameAs(stamp); });
}

std::string NewGuidText() {
  // One generator per thread, seeded once from random_device, so threads never share it.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  uint64_t high = random();
  uint64_t low = random();
  char text[40];
  // 8+4+4+4+12 hex digits, four dashes and two braces make 38 characters, which fit the 40-byte
  // buffer with its terminator.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}",
                static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

std::string WithGuidPrefix(std::string_view guid, std::string_view name) {
  // min keeps room at zero instead of wrapping when the guid alone fills the limit.
  size_t room = platform::kMaxFileNameBytes - std::min(guid.size(), platform::kMaxFileNameBytes);
  if (name.size() > room) {
    size_t cut = name.size() - room;
    // Never the middle of a UTF-8 character.
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
    name.remove_prefix(cut);
  }
  return std::string(guid) + std::string(name);
}

}  // namespace runtime
