/*
 * Hosts the converter. The constructor reads the settings from the service's ini file, records why
 * they refuse a start, and logs each IPLookupTable entry refused for having a folder part. When
 * nothing is refused and the interval is positive, it starts a thread that waits on the stop event
 * for that many seconds and, each time the wait times out, runs one conversion cycle. Each cycle
 * builds a fresh TConverter, whose report for each file is appended to LogDir/converterlog.csv.
 * Stop sets the event and joins the thread, and the destructor calls it.
 */
#include "service/converter/EngineConverter.h"

#include <exception>
#include <fstream>
#include <vector>

#include "service/runtime/Log.h"

namespace converter {

namespace fs = std::filesystem;

namespace {

// A throw from reading is logged and turned into a value-initialized ConverterSettings, so a bad
// section does not abort construction through this call. That value's refusal and interval then
// decide whether the timer starts.
ConverterSettings ReadSettingsOrIdle(platform::IniFile& ini, const fs::path& home) {
  try {
    return ReadConverterSettings(ini, home);
  } catch (const std::exception& e) {
    runtime::Log(std::string("Converter: settings not read: ") + e.what(), runtime::kLogError);
    return {};
  }
}

}  // namespace

// The initializers depend on declaration order in the header: ini_ must exist before settings_
// reads it, and settings_ before WhyRefused looks at it.
TEngineConverter::TEngineConverter(const runtime::ServicePaths& paths)
    : ini_(paths.IniFile()),
      settings_(ReadSettingsOrIdle(ini_, paths.home)),
      refusal_(WhyRefused(settings_)) {
  std::vector<std::string> refused;
  // The table is parsed here only to log its refused entries. The parsed entries are discarded.
  ParseLookupTable(settings_.ipLookupTable, settings_.importFileType, settings_.separator,
                   &refused);
  for (const auto& entry : refused) {
    runtime::Log(
        "Converter: IPLookupTable entry \"" + entry + "\" refused: its file name has a folder part",
        runtime::kLogError);
  }
  // The thread starts last, so Run sees fully built members. Without it, Stop finds timer_ not
  // joinable and skips the join.
  if (refusal_.empty() && settings_.interval > 0) timer_ = std::thread([this] { Run(); });
}

TEngineConverter::~TEngineConverter() {
  Stop();
}

void TEngineConverter::Stop() {
  // Setting the event first wakes the wait in Run, so the join does not wait out the remaining
  // interval.
  stop_.Set();
  if (timer_.joinable()) timer_.join();
}

void TEngineConverter::Run() {
  while (!stop_.Wait(std::chrono::seconds(settings_.interval))) OnTimerTick();
}

void TEngineConverter::OnTimerTick() {
  // Each tick gets a new TConverter over the host's settings_ and ini_.
  TConverter converter(settings_, ini_);
  converter.OnConverted = [this](std::string_view file, ConversionResult result) {
    WriteConverterLog(file, result);
  };
  converter.Convert();
}

void TEngineConverter::WriteConverterLog(std::string_view file, ConversionResult result) {
  // No line is written for a cycle with nothing to convert.
  if (result == ConversionResult::kNothing) return;
  std::error_code ignored;  // a folder that cannot be made fails the open below
  fs::create_directory(settings_.logDir, ignored);
  const fs::path path = settings_.logDir / "converterlog.csv";
  // Binary append mode adds each line after the earlier ones, with no newline translation.
  std::ofstream log(path, std::ios::binary | std::ios::app);
  log << ConverterLogLine(std::chrono::system_clock::now(), file, result);
  log.flush();
  if (!log) runtime::Log("Converter: cannot write " + path.string(), runtime::kLogError);
}

}  // namespace converter
