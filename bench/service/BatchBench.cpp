// One file for all devices, 5,000 PLUs, loaded by the real service into 1 or 50
// simulated scales: wall time from the file's arrival to the last result line,
// and the service's peak memory.
#include <benchmark/benchmark.h>

#include <thread>

#include "common/Cp1251.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSocketPort = 32000;
constexpr int kPlus = 5000;

std::string PluFile() {
  std::string text;
  for (int plu = 1; plu <= kPlus; ++plu) {
    text += "A;" + std::to_string(plu) + ";2" + std::to_string(100000 + plu) +
            ";12.50;0;0;5;Колбаса докторская " + std::to_string(plu) + "\r\n";
  }
  return common::Utf8ToCp1251(text);
}

size_t CountLines(const fs::path& file) {
  auto text = testsupport::ReadFileBytes(file);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

void WholeBatch(benchmark::State& state) {
  const int scales = static_cast<int>(state.range(0));
  const fs::path home = fs::temp_directory_path() / ("zevra-batch-bench-" + std::to_string(scales));
  fs::remove_all(home);
  fs::create_directories(home / "export");
  std::string devices = "[Devices]\r\nTotalNumber=" + std::to_string(scales) + "\r\n";
  std::string types = "[DeviceTypes]\r\nTotalNumber=" + std::to_string(scales) + "\r\n";
  std::vector<std::unique_ptr<scalesim::ScaleSimulator>> simulators;
  for (int n = 1; n <= scales; ++n) {
    devices += "Scale" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
    types += "Scale" + std::to_string(n) + "=0\r\n";
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0." + std::to_string(n)};
    options.port = static_cast<uint16_t>(kSocketPort + n);
    simulators.push_back(std::make_unique<scalesim::ScaleSimulator>(options));
    std::string error;
    if (!simulators.back()->Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  testsupport::WriteFileBytes(
      home / "ZEVRASMD.ini",
      "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\nExportDir=" +
          (home / "export").string() + "\r\nLogoDir=" + home.string() +
          "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(kSocketPort) + "\r\n" +
          devices + types + "[DeviceConstBC]\r\nTotalNumber=" + std::to_string(scales) + "\r\n");
  std::string error;
  auto program = platform::ExecutableDirectory() / "ZevraSMD";
  auto service = platform::ChildProcess::Start({{program.string(), "run", "--home", home.string()},
                                                {},
                                                {{"TMPDIR", (home / "tmp").string()}},
                                                home / "output.txt"},
                                               error);
  if (!service) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::this_thread::sleep_for(500ms);
  const auto file = PluFile();
  size_t linesBefore = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    testsupport::WriteFileBytes(home / "export" / "plu_all.dat", file);
    // The status line of the start plus one result line per scale.
    while (CountLines(home / "sclogo.csv") < linesBefore + 1 + static_cast<size_t>(scales)) {
      std::this_thread::sleep_for(5ms);
    }
    linesBefore = CountLines(home / "sclogo.csv") - 1;
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["peak_MB"] = static_cast<double>(service->PeakResidentBytes()) / (1 << 20);
  state.counters["PLU_records_per_s"] = benchmark::Counter(
      static_cast<double>(kPlus) * scales * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  service->RequestStop();
  service->WaitForExit(60s);
  fs::remove_all(home);
}

// The poll interval (1 s) is part of each measured time, the same in both cases.
BENCHMARK(WholeBatch)
    ->Arg(1)
    ->Arg(50)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
