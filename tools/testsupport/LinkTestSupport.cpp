#include "tools/testsupport/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "scaleproto/HexRecord.h"
#include "service/runtime/Log.h"

namespace scalelink::testing {

LogCapture::LogCapture() {
  runtime::LogWriter::Instance().Open(temp_ / "zevrasmd.log", true);
  runtime::LogWriter::Instance().SetDebugMode(4);
}

LogCapture::~LogCapture() {
  runtime::LogWriter::Instance().Close(true);
  runtime::LogWriter::Instance().SetDebugMode(3);
}

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFileBytes(temp_ / "zevrasmd.log"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto bar = line.find("| ");
    lines.push_back(line.substr(bar + 2));
  }
  return lines;
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> messages;
  for (const auto& line : Lines()) messages.push_back(line.substr(line.find(" |") + 2));
  return messages;
}

bool LogCapture::Contains(const std::string& message) const {
  auto messages = Messages();
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

LinkTimeouts ShortTimeouts() {
  using namespace std::chrono_literals;
  return LinkTimeouts{
      .connect = 500ms, .send = 500ms, .receive = 300ms, .retryPause = 5ms, .replyPause = 1ms};
}

SimulatedScale::SimulatedScale(scalesim::SimulatorOptions options) {
  options.addresses = {kAddress};
  options.port = 0;
  simulator_ = std::make_unique<scalesim::ScaleSimulator>(std::move(options));
  std::string error;
  if (!simulator_->Start(error)) ADD_FAILURE() << "simulated scale: " << error;
}

void SimulatedScale::WaitForPackets(size_t count) const {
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
    if (c != ' ' && c != '\n') digits += c;
  }
  std::vector<uint8_t> bytes(digits.size() / 2);
  HexToBytes(digits, bytes);
  return bytes;
}

}  // namespace scalelink::testing
