#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scaleproto/FtpUploader.h"
#include "scaleproto/ScaleConnection.h"
#include "service/import/UploadRecords.h"
#include "service/runtime/Settings.h"
#include "service/scalelink/ListTransmission.h"

namespace scalelink {

// Everything one scale's load needs; the thread keeps its own copy.
struct ScaleLoadArguments {
  runtime::EngineSettings engine;
  runtime::BatchSettings batch;
  runtime::DeviceEntry device;
  std::string address;
  int port = 0;                     // SocketPort plus the device number: may lie outside 1-65535
  importfile::UploadRecords lists;  // with LabelFiles for a label-only load

  std::filesystem::path home;                // the service's folder
  std::filesystem::path temporaryDirectory;  // CSV files and the configurator's answer
  // Accounts and pauses of the FTP uploads; port, time-out and switches come
  // from the settings above.
  media::FtpUploadSettings ftp;

  // Tests shorten or replace these; the scales need the defaults.
  ReachabilityCheck reachable = PingAnswers;
  LinkTimeouts timeouts;
  ListTransmitter::Clock clock = ListTransmitter::LocalNow;
  std::chrono::milliseconds configuratorWait{20000};
  std::chrono::milliseconds configuratorPoll{50};
};

// The load of one scale on a thread of its own, started at once: the
// configurator phase, the CSV files, the connection, then a picture-only, a
// label-only or a data load. The creator waits for it and reads its result code.
class TScaleClnt {
 public:
  // A data load, or a label-only load when the lists hold label files.
  explicit TScaleClnt(ScaleLoadArguments arguments);
  // Pictures only: the named files go to the scale over TCP; the lists are not used.
  TScaleClnt(ScaleLoadArguments arguments, std::vector<std::string> imageFiles);
  ~TScaleClnt();
  TScaleClnt(const TScaleClnt&) = delete;
  TScaleClnt& operator=(const TScaleClnt&) = delete;

  // Waits for the end of the load; every call gives the same result code.
  int32_t WaitFor();
  // What the load sent over its TCP connection; read after WaitFor.
  uint64_t BytesSent() const { return bytesSent_; }

  // Mode flags of a load, derived from the device and the settings.
  struct Modes {
    bool csvMode = false;
    bool ftpMode = false;
    bool twoGroupMode = false;
    bool oneByOneBench = false;
    bool rangeMode = false;
  };
  static Modes DeriveModes(const ScaleLoadArguments& arguments);

 private:
  class Load;

  void Start();

  ScaleLoadArguments arguments_;
  std::vector<std::string> imageFiles_;
  int32_t returnValue_ = 0;
  uint64_t bytesSent_ = 0;
  std::mutex waitLock_;
  std::thread thread_;
};

}  // namespace scalelink
