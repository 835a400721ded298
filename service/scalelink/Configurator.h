#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Process.h"
#include "scaleproto/ScaleLog.h"

namespace scalelink {

// The configurator program beside the service, started for one scale.
inline constexpr std::string_view kConfiguratorProgram = "CZevraSimple";

struct ConfiguratorSettings {
  std::filesystem::path home;  // the service's folder: the program lies there and runs there
  std::filesystem::path temporaryDirectory;  // where the program leaves "<address>.q"
  std::chrono::milliseconds wait{20000};
  std::chrono::milliseconds poll{50};
};

// Has the configurator upload the shop name, label formats and pictures to one
// scale and reads what it reports. The result code: 0 when it reported
// success or reported nothing in time, 22 when the program is missing, 10000
// when its answer is no small regular file of the service's user, else the
// stage it failed in (10000, 20000 or 30000) plus its error number.
class ConfiguratorRun {
 public:
  ConfiguratorRun(ConfiguratorSettings settings, std::string address, const ScaleLog& log);
  // A configurator still running when the load ends is stopped with it, and
  // with every program it started.
  ~ConfiguratorRun();
  ConfiguratorRun(const ConfiguratorRun&) = delete;
  ConfiguratorRun& operator=(const ConfiguratorRun&) = delete;

  int32_t RunConfigurator();

  // The result code of a result file's text.
  static int32_t ResultOfFile(std::string_view text);

 private:
  std::filesystem::path ResultFile() const;

  ConfiguratorSettings settings_;
  std::string address_;
  const ScaleLog& log_;
  std::unique_ptr<platform::ChildProcess> process_;
};

}  // namespace scalelink
