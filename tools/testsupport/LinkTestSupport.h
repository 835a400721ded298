#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "scaleproto/LogSink.h"
#include "scaleproto/ScaleConnection.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/TestSupport.h"

namespace scalelink::testing {

// Log lines captured by a test, each as "04 |text": the level, then the message.
class CapturedLog {
 public:
  virtual std::vector<std::string> Lines() const = 0;
  // Every message since the start, without its level.
  std::vector<std::string> Messages() const;
  bool Contains(const std::string& message) const;

 protected:
  ~CapturedLog() = default;
};

// The scale protocol's log lines, kept in memory for the life of a test: those
// that a service log would take at debug mode traceLevel, written as it writes them.
class ScaleLogCapture final : public CapturedLog, public LogSink {
 public:
  explicit ScaleLogCapture(int traceLevel = kLogTrace);
  ~ScaleLogCapture();
  ScaleLogCapture(const ScaleLogCapture&) = delete;
  ScaleLogCapture& operator=(const ScaleLogCapture&) = delete;

  std::vector<std::string> Lines() const override;
  void Write(std::string_view message, int level) override;
  bool Passes(int level) const override;

 private:
  int traceLevel_;
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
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
