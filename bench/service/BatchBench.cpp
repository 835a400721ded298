// service_bench: the real service loads one file for all devices, 5,000 PLUs,
// into simulated scales on loopback that answer each record after a delay, as
// real scales do, so that the time of a load is set by the scales. For each
// case it tells the time from the file's arrival to the last result line (the
// watcher's poll wait apart), the service's processor time per exchange beside
// that of a minimal stop-and-wait client against the same scales, and the
// service's peak memory; then the ratios against their targets.
//
// The case "delta" loads 10,000 PLUs into 50 scales at 2 ms with DeltaLoads
// on, first whole and then with 2 % of the prices changed, and tells both
// times; then, in this process, what the records' hashes and the scale's
// state cost per record.
//
//   service_bench [--repeat N] [--idle SECONDS] [SCALES:MS | delta ...]
//
// Without cases it runs 1, 50 and 255 scales at 10 ms, 1 and 50 at 2 ms and
// the delta case (some minutes). Run it on a quiet machine.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/Cp1251.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "service/scalelink/DeltaLoad.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Scale n is 127.0.0.n on port kSocketPort + n, as the service reaches it.
constexpr int kSocketPort = 32000;
constexpr const char* kAddressPrefix = "127.0.0.";
constexpr int kMostScales = 255;
constexpr int kPlus = 5000;
constexpr const char* kFileName = "plu_all.dat";
// The delta case: so many PLUs, one in kDeltaChangedEvery with a new price.
constexpr int kDeltaPlus = 10000;
constexpr int kDeltaChangedEvery = 50;

struct Case {
  int scales = 1;
  int latencyMs = 10;
};

struct Figures {
  Case run;
  int batches = 0;
  Seconds pollWait{};                // file's arrival to the batch's start, mean
  Seconds load{};                    // batch's start to the last result line, mean
  uint64_t exchanges = 0;            // of one batch, all scales
  double serviceCpuPerExchange = 0;  // microseconds
  double clientCpuPerExchange = 0;
  double peakMegabytes = 0;
  std::optional<double> idlePercentOfACore;
};

struct DeltaFigures {
  Seconds full{};
  Seconds delta{};
  uint64_t fullExchanges = 0;
  uint64_t deltaExchanges = 0;
  // Microseconds per record: the processor time with the state in memory
  // (tmpfs), and the time on the clock with the state on the disk, where each
  // load also waits once for the disk to keep the state's untrusted mark.
  double fullStatePerRecord = 0;
  double deltaStatePerRecord = 0;
  double fullStatePerRecordOnDisk = 0;
  double deltaStatePerRecordOnDisk = 0;
};

// The time on the clock, or the processor time of this process.
class Stopwatch {
 public:
  explicit Stopwatch(bool processorTime) : processorTime_(processorTime) {}
  double Microseconds() const {
    if (processorTime_) {
      return static_cast<double>(std::clock() - processorStart_) * 1e6 / CLOCKS_PER_SEC;
    }
    return Seconds(Clock::now() - start_).count() * 1e6;
  }

 private:
  bool processorTime_;
  Clock::time_point start_ = Clock::now();
  std::clock_t processorStart_ = std::clock();
};

constexpr Case kDeltaCase{50, 2};

