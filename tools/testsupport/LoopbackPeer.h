#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"

namespace testsupport {

// A TCP peer on 127.0.0.1 at a free port that answers its n-th connection
// with script(connection, n), each on a thread of its own so that a silent
// one holds up no other.
class LoopbackPeer {
 public:
  using Connection = platform::TcpConnection;
  using Script = std::function<void(Connection&, int)>;

  explicit LoopbackPeer(Script script) : script_(std::move(script)) {
    std::string error;
    listener_ = platform::TcpListener::Listen("127.0.0.1", 0, error);
    if (!listener_) throw std::runtime_error("no loopback peer: " + error);
    thread_ = std::thread([this] {
      for (int n = 0; !stop_;) {
        std::shared_ptr<Connection> connection = listener_->Accept(std::chrono::milliseconds(50));
        if (!connection) continue;
        sessions_.emplace_back([this, connection, n] {
          script_(*connection, n);
          ++ended_;
        });
        ++n;
      }
    });
  }
  ~LoopbackPeer() {
    stop_ = true;
    thread_.join();
    for (auto& session : sessions_) session.join();
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  // Waits up to five seconds until count connections have ended.
  void WaitForEnded(int count) const {
    for (int i = 0; i < 500 && ended_ < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  uint16_t Port() const { return listener_->Port(); }

 private:
  Script script_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> ended_{0};
  std::vector<std::thread> sessions_;
  std::thread thread_;
};

}  // namespace testsupport
