/*
 * Test helpers for the scale link: a log sink that keeps the scale protocol's lines in memory
 * under a mutex, short link time-outs, a ScaleSimulator pinned to one loopback address, and a
 * reader for hex written with spaces. ScaleLogCapture installs itself as the log sink while it
 * lives. Its lines are read back through CapturedLog, which cuts off the level prefix.
 */
#include "tools/testsupport/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "common/TextLine.h"
#include "scaleproto/HexRecord.h"

namespace scalelink::testing {

std::vector<std::string> CapturedLog::Messages() const {
  std::vector<std::string> messages;
  // Keeps the text after " |": "04 |sent" gives "sent".
  for (const auto& line : Lines()) messages.push_back(line.substr(line.find(" |") + 2));
  return messages;
}

bool CapturedLog::Contains(const std::string& message) const {
  auto messages = Messages();
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

ScaleLogCapture::ScaleLogCapture(int traceLevel) : traceLevel_(traceLevel) {
  // The destructor sets the sink back to nullptr, so the capture must not outlive its use as the
  // sink.
  SetLogSink(this);
}

ScaleLogCapture::~ScaleLogCapture() {
  SetLogSink(nullptr);
}

std::vector<std::string> ScaleLogCapture::Lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

void ScaleLogCapture::Write(std::string_view message, int level) {
  if (!Passes(level)) return;
  // The level in at least two digits, as the service's log writes it.
  std::string line = (level < 10 ? "0" : "") + std::to_string(level) + " |";
  line += common::OneLine(message);
  // The line is built before locking, so the lock only guards the push.
  std::lock_guard guard(lock_);
  lines_.push_back(std::move(line));
}

bool ScaleLogCapture::Passes(int level) const {
  // Every level up to kLogTrace passes, and above it only traceLevel_ itself; with the default
  // traceLevel_ of kLogTrace, nothing above it passes.
  return level <= kLogTrace || level == traceLevel_;
}

LinkTimeouts ShortTimeouts() {
  using namespace std::chrono_literals;
  return LinkTimeouts{
      .connect = 500ms, .send = 500ms, .receive = 300ms, .retryPause = 5ms, .replyPause = 1ms};
}

SimulatedScale::SimulatedScale(scalesim::SimulatorOptions options) {
  // Address and port are overridden whatever the caller set, so every SimulatedScale is on
  // kAddress at a free port.
  options.addresses = {kAddress};
  options.port = 0;
  simulator_ = std::make_unique<scalesim::ScaleSimulator>(std::move(options));
  std::string error;
  // A failed start is recorded as a non-fatal test failure; the object is still built.
  if (!simulator_->Start(error)) ADD_FAILURE() << "simulated scale: " << error;
}

void SimulatedScale::WaitForPackets(size_t count) const {
  // Up to 100 × 10 ms; it returns without failing, so the caller must check the count itself.
  for (int i = 0; i < 100 && Packets().size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::vector<uint8_t>> SimulatedScale::Bytes() const {
  std::vector<std::vector<uint8_t>> bytes;
  for (const auto& packet : Packets()) bytes.push_back(packet.bytes);
  return bytes;
}

std::vector<uint8_t> Hex(const std::string& spaced) {
  std::string digits;
  for (char c : spaced) {
    // Spaces and newlines are dropped before conversion: "F1 25" becomes "F125", which is two
    // bytes.
    if (c != ' ' && c != '\n') digits += c;
  }
  std::vector<uint8_t> bytes(digits.size() / 2);
  HexToBytes(digits, bytes);
  return bytes;
}

}  // namespace scalelink::testing
