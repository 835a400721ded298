#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "configurator/data/AddressForms.h"
#include "configurator/data/StatusReply.h"
#include "platform/Socket.h"

namespace configurator::testing {

// A reply as the service builds it, from (address, goods, menu) of each device.
inline std::vector<uint8_t> StatusReplyBytes(
    const std::vector<std::tuple<std::string, uint8_t, uint8_t>>& devices) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(devices.size())};
  for (const auto& [address, goods, menu] : devices) {
    const uint32_t packed = NumberToInAddr(*IpToNumber(address));
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(packed >> shift));
  }
  for (const auto& device : devices) bytes.push_back(std::get<1>(device));
  for (const auto& device : devices) bytes.push_back(std::get<2>(device));
  return bytes;
}

// The service's status port on a loopback address: each request byte 1 gets
// the next of its answers, the last one again and again; no answers, no reply.
// One client at a time, as the monitor connects.
class TestStatusServer {
 public:
  explicit TestStatusServer(const std::string& address = "127.0.0.31") {
    std::string error;
    listener_ = platform::TcpListener::Listen(address, 0, error);
    if (!listener_) throw std::runtime_error(error);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestStatusServer() { Stop(); }
  TestStatusServer(const TestStatusServer&) = delete;
  TestStatusServer& operator=(const TestStatusServer&) = delete;

  uint16_t Port() const { return listener_->Port(); }
  void Answer(std::vector<std::vector<uint8_t>> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    next_ = 0;
    requests_ = 0;
  }
  // Requests taken since the last Answer, answered or not.
  int Requests() const { return requests_; }
  // The service stops: its connection closes and nobody listens any more.
  void Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    listener_->Close();
  }

 private:
  void Serve() {
    using namespace std::chrono_literals;
    while (!stopping_) {
      auto connection = listener_->Accept(50ms);
      uint8_t request = 0;
      while (connection && !stopping_) {
        const long received = connection->Receive({&request, 1}, 50ms);
        if (received == 0 || (received < 0 && !connection->TimedOut())) break;
        if (received < 0 || request != kStatusRequest) continue;
        const auto answer = NextAnswer();
        if (!answer.empty() && !connection->SendAll(answer, 1s)) break;
      }
    }
  }
  std::vector<uint8_t> NextAnswer() {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (answers_.empty()) return {};
    const auto& answer = answers_[next_];
    next_ = std::min(next_ + 1, answers_.size() - 1);
    return answer;
  }

  std::unique_ptr<platform::TcpListener> listener_;
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> answers_;
  size_t next_ = 0;
  std::atomic<int> requests_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace configurator::testing
