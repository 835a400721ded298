/*
 * Formats one scale's log lines as the fixed prefix, a separating space unless the text starts
 * with one, then the text, and passes each line to the shared log sink.
 */
#include "scaleproto/ScaleLog.h"

#include "scaleproto/LogSink.h"

namespace scalelink {

ScaleLog::ScaleLog(const std::string& address)
    : prefix_(std::string(24, ' ') + "ScaleThread " + address) {}

void ScaleLog::operator()(std::string_view text, int level) const {
  std::string line = prefix_;
  if (!text.starts_with(' ')) line += ' ';
  line += text;
  Raw(line, level);
}

bool ScaleLog::Passes(int level) {
  return LogPasses(level);
}

void ScaleLog::Raw(std::string_view text, int level) const {
  WriteLog(text, level);
}

}  // namespace scalelink
