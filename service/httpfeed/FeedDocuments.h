#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "service/runtime/LoadFigures.h"
#include "service/runtime/ServiceStatus.h"

namespace httpfeed {

// A device of the settings with what its loads left.
struct FeedDevice {
  int number = 0;
  std::string address;
  std::string model;
  std::string transport;  // "tcp" or "ftp"
  runtime::DeviceFigures figures;
};

// Files waiting in the export folder and in the two folders beside it.
struct WaitingFiles {
  size_t exportDir = 0;
  size_t badfiles = 0;
  size_t unsent = 0;
};

// Everything the feed's documents show, copied at one moment.
struct FeedSnapshot {
  std::string version;
  runtime::ServiceStatus::Activity activity;
  WaitingFiles waiting;
  std::vector<FeedDevice> devices;  // in the order of the settings
  runtime::FeedFigures figures;
};

// GET /status: the service, its folders and its devices as JSON. Names no
// account, password or folder path.
std::string StatusJson(const FeedSnapshot& snapshot);

// GET /metrics: the Prometheus text format.
std::string MetricsText(const FeedSnapshot& snapshot);

// GET /: the page that shows /status as a table and refreshes itself.
const std::string& StatusPage();

}  // namespace httpfeed
