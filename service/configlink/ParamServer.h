#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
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
};

ParamServerOptions OptionsFrom(const runtime::EngineSettings& settings);

// Whether a peer of that dotted address may open a session.
bool PeerAllowed(const std::string& peer, const std::string& allowedPeers);

// The service's end of the configuration link: one session at a time, in which
// the configurator asks whether the service is free, asks its version, sends a
// new configuration, or locks and unlocks the batches.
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

  void Run();
  void AcceptOne();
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
                    std::chrono::steady_clock::time_point deadline);
  bool Reply(platform::TcpConnection& connection, std::span<const uint8_t> bytes);

  runtime::TEngine& engine_;
  ParamServerOptions options_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::shared_ptr<platform::Event> terminate_;
  std::shared_ptr<platform::Event> accepted_;
  std::shared_ptr<platform::Event> invalid_;
  // Handed from the accept thread to the server thread, which joins it first.
  std::unique_ptr<platform::TcpConnection> connection_;
  std::atomic<bool> sessionOpen_ = false;
  // A peer may knock as often as it likes: the log gets a line per burst.
  runtime::LogBurst refusedPeers_{"Подключения к серверу конфигурации отклонены",
                                  runtime::kLogError};
  std::thread thread_;
};

}  // namespace configlink
