#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Event.h"
#include "platform/IniFile.h"
#include "service/converter/Converter.h"
#include "service/converter/ConverterSettings.h"
#include "service/runtime/Engine.h"

namespace converter {

// The converter host: reads its settings once at service start and runs one
// conversion cycle per tick of its timer, on a thread of its own, until stopped.
class TEngineConverter : public runtime::EnginePart {
 public:
  // Starts the timer at once; an Interval of 0 (or a first start, which only
  // writes the section) leaves the converter idle, and so does a refusal.
  explicit TEngineConverter(const runtime::ServicePaths& paths);
  ~TEngineConverter() override;
  TEngineConverter(const TEngineConverter&) = delete;
  TEngineConverter& operator=(const TEngineConverter&) = delete;

  void Stop() override;

  // One cycle: converts what waits and logs each file converted or failed.
  void OnTimerTick();
  // Appends a line to LogDir/converterlog.csv; nothing for kNothing.
  void WriteConverterLog(std::string_view file, ConversionResult result);

  const ConverterSettings& Settings() const { return settings_; }
  // Why the settings stop the service's start; empty when they do not.
  const std::string& Refusal() const { return refusal_; }

 private:
  void Run();

  platform::IniFile ini_;
  ConverterSettings settings_;
  std::string refusal_;
  platform::Event stop_;
  std::thread timer_;
};

}  // namespace converter
