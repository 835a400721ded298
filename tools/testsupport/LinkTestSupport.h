#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "scaleproto/ScaleConnection.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/TestSupport.h"

namespace scalelink::testing {

// The service log written to a temporary file for the life of a test.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // Every message since the start, without date, time and level.
  std::vector<std::string> Messages() const;
  // Messages with their level, as "04 |text".
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& message) const;

 private:
  testsupport::TempDir temp_;
};

// Short waits so that failing exchanges end quickly.
LinkTimeouts ShortTimeouts();

inline bool AlwaysReachable(const std::string&) {
  return true;
}

// A simulated scale on 127.0.0.91 at a free port.
class SimulatedScale {
 public:
  explicit SimulatedScale(scalesim::SimulatorOptions options = {});
  uint16_t Port() const { return simulator_->Port(); }
  std::vector<scalesim::ReceivedPacket> Packets() const { return simulator_->Packets(); }
  // Waits up to a second until count packets have arrived.
  void WaitForPackets(size_t count) const;
  // Bytes of every packet, in the order received.
  std::vector<std::vector<uint8_t>> Bytes() const;
  int Connections() const { return simulator_->Connections(); }
  static constexpr const char* kAddress = "127.0.0.91";

 private:
  std::unique_ptr<scalesim::ScaleSimulator> simulator_;
};

std::vector<uint8_t> Hex(const std::string& spaced);

}  // namespace scalelink::testing
