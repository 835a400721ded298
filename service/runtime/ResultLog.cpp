/*
 * Appends comma-separated result lines and status lines to the result log in Windows-1251, each
 * stamped with local date and time. The path is guarded by a mutex, so MoveTo can redirect later
 * writes while other threads append. A failed append is reported to the process log in UTF-8,
 * together with the line it failed to write.
 */
#include "service/runtime/ResultLog.h"

#include <cstdio>

#include "common/Cp1251.h"
#include "common/TextLine.h"
#include "platform/RegularFile.h"
#include "platform/System.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace runtime {
namespace {

// Short date and long time of the shop's Windows: "dd.MM.yyyy" and "HH:mm:ss".
std::string DateAndTime(std::chrono::system_clock::time_point moment, char between) {
  auto t = platform::ToLocal(moment);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d%c%02d:%02d:%02d", t.day, t.month, t.year,
                between, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

std::string ResultLog::FormatResultLine(std::chrono::system_clock::time_point moment,
                                        std::string_view address, int32_t code,
                                        std::string_view file) {
  std::string line = DateAndTime(moment, ',');
  line += ",";
  line += address;
  line += ",";
  // The code is cast to 16 bits, so a negative code is printed as its unsigned value, -1 as 65535;
  // a code without a row leaves the last field empty.
  line += std::to_string(static_cast<uint16_t>(code));
  line += ",";
  line += file;
  line += ",";
  line += common::Utf8ToCp1251(ResultText(code));
  return line;
}

std::string ResultLog::FormatStatusLine(std::chrono::system_clock::time_point moment,
                                        std::string_view text) {
  return DateAndTime(moment, ',') + "|" + common::Utf8ToCp1251(text);
}

bool ResultLog::WriteResultLine(std::string_view address, int32_t code, std::string_view file) {
  auto line = FormatResultLine(std::chrono::system_clock::now(), address, code, file);
  // The line is converted back to UTF-8 only for the error message in the process log.
  return Append(line, common::Cp1251ToUtf8(line));
}

bool ResultLog::WriteStatusLine(std::string_view text) {
  return Append(FormatStatusLine(std::chrono::system_clock::now(), text), std::string(text));
}

std::filesystem::path ResultLog::Path() const {
  std::lock_guard guard(lock_);
  return path_;
}

void ResultLog::MoveTo(const std::filesystem::path& logoDir) {
  std::lock_guard guard(lock_);
  path_ = PathIn(logoDir);
}

bool ResultLog::Append(const std::string& line, const std::string& said) {
  std::string error;
  // The path is copied under the lock, so the append itself runs without holding it.
  const auto path = Path();
  if (platform::AppendToRegularFile(path, common::OneLine(line) + "\r\n", error)) return true;
  Log("Не удалось записать в " + path.string() + " (" + error + "): " + said, kLogError);
  return false;
}

}  // namespace runtime