// PLUs 1 to plus; every repricedEvery-th costs more, when given.
std::string PluFile(int plus = kPlus, int repricedEvery = 0) {
  std::string text;
  for (int plu = 1; plu <= plus; ++plu) {
    const bool repriced = repricedEvery > 0 && plu % repricedEvery == 0;
    text += "A;" + std::to_string(plu) + ";2" + std::to_string(100000 + plu) +
            (repriced ? ";13.10" : ";12.50") + ";0;0;5;Колбаса докторская " + std::to_string(plu) +
            "\r\n";
  }
  return common::Utf8ToCp1251(text);
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(file >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

double Microseconds(std::chrono::microseconds time) {
  return static_cast<double>(time.count());
}

// The simulated scales of one case, each answering after the case's latency.
class Shop {
 public:
  bool Open(const Case& run, std::string& error) {
    for (int n = 1; n <= run.scales; ++n) {
      scalesim::SimulatorOptions options;
      options.addresses = {kAddressPrefix + std::to_string(n)};
      options.port = static_cast<uint16_t>(kSocketPort + n);
      options.latency = std::chrono::milliseconds(run.latencyMs);
      options.keepPackets = false;
      scales_.push_back(std::make_unique<scalesim::ScaleSimulator>(options));
      if (!scales_.back()->Start(error)) return false;
    }
    return true;
  }

  scalesim::Traffic Received() const {
    scalesim::Traffic total;
    for (const auto& scale : scales_) {
      total.packets += scale->Received().packets;
      total.bytes += scale->Received().bytes;
    }
    return total;
  }

 private:
  std::vector<std::unique_ptr<scalesim::ScaleSimulator>> scales_;
};

// The real service on a home of its own whose device list holds the case's scales.
class Service {
 public:
  Service(const Case& run, std::string& error, const std::string& commonKeys = "")
      : home_(fs::temp_directory_path() / ("zevra-service-bench-" + std::to_string(run.scales))),
        scales_(run.scales) {
    fs::remove_all(home_);
    fs::create_directories(home_ / "export");
    const std::string count = std::to_string(scales_);
    std::string devices = "[Devices]\r\nTotalNumber=" + count + "\r\n";
    std::string types = "[DeviceTypes]\r\nTotalNumber=" + count + "\r\n";
    for (int n = 1; n <= scales_; ++n) {
      devices += "Scale" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
      types += "Scale" + std::to_string(n) + "=0\r\n";
    }
    testsupport::WriteFileBytes(
        home_ / "ZEVRASMD.ini",
        std::string("[COMMON]\r\nIPAdress=") + kAddressPrefix +
            "\r\nVerInterval=1\r\nImportType=1\r\nstartLoadStatus=1\r\n" + commonKeys +
            "ExportDir=" + (home_ / "export").string() + "\r\nLogoDir=" + home_.string() +
            "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(kSocketPort) + "\r\n" +
            devices + types + "[DeviceConstBC]\r\nTotalNumber=" + count + "\r\n");
    auto program = platform::ExecutableDirectory() / "ZevraSMD";
    process_ = platform::ChildProcess::Start({{program.string(), "run", "--home", home_.string()},
                                              {},
                                              {{"TMPDIR", (home_ / "tmp").string()}},
                                              home_ / "output.txt"},
                                             error);
    // Settled: its first poll is behind it.
    if (process_) std::this_thread::sleep_for(1500ms);
  }

  // The home stays, for a look at its logs.
  ~Service() {
    if (process_) {
      process_->RequestStop();
      process_->WaitForExit(60s);
    }
  }

  bool Running() { return process_ && !process_->WaitForExit(0ms); }
  platform::ChildProcess& Process() { return *process_; }

  // One batch of the file: false with the reason when it did not end, or not
  // every scale took it.
  bool Load(const std::string& file, Seconds& pollWait, Seconds& load, std::string& error) {
    const fs::path results = home_ / "sclogo.csv";
    const size_t before = SizeOf(results);
    testsupport::WriteFileBytes(home_ / kFileName, file);
    const auto arrived = Clock::now();
    fs::rename(home_ / kFileName, home_ / "export" / kFileName);
    std::optional<Clock::time_point> started;
    size_t size = before;
    std::string lines;
    // The status line of the start and one result line per scale.
    const auto expected = static_cast<size_t>(scales_) + 1;
    for (const auto deadline = arrived + 30min;
         static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')) < expected;) {
      if (Clock::now() > deadline || !Running()) {
        error = "the batch did not end; see " + (home_ / "output.txt").string();
        return false;
      }
      std::this_thread::sleep_for(2ms);
      if (size_t now = SizeOf(results); now != size) {
        if (!started) started = Clock::now();
        size = now;
        lines = testsupport::ReadFileBytes(results).substr(before);
      }
    }
    const auto ended = Clock::now();
    pollWait = *started - arrived;
    load = ended - *started;
    // Date, time, address, code, file: every scale's code must be 0.
    size_t loaded = 0;
    for (size_t at = 0; (at = lines.find(std::string(",0,") + kFileName, at)) != std::string::npos;
         ++at) {
      ++loaded;
    }
    if (loaded != static_cast<size_t>(scales_)) {
      error = std::to_string(loaded) + " of " + std::to_string(scales_) +
              " scales loaded; the result log says:\n" + common::Cp1251ToUtf8(lines);
      return false;
    }
    // The file goes once its results are written; the next batch needs it gone.
    for (int wait = 0; wait < 1000 && fs::exists(home_ / "export" / kFileName); ++wait) {
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

 private:
  static size_t SizeOf(const fs::path& file) {
    std::error_code error;
    auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<size_t>(size);
  }

  fs::path home_;
  int scales_;
  std::unique_ptr<platform::ChildProcess> process_;
};

// The minimal client's processor time per exchange, as many exchanges of the
// same length per scale as the service made.
bool MeasureClient(const Case& run, const scalesim::Traffic& batch, double& perExchange,
                   std::string& error) {
  const uint64_t exchanges = batch.packets / static_cast<uint64_t>(run.scales);
  const uint64_t length = (batch.bytes + batch.packets / 2) / batch.packets;
  auto program = platform::ExecutableDirectory() / "stop_and_wait_client";
  const fs::path output = fs::temp_directory_path() / "zevra-stop-and-wait-client.txt";
  fs::remove(output);
  auto client = platform::ChildProcess::Start(
      {{program.string(), kAddressPrefix, std::to_string(kSocketPort), std::to_string(run.scales),
        std::to_string(exchanges), std::to_string(length)},
       {},
       {},
       output},
      error);
  if (!client) return false;
  auto status = client->WaitForExit(
      std::chrono::milliseconds(60000 + 3 * static_cast<int64_t>(exchanges) * (run.latencyMs + 1)));
  if (status != 0) {
    error = "the stop-and-wait client failed: " + testsupport::ReadFileBytes(output);
    return false;
  }
  perExchange = Microseconds(client->CpuTime()) / static_cast<double>(exchanges * run.scales);
  return true;
}

bool Measure(const Case& run, int repeat, std::optional<Seconds> idle, const std::string& file,
             Figures& figures, std::string& error) {
  figures.run = run;
  Shop shop;
  if (!shop.Open(run, error)) return false;
  scalesim::Traffic batch;
  {
    Service service(run, error);
    if (!service.Running()) {
      if (error.empty()) error = "the service ended at its start";
      return false;
    }
    std::chrono::microseconds cpu{};
    for (int i = 0; i < repeat; ++i) {
      Seconds pollWait, load;
      const auto cpuBefore = service.Process().CpuTime();
      const auto trafficBefore = shop.Received();
      if (!service.Load(file, pollWait, load, error)) return false;
      cpu += service.Process().CpuTime() - cpuBefore;
      batch.packets = shop.Received().packets - trafficBefore.packets;
      batch.bytes = shop.Received().bytes - trafficBefore.bytes;
      figures.pollWait += pollWait / repeat;
      figures.load += load / repeat;
      ++figures.batches;
    }
    figures.exchanges = batch.packets;
    figures.serviceCpuPerExchange =
        Microseconds(cpu) / static_cast<double>(batch.packets * static_cast<uint64_t>(repeat));
    figures.peakMegabytes = static_cast<double>(service.Process().PeakResidentBytes()) / (1 << 20);
    if (idle) {
      const auto cpuBefore = service.Process().CpuTime();
      std::this_thread::sleep_for(*idle);
      figures.idlePercentOfACore =
          100 * Seconds(service.Process().CpuTime() - cpuBefore).count() / idle->count();
    }
  }
  return MeasureClient(run, batch, figures.clientCpuPerExchange, error);
}

// What the records' hashes and the scale's state cost per record, in this
// process, with the state in folder: a full load into an empty state, then a
// load in which one record in kDeltaChangedEvery differs. Records of the given
// length, as the service sent.
std::pair<double, double> StateCostPerRecord(const fs::path& folder, size_t recordLength,
                                             bool processorTime) {
  const fs::path home = folder / "zevra-service-bench-state";
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string address = "127.0.0.1";
  const scalelink::ScaleLog log(address);
  std::vector<std::vector<uint8_t>> records(kDeltaPlus, std::vector<uint8_t>(recordLength));
  for (size_t i = 0; i < records.size(); ++i) {
    for (size_t at = 0; at < recordLength; ++at) records[i][at] = static_cast<uint8_t>(i * 31 + at);
  }
  const auto perRecord = [&](int changedEvery) {
    scalelink::DeltaLoad load(log, {.home = home, .address = address, .today = 20000});
    const Stopwatch stopwatch(processorTime);
    load.Begin();
    for (int plu = 1; plu <= kDeltaPlus; ++plu) {
      std::vector<uint8_t>& record = records[static_cast<size_t>(plu - 1)];
      if (changedEvery > 0 && plu % changedEvery == 0) record.back() ^= 1;
      if (!load.Unchanged(plu, record)) load.Acknowledged();
    }
    load.Record();
    return stopwatch.Microseconds() / kDeltaPlus;
  };
  const double full = perRecord(0);
  const double delta = perRecord(kDeltaChangedEvery);
  fs::remove_all(home);
  return {full, delta};
}

// The real service with DeltaLoads on loads the file whole into fresh scales,
// then the same file with 2 % of its prices changed.
bool MeasureDelta(DeltaFigures& figures, std::string& error) {
  Shop shop;
  if (!shop.Open(kDeltaCase, error)) return false;
  {
    Service service(kDeltaCase, error, "DeltaLoads=1\r\n");
    if (!service.Running()) {
      if (error.empty()) error = "the service ended at its start";
      return false;
    }
    Seconds pollWait;
    const scalesim::Traffic before = shop.Received();
    if (!service.Load(PluFile(kDeltaPlus), pollWait, figures.full, error)) return false;
    const scalesim::Traffic middle = shop.Received();
    if (!service.Load(PluFile(kDeltaPlus, kDeltaChangedEvery), pollWait, figures.delta, error)) {
      return false;
    }
    figures.fullExchanges = middle.packets - before.packets;
    figures.deltaExchanges = shop.Received().packets - middle.packets;
    const size_t recordLength = (middle.bytes - before.bytes) / figures.fullExchanges;
    std::tie(figures.fullStatePerRecord, figures.deltaStatePerRecord) =
        StateCostPerRecord("/dev/shm", recordLength, true);
    std::tie(figures.fullStatePerRecordOnDisk, figures.deltaStatePerRecordOnDisk) =
        StateCostPerRecord(fs::temp_directory_path(), recordLength, false);
  }
  return true;
}

void PrintHeader() {
  std::printf("%6s %5s %7s %9s %9s %9s %9s %12s %12s %8s\n", "scales", "ms", "batches", "exchanges",
              "poll s", "load s", "wall s", "service us", "client us", "peak MB");
}

void PrintRow(const Figures& f) {
  std::printf("%6d %5d %7d %9llu %9.2f %9.2f %9.2f %12.1f %12.1f %8.1f\n", f.run.scales,
              f.run.latencyMs, f.batches, static_cast<unsigned long long>(f.exchanges),
              f.pollWait.count(), f.load.count(), (f.pollWait + f.load).count(),
              f.serviceCpuPerExchange, f.clientCpuPerExchange, f.peakMegabytes);
  std::fflush(stdout);
}

const Figures* Find(const std::vector<Figures>& all, int scales, int latencyMs) {
  for (const auto& f : all) {
    if (f.run.scales == scales && f.run.latencyMs == latencyMs) return &f;
  }
  return nullptr;
}

void PrintTarget(const std::string& what, double value, const char* unit, bool met,
                 const std::string& target) {
  std::printf("  %-52s %8.2f%-9s %-14s %s\n", what.c_str(), value, unit, target.c_str(),
              met ? "met" : "MISSED");
}

void PrintTargets(const std::vector<Figures>& all) {
  std::printf("\nTargets (load time: from the batch's start, the poll wait left out)\n");
  for (auto [scales, latencyMs, most] : {std::tuple{255, 10, 1.1}, std::tuple{50, 2, 1.2}}) {
    const Figures* many = Find(all, scales, latencyMs);
    const Figures* one = Find(all, 1, latencyMs);
    if (!many || !one) continue;
    double ratio = many->load / one->load;
    char target[32];
    std::snprintf(target, sizeof target, "<= %.1f", most);
    PrintTarget(std::to_string(scales) + " scales at " + std::to_string(latencyMs) +
                    " ms, load time / one scale's",
                ratio, "", ratio <= most, target);
  }
  if (const Figures* shop = Find(all, kMostScales, 10)) {
    PrintTarget("peak resident memory at 255 scales", shop->peakMegabytes, " MB",
                shop->peakMegabytes < 150, "< 150 MB");
  }
  for (const auto& f : all) {
    double ratio = f.serviceCpuPerExchange / f.clientCpuPerExchange;
    PrintTarget(std::to_string(f.run.scales) + " scales at " + std::to_string(f.run.latencyMs) +
                    " ms, CPU per exchange / minimal client's",
                ratio, "", ratio <= 1.5, "<= 1.5");
  }
  for (const auto& f : all) {
    if (!f.idlePercentOfACore) continue;
    PrintTarget("idle after the loads, " + std::to_string(f.run.scales) + " scales",
                *f.idlePercentOfACore, " % core", *f.idlePercentOfACore < 0.5, "< 0.5 %");
  }
}

void PrintDelta(const DeltaFigures& f) {
  std::printf("\nDelta loads: %d PLUs, 1 in %d repriced, %d scales at %d ms\n", kDeltaPlus,
              kDeltaChangedEvery, kDeltaCase.scales, kDeltaCase.latencyMs);
  std::printf("  %-12s %9.2f s %9llu exchanges\n", "full load", f.full.count(),
              static_cast<unsigned long long>(f.fullExchanges));
  std::printf("  %-12s %9.2f s %9llu exchanges\n", "delta load", f.delta.count(),
              static_cast<unsigned long long>(f.deltaExchanges));
  const double faster = f.full / f.delta;
  PrintTarget("delta load: full load's time / delta load's", faster, " x", faster >= 20, ">= 20");
  PrintTarget("hashes and state per record, full load (CPU)", f.fullStatePerRecord, " us",
              f.fullStatePerRecord < 1, "< 1 us");
  PrintTarget("hashes and state per record, delta load (CPU)", f.deltaStatePerRecord, " us",
              f.deltaStatePerRecord < 1, "< 1 us");
  std::printf("  on the clock, the state on the disk, one synced write a load: %.2f us, %.2f us\n",
              f.fullStatePerRecordOnDisk, f.deltaStatePerRecordOnDisk);
}

bool ParseNumber(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool ParseCase(std::string_view text, Case& run) {
  auto colon = text.find(':');
  return colon != std::string_view::npos && ParseNumber(text.substr(0, colon), run.scales) &&
         ParseNumber(text.substr(colon + 1), run.latencyMs) && run.scales >= 1 &&
         run.scales <= kMostScales;
}

int Usage() {
  std::cerr << "usage: service_bench [--repeat N] [--idle SECONDS] [SCALES:MS | delta ...]\n"
               "  SCALES 1 to 255 simulated scales answering each record after MS ms;\n"
               "  delta: 10,000 PLUs into 50 scales at 2 ms, whole and then 2 % changed;\n"
               "  by default 1:10 50:10 255:10 1:2 50:2 delta, each batch once, 10 s idle\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 1;
  int idleSeconds = 10;
  std::vector<Case> cases;
  bool delta = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    Case run;
    if (argument == "delta") {
      delta = true;
    } else if ((argument == "--repeat" || argument == "--idle") && i + 1 < argc) {
      if (!ParseNumber(argv[++i], argument == "--repeat" ? repeat : idleSeconds)) return Usage();
    } else if (ParseCase(argument, run)) {
      cases.push_back(run);
    } else {
      return Usage();
    }
  }
  if (repeat < 1) return Usage();
  if (cases.empty() && !delta) {
    cases = {{1, 10}, {50, 10}, {kMostScales, 10}, {1, 2}, {50, 2}};
    delta = true;
  }
  // The service is idle long after its largest load.
  size_t largest = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].scales > cases[largest].scales) largest = i;
  }

  std::printf("One file for all devices, %d PLUs; load average before: %s\n", kPlus,
              LoadAverage().c_str());
  PrintHeader();
  const std::string file = PluFile();
  std::vector<Figures> all;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::optional<Seconds> idle;
    if (i == largest && idleSeconds > 0) idle = Seconds(idleSeconds);
    Figures figures;
    std::string error;
    if (!Measure(cases[i], repeat, idle, file, figures, error)) {
      std::fprintf(stderr, "%d scales at %d ms: %s\n", cases[i].scales, cases[i].latencyMs,
                   error.c_str());
      return 1;
    }
    PrintRow(figures);
    all.push_back(figures);
  }
  PrintTargets(all);
  if (delta) {
    DeltaFigures figures;
    std::string error;
    if (!MeasureDelta(figures, error)) {
      std::fprintf(stderr, "delta loads: %s\n", error.c_str());
      return 1;
    }
    PrintDelta(figures);
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return 0;
}
