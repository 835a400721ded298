/*
 * Keeps the daily upload mark, a date text and a flag in [Main] of the settings file. Mark stamps
 * the date from the injected clock and sets the flag. ClearWhenPassed compares that clock's day
 * with the stored date as year, month, day tuples. Every change runs in one IniFile::Update call,
 * and an IniError becomes false with its text in error.
 */
#include "configurator/data/DailyUploadMarks.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <tuple>

#include "configurator/data/Settings.h"
#include "platform/IniFile.h"

namespace configurator {
namespace {

constexpr const char* kUploadDate = "UploadDate";
constexpr const char* kTodayUploading = "TodayUploading";

using Day = std::tuple<int, int, int>;  // year, month, day: ordered as days are

std::optional<Day> DayOf(const std::string& text) {
  int day = 0, month = 0, year = 0;
  char end = 0;
  // The %c after the year raises the count to 4 on any trailing character, so only text that ends
  // right after the year is accepted.
  if (std::sscanf(text.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &end) != 3 || day < 1 ||
      day > 31 || month < 1 || month > 12 || year < 1) {
    return std::nullopt;
  }
  return Day{year, month, day};
}

}  // namespace

platform::LocalDateTime DailyUploadMarks::LocalNow() {
  return platform::ToLocal(std::chrono::system_clock::now());
}

DailyUploadMarks::DailyUploadMarks(std::filesystem::path settingsFile, Clock clock)
    : settingsFile_(std::move(settingsFile)), clock_(std::move(clock)) {}

bool DailyUploadMarks::Mark(std::string& error) const {
  const std::string today = DateText(clock_());
  try {
    platform::IniFile(settingsFile_).Update([&](platform::IniFile& draft) {
      draft.WriteString(kMainSection, kUploadDate, today);
      draft.WriteBool(kMainSection, kTodayUploading, true);
    });
    return true;
  } catch (const platform::IniError& failure) {
    error = failure.what();
    return false;
  }
}

bool DailyUploadMarks::ClearWhenPassed(std::string& error) const {
  const platform::LocalDateTime now = clock_();
  const Day today{now.year, now.month, now.day};
  platform::IniFile ini(settingsFile_);
  // This first read, outside Update, returns early when the flag is off, so no write happens then.
  if (!ini.ReadBool(kMainSection, kTodayUploading, false)) return true;
  try {
    // Read again under the file's lock: a mark set meanwhile is not lost.
    ini.Update([&](platform::IniFile& draft) {
      if (!draft.ReadBool(kMainSection, kTodayUploading, false)) return;
      const auto marked = DayOf(draft.ReadString(kMainSection, kUploadDate, ""));
      // A missing or unreadable date gives nullopt and falls through to the clear.
      if (marked && *marked >= today) return;
      draft.WriteBool(kMainSection, kTodayUploading, false);
    });
    return true;
  } catch (const platform::IniError& failure) {
    error = failure.what();
    return false;
  }
}

}  // namespace configurator
