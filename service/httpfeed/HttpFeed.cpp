/*
 * Answers the feed's three paths for the engine. Each /status or /metrics request builds a fresh
 * FeedSnapshot and hands it to the document builders. The snapshot holds the engine's version,
 * activity and load figures, the file counts of the export folder and its two subfolders, and the
 * device list read from the settings file.
 */
#include "service/httpfeed/HttpFeed.h"

#include <filesystem>

#include "scaleproto/ModelTraits.h"
#include "service/runtime/ExportFolder.h"
#include "service/runtime/LoadReports.h"
#include "service/runtime/SettingsFile.h"

namespace httpfeed {
namespace {

namespace fs = std::filesystem;

// Counts entries that are not folders; errors go to the error_code instead of throwing, so a
// missing folder gives 0.
size_t FilesIn(const fs::path& folder) {
  std::error_code error;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_directory(error)) ++count;
  }
  return count;
}

// The devices as the reports number them, with the model and transport that
// each batch reads for the same position.
std::vector<FeedDevice> ListedDevices(const platform::IniFile& ini) {
  bool usePrefix = false;
  // UsePrefix changes how the device list is read, so it is read first, for the report occasion.
  runtime::SettingsFile(ini, runtime::Occasion::kReport)
      .Read(runtime::Setting::kUsePrefix, usePrefix);
  auto reported = runtime::ReadReportedDevices(ini, 0).devices;
  auto entries = runtime::ReadDeviceList(ini, usePrefix, 0, 0);
  std::vector<FeedDevice> devices;
  // The reported list decides which devices are shown. Model and transport are matched by
  // position; a device past the end of the batch list keeps both empty. The transport is "ftp"
  // only when tcpFtp is 1, else "tcp".
  for (size_t i = 0; i < reported.size(); ++i) {
    FeedDevice device;
    device.number = reported[i].number;
    device.address = reported[i].address;
    if (i < entries.size()) {
      device.model = std::string(scalelink::TraitsOf(entries[i].type).model);
      device.transport = entries[i].options.tcpFtp == 1 ? "ftp" : "tcp";
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

THttpFeed::THttpFeed(runtime::TEngine& engine, uint16_t port, runtime::SessionServerOptions options)
    : engine_(engine),
      ini_(engine.Paths().IniFile()),
      server_(port, std::move(options), [this](std::string_view path) { return Answer(path); }) {}

HttpResponse THttpFeed::Answer(std::string_view path) {
  if (path == "/status") {
    return {.contentType = "application/json; charset=utf-8", .body = StatusJson(TakeSnapshot())};
  }
  if (path == "/metrics") {
    return {.contentType = "text/plain; version=0.0.4; charset=utf-8",
            .body = MetricsText(TakeSnapshot())};
  }
  // The page is static and needs no snapshot; any other path, with its query already stripped,
  // gets 404.
  if (path == "/") return {.contentType = "text/html; charset=utf-8", .body = StatusPage()};
  return {.status = 404, .body = "404 Not Found\n"};
}

FeedSnapshot THttpFeed::TakeSnapshot() {
  FeedSnapshot snapshot;
  snapshot.version = engine_.Version();
  snapshot.activity = engine_.Status().Now();
  fs::path exportDir = engine_.Settings().Engine().exportDir;
  snapshot.waiting = {.exportDir = FilesIn(exportDir),
                      .badfiles = FilesIn(runtime::SubfolderNoCase(exportDir, "Badfiles")),
                      .unsent = FilesIn(runtime::SubfolderNoCase(exportDir, "unsent"))};
  snapshot.figures = engine_.Figures().Copy();
  snapshot.devices = ListedDevices(ini_);
  for (auto& device : snapshot.devices) {
    // Figures are keyed by address; a device with no loads keeps its default-constructed figures.
    auto found = snapshot.figures.devices.find(device.address);
    if (found != snapshot.figures.devices.end()) device.figures = found->second;
  }
  return snapshot;
}

}  // namespace httpfeed
