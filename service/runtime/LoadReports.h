#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/IniFile.h"
#include "platform/Socket.h"
#include "service/runtime/Engine.h"
#include "service/runtime/LogBurst.h"
#include "service/runtime/SessionServer.h"

namespace runtime {

// The device count of a report is one byte.
inline constexpr size_t kMaxReportedDevices = 255;

// A device as the reports name it: its address and the key of its results.
struct ReportedDevice {
  uint8_t number = 0;     // Devices.Scale<i>, low byte
  std::string address;    // dotted text, may be no address at all
  std::string resultKey;  // DeviceResults key; keyboard results under resultKey + "x"
};

// The devices of ZEVRASMD.ini for the reports, at most kMaxReportedDevices.
struct ReportedDevices {
  std::vector<ReportedDevice> devices;
  // False when USEPREFIX is off and FULLIPS does not list exactly every device;
  // the devices without an entry then have no address and no key.
  bool complete = true;
};
ReportedDevices ReadReportedDevices(const platform::IniFile& ini, int totalNumberDefault);

// The state word: 2 idle, 3 loading or files waiting, plus 0x80 with files in
// Badfiles, plus 0x100 while the configurator holds the batches.
std::vector<uint8_t> BuildStateWord(bool exportRunning, bool locked,
                                    const std::filesystem::path& exportDir);
// FF FF FF FF, the count, the device numbers and their last results (3 unknown).
std::vector<uint8_t> BuildDeviceReport(const platform::IniFile& ini);
// The count, the addresses, the load results and the keyboard results; nothing
// when the device list cannot be told.
std::optional<std::vector<uint8_t>> BuildStatusReply(const platform::IniFile& ini,
                                                     bool exportRunning);

// Sends the state word and the device report to MonitorIP every period. A
// MonitorIP that is no IPv4 address, or a report that cannot be sent, is logged
// once at level 1.
class TUDPReporter : public EnginePart {
 public:
  TUDPReporter(TEngine& engine, std::string monitorIP, uint16_t port,
               std::chrono::milliseconds period = std::chrono::milliseconds(5000));
  ~TUDPReporter() override;
  void Stop() override;

 private:
  void Run();
  void Report();

  TEngine& engine_;
  std::string monitorIP_;
  uint16_t port_;
  std::chrono::milliseconds period_;
  platform::IniFile ini_;
  bool failureLogged_ = false;
  platform::Event stop_;
  std::thread thread_;
};

// The status server's options are those of every session server.
using StatusServerOptions = SessionServerOptions;

// Answers the byte 1 with the status reply and the byte 2 with the state word,
// one session per connection. A monitor may keep its connection and ask every
// few seconds; only a request keeps a session, so other bytes cannot hold one.
class TStatusServer : public EnginePart {
 public:
  // Listens at once; an address or port that cannot be listened on is logged
  // and the server stays idle.
  TStatusServer(TEngine& engine, uint16_t port, StatusServerOptions options = {});
  void Stop() override { server_.Stop(); }
  uint16_t Port() const { return server_.Port(); }

 private:
  void Serve(ServerSession& session);

  TEngine& engine_;
  platform::IniFile ini_;
  SessionServer server_;
};

}  // namespace runtime
