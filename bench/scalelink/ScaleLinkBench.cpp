// Cost of the PLU records: building one packet for each model, and sending
// 10,000 of them to the simulated scale compared with the plain stop-and-wait
// exchange of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "common/Cp1251.h"
#include "platform/Socket.h"
#include "scaleproto/ScaleConnection.h"
#include "service/scalelink/ListTransmission.h"
#include "service/scalelink/PluDatabase.h"
#include "service/scalelink/PluRecordBuilder.h"
#include "tools/scalesim/ScaleSimulator.h"

namespace scalelink {
namespace {

constexpr int kRecords = 10000;
constexpr const char* kAddress = "127.0.0.93";

// A PLU as shops send it: a long Russian name, ingredients, a glaze value.
importfile::UploadRecords SampleLists(int count) {
  importfile::UploadRecords lists;
  for (int plu = 1; plu <= count; ++plu) {
    std::string number = std::to_string(plu);
    lists.PluLines.push_back(";" + number +
                             common::Utf8ToCp1251(";2012345;123.45;0;0;5;Колбаса докторская "
                                                  "вареная высший сорт ГОСТ"));
    lists.Ingredients.Set(number, common::Utf8ToCp1251("свинина;говядина;яйца;молоко;соль"));
    lists.Glaze.Set(number, "12.5");
  }
  return lists;
}

PluSettings SampleSettings(int deviceType) {
  PluSettings settings;
  settings.deviceType = deviceType;
  settings.line.importType = 1;
  settings.textToOem = true;
  return settings;
}

void BM_BuildPluPacket(benchmark::State& state) {
  PluSettings settings = SampleSettings(static_cast<int>(state.range(0)));
  auto lists = SampleLists(1);
  ScaleConnection link(kAddress, 2093, settings.Traits(), false, {});
  PluRecordBuilder builder(settings, link.Logger());
  importfile::PluLineState lineState;
  for (auto _ : state) {
    bool built = builder.BuildPluRecord(lists.PluLines[0], lineState, lists);
    benchmark::DoNotOptimize(built);
    benchmark::DoNotOptimize(link.PreparePluPacket(builder.RecordBytes()));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(settings.Traits().model));
}
BENCHMARK(BM_BuildPluPacket)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// The physical limit of the exchange: send a packet, read its one-byte reply.
double MinimalClient(uint16_t port, std::span<const std::vector<uint8_t>> packets) {
  std::string error;
  auto connection =
      platform::TcpConnection::Connect(kAddress, port, std::chrono::seconds(5), error);
  if (!connection) return 0;
  auto start = std::chrono::steady_clock::now();
  uint8_t reply = 0;
  for (const auto& packet : packets) {
    if (!connection->SendAll(packet, std::chrono::seconds(5)) ||
        connection->Receive(std::span(&reply, 1), std::chrono::seconds(5)) != 1 || reply != 6) {
      return 0;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The PLU list step of the service, parsing, encoding and sending each line.
double ServiceClient(uint16_t port, const PluSettings& settings, importfile::UploadRecords lists) {
  ListSettings listSettings;
  ScaleConnection link(kAddress, port, settings.Traits(), false,
                       [](const std::string&) { return true; });
  if (!link.StartConnection()) return 0;
  CsvFileSet files(std::filesystem::temp_directory_path(), kAddress, *settings.Traits().ftp);
  TcpRecordTransport transport(link, files, settings, {});
  ListTransmitter steps(link, transport, settings, listSettings, lists);
  auto start = std::chrono::steady_clock::now();
  if (!steps.TransmitPluList()) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 10,000 records by each client, in alternating chunks of 1,000 so that both
// meet the same load of the machine.
void BM_Transmit10000Plus(benchmark::State& state) {
  constexpr int kChunk = 1000;
  scalesim::SimulatorOptions options;
  options.addresses = {kAddress};
  options.port = 0;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  if (!scale.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  PluSettings settings = SampleSettings(0);
  auto chunkLists = SampleLists(kChunk);
  // The same bytes for the minimal client, built beforehand.
  std::vector<std::vector<uint8_t>> packets;
  {
    auto lists = chunkLists;
    ScaleConnection link(kAddress, scale.Port(), settings.Traits(), false, {});
    PluRecordBuilder builder(settings, link.Logger());
    importfile::PluLineState lineState;
    for (const auto& line : lists.PluLines) {
      builder.BuildPluRecord(line, lineState, lists);
      size_t length = link.PreparePluPacket(builder.RecordBytes());
      packets.emplace_back(link.PacketBuffer().begin(), link.PacketBuffer().begin() + length);
    }
  }
  double serviceSeconds = 0, minimalSeconds = 0;
  for (auto _ : state) {
    double service = 0, minimal = 0;
    for (int chunk = 0; chunk < kRecords / kChunk; ++chunk) {
      // Either client goes first in every other chunk: the first meets a colder scale.
      double s = 0, m = 0;
      if (chunk % 2 == 0) s = ServiceClient(scale.Port(), settings, chunkLists);
      m = MinimalClient(scale.Port(), packets);
      if (chunk % 2 == 1) s = ServiceClient(scale.Port(), settings, chunkLists);
      if (s == 0 || m == 0) {
        state.SkipWithError("the exchange failed");
        return;
      }
      service += s;
      minimal += m;
    }
    serviceSeconds += service;
    minimalSeconds += minimal;
    state.SetIterationTime(service);
  }
  double runs = static_cast<double>(state.iterations());
  state.counters["service_rec_per_s"] = kRecords * runs / serviceSeconds;
  state.counters["minimal_rec_per_s"] = kRecords * runs / minimalSeconds;
  state.counters["ratio"] = minimalSeconds / serviceSeconds;
}
BENCHMARK(BM_Transmit10000Plus)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Storing the PLUs of a 1,000-PLU load in a keyboard mode's database: each
// store committed alone (argument 0) or the list in one transaction (1).
void BM_StoreLoadedPlus(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "zevra-bench-1270093.db";
  const std::string name = common::Utf8ToCp1251("Колбаса докторская вареная высший сорт");
  ScaleLog log(kAddress);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    PluDatabase database(log);
    database.OpenDatabase(file);
    state.ResumeTiming();
    {
      std::optional<PluDatabase::StoreTransaction> stores;
      if (state.range(0) == 1) stores.emplace(&database);
      for (int plu = 1; plu <= 1000; ++plu) database.StorePlu(plu, name);
    }
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_StoreLoadedPlus)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scalelink

BENCHMARK_MAIN();
