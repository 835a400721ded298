#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "platform/Socket.h"
#include "service/runtime/LogBurst.h"

namespace runtime {

// Where a session server listens, whom it serves, and how many sessions it keeps.
struct SessionServerOptions {
  std::string address = "0.0.0.0";
  // Whether a peer of that dotted address may ask; none: every peer.
  std::function<bool(const std::string& peer)> peerAllowed = nullptr;
  size_t sessions = 32;
  // A session that sent no request this long is closed.
  std::chrono::milliseconds idle = std::chrono::seconds(300);
};

// One connection of a session server, served on a thread of its own.
class ServerSession {
 public:
  platform::TcpConnection& Connection() { return *connection_; }
  const std::string& Peer() const { return peer_; }
  // A request came: only requests keep a session, other bytes do not.
  void Requested() { lastRequest_ = std::chrono::steady_clock::now(); }
  bool IdleFor(std::chrono::milliseconds idle) const {
    return std::chrono::steady_clock::now() - lastRequest_.load() >= idle;
  }

 private:
  friend class SessionServer;
  std::unique_ptr<platform::TcpConnection> connection_;
  std::string peer_;
  std::atomic<std::chrono::steady_clock::time_point> lastRequest_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// Accepts connections and serves each on its own thread. The sessions are
// bounded, so that connections from anywhere cannot pile up threads; and when
// all are held, the session idle the longest makes room for the newcomer, so
// held sessions cannot shut a monitor out. A peer not allowed is closed at once
// and logged once per burst.
class SessionServer {
 public:
  // Serves one session until it returns; it should return soon after Stopping().
  using Handler = std::function<void(ServerSession&)>;

  // Listens at once; an address or port that cannot be listened on is logged
  // under name and the server stays idle.
  SessionServer(std::string name, uint16_t port, SessionServerOptions options, Handler serve);
  ~SessionServer();
  SessionServer(const SessionServer&) = delete;
  SessionServer& operator=(const SessionServer&) = delete;

  void Stop();
  bool Stopping() const { return stopping_; }
  uint16_t Port() const { return listener_ ? listener_->Port() : 0; }
  const SessionServerOptions& Options() const { return options_; }

 private:
  void Accept();
  void Open(std::unique_ptr<platform::TcpConnection> connection, std::string peer);
  void CloseLongestIdleFor(const std::string& newcomer);
  void ReapFinishedSessions();

  std::string name_;
  SessionServerOptions options_;
  Handler serve_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::atomic<bool> stopping_ = false;
  LogBurst refusedPeers_;
  LogBurst closedForNewcomers_;
  std::list<ServerSession> sessions_;  // touched by the acceptor only, then by Stop
  std::thread acceptor_;
};

}  // namespace runtime
