#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/ConfigurationBlock.h"
#include "platform/Event.h"
#include "platform/Socket.h"
#include "service/runtime/Engine.h"
#include "service/runtime/LogBurst.h"

namespace configlink {

struct ParamServerOptions {
  std::string address = "0.0.0.0";
  uint16_t port = 3057;
  // ";"-separated addresses, or beginnings of addresses ending in ".".
  std::string allowedPeers = "127.";
  // A peer that stays silent this long loses its session.
  std::chrono::milliseconds receiveTimeout = std::chrono::seconds(15);
  // A session ends after this long in all, however busy its peer keeps it.
  std::chrono::milliseconds sessionLimit = std::chrono::seconds(120);
  // A lock taken over the link lapses after this long.
  std::chrono::milliseconds lockLifetime = std::chrono::seconds(600);
};

ParamServerOptions OptionsFrom(const runtime::EngineSettings& settings);

// Whether a peer of that dotted address may open a session.
bool PeerAllowed(const std::string& peer, const std::string& allowedPeers);

// The service's end of the configuration link: one session at a time, in which
// the configurator asks whether the service is free, asks its version, sends a
// new configuration, or locks and unlocks the batches. A client that comes
// during a session waits a moment for it to end and is then told the service is
// busy, so that no peer can keep the others, and the loads, waiting.
class TParamServer : public runtime::ConfigurationLink {
 public:
  // Listens at once; when it cannot, it logs why and serves nobody.
  TParamServer(runtime::TEngine& engine, ParamServerOptions options);
  ~TParamServer() override;
  TParamServer(const TParamServer&) = delete;
  TParamServer& operator=(const TParamServer&) = delete;

  bool SessionOpen() const override { return sessionOpen_; }
  void Stop() override;
  // The port listened on, 0 when not listening.
  uint16_t Port() const { return listener_ ? listener_->Port() : 0; }

 private:
  enum class SessionState { kNew, kVersionSent, kBlockStored };

  using Clock = std::chrono::steady_clock;
  struct Waiting {
    std::unique_ptr<platform::TcpConnection> connection;
    Clock::time_point until;
  };

  void Run();
  void AcceptAll();
  // Queues a client for the next session, or turns it away when too many wait.
  void Queue(std::unique_ptr<platform::TcpConnection> connection);
  // The next client to serve; nothing, with the session flag cleared, when none waits.
  std::unique_ptr<platform::TcpConnection> NextWaiting();
  // True while clients still wait for their turn.
  bool TurnAwayOverdue();
  void TurnAway(platform::TcpConnection& connection);
  void Serve(platform::TcpConnection& connection);
  // False when the session ends.
  bool Handle(uint8_t command, SessionState& state, platform::TcpConnection& connection);
  bool ReceiveAndStoreBlock(platform::TcpConnection& connection);
  // Writes the block in one step and rereads the settings; on any failure the
  // settings file keeps the bytes it had.
  bool Store(const linkformat::ConfigurationBlock& block);
  // One receive within the deadline, cut short by a stop: bytes received, 0 when
  // the peer left, -1 on error, time-out or stop.
  long ReceiveUntil(platform::TcpConnection& connection, std::span<uint8_t> buffer,
                    Clock::time_point deadline);
  bool Reply(platform::TcpConnection& connection, std::span<const uint8_t> bytes);

  runtime::TEngine& engine_;
  ParamServerOptions options_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::shared_ptr<platform::Event> terminate_;
  // Set while a client waits in waiting_.
  std::shared_ptr<platform::Event> accepted_;
  // Handed from the accept thread to the server thread.
  std::mutex waitingLock_;
  std::deque<Waiting> waiting_;
  // True from the moment a client is queued until no session runs and none waits.
  std::atomic<bool> sessionOpen_ = false;
  // Of the session being served.
  Clock::time_point sessionEnds_;
  // A peer may knock as often as it likes: the log gets a line per burst.
  runtime::LogBurst refusedPeers_{"Подключения к серверу конфигурации отклонены",
                                  runtime::kLogError};
  std::thread thread_;
};

}  // namespace configlink
