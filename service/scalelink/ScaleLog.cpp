/*
 * Writes one scale's log lines through runtime::Log, either with the fixed per-scale prefix or as
 * raw text.
 */
#include "service/scalelink/ScaleLog.h"

#include "service/runtime/Log.h"

namespace scalelink {

ScaleLog::ScaleLog(const std::string& address)
    : prefix_(std::string(24, ' ') + "ScaleThread " + address) {}

void ScaleLog::operator()(std::string_view text, int level) const {
  std::string line = prefix_;
  // Adds a single space between the prefix and text that does not already start with one.
  if (!text.starts_with(' ')) line += ' ';
  line += text;
  Raw(line, level);
}

bool ScaleLog::Passes(int level) {
  return runtime::LogWriter::Passes(level, runtime::LogWriter::Instance().DebugMode());
}

void ScaleLog::Raw(std::string_view text, int level) const {
  runtime::Log(text, level);
}

}  // namespace scalelink
