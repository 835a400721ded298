#include "service/configlink/ParamServer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "link/ConfigurationBlock.h"
#include "link/Version.h"
#include "service/configlink/BlockStore.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultLog.h"

namespace configlink {
namespace {

using namespace std::chrono_literals;
using linkformat::ByteOf;
using linkformat::Control;
using runtime::Log;

// How often a waiting thread looks whether the server is stopping.
constexpr auto kStopCheck = 200ms;
// A client that comes during a session waits this long for it to end, which is
// ample for a configurator that opens its next exchange just after the last one.
constexpr auto kLongestWait = 1s;
// Clients waiting at once; the next one is told at once that the service is busy.
constexpr size_t kMostWaiting = 4;
// A block shorter than all three optional fields may have more on the way.
constexpr auto kMoreOfABlock = 200ms;

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

ParamServerOptions OptionsFrom(const runtime::EngineSettings& settings) {
  ParamServerOptions options;
  options.address = settings.configLink.address;
  options.port = settings.ports.configurationLink;
  options.allowedPeers = settings.configLink.peers;
  options.sessionLimit = std::chrono::seconds(settings.configLink.sessionSeconds);
  options.lockLifetime = std::chrono::seconds(settings.configLink.lockSeconds);
  return options;
}

bool PeerAllowed(const std::string& peer, const std::string& allowedPeers) {
  if (peer.empty()) return false;
  for (const auto& raw : runtime::SplitList(allowedPeers, ';')) {
    std::string entry = Trimmed(raw);
    if (entry.empty()) continue;
    bool prefix = entry.back() == '.';
    if (prefix ? peer.starts_with(entry) : peer == entry) return true;
  }
  return false;
}

TParamServer::TParamServer(runtime::TEngine& engine, ParamServerOptions options)
    : engine_(engine), options_(std::move(options)) {
  std::string error;
  listener_ = platform::TcpListener::Listen(options_.address, options_.port, error);
  if (!listener_) {
    Log("Сервер конфигурации не запущен на " + options_.address + ":" +
            std::to_string(options_.port) + ": " + error,
        runtime::kLogError);
    return;
  }
  terminate_ = platform::OpenNamedEvent("SMParamServeretTerminate_Event");
  accepted_ = platform::OpenNamedEvent("SMSocketAccept_Event");
  terminate_->Reset();
  accepted_->Reset();
  thread_ = std::thread([this] { Run(); });
}

TParamServer::~TParamServer() {
  Stop();
}

void TParamServer::Stop() {
  if (terminate_) terminate_->Set();
  if (listener_) listener_->Shutdown();
  if (thread_.joinable()) thread_.join();
  if (listener_) listener_->Close();
}

void TParamServer::Run() {
  std::thread acceptor([this] { AcceptAll(); });
  // The terminate event first, so that it wins over clients still waiting.
  const std::array<const platform::Event*, 2> events{terminate_.get(), accepted_.get()};
  while (platform::WaitAny(events) == 1) {
    while (auto connection = NextWaiting()) {
      Serve(*connection);
      if (terminate_->IsSet()) break;
    }
  }
  acceptor.join();
  sessionOpen_ = false;
}

void TParamServer::AcceptAll() {
  while (!terminate_->IsSet()) {
    // Nobody waiting for a turn, nothing to count: asleep until a client comes or Stop.
    const bool idle = !TurnAwayOverdue() && !refusedPeers_.Open();
    auto connection = listener_->Accept(idle ? std::nullopt : std::optional(kStopCheck));
    if (!connection) {
      refusedPeers_.Tick();
      continue;
    }
    std::string peer = connection->PeerAddress();
    if (!PeerAllowed(peer, options_.allowedPeers)) {
      refusedPeers_.Occurred("Подключение к серверу конфигурации с адреса " + peer + " отклонено");
      continue;
    }
    Log("Сеанс конфигурации с " + peer, runtime::kLogTrace);
    Queue(std::move(connection));
  }
}

void TParamServer::Queue(std::unique_ptr<platform::TcpConnection> connection) {
  {
    std::lock_guard guard(waitingLock_);
    if (waiting_.size() < kMostWaiting) {
      // Open before the server thread wakes, so the engine never starts a batch in between.
      sessionOpen_ = true;
      waiting_.push_back({std::move(connection), Clock::now() + kLongestWait});
      accepted_->Set();
      return;
    }
  }
  TurnAway(*connection);
}

std::unique_ptr<platform::TcpConnection> TParamServer::NextWaiting() {
  std::lock_guard guard(waitingLock_);
  if (waiting_.empty()) {
    accepted_->Reset();
    sessionOpen_ = false;
    return nullptr;
  }
  auto connection = std::move(waiting_.front().connection);
  waiting_.pop_front();
  return connection;
}

bool TParamServer::TurnAwayOverdue() {
  std::vector<Waiting> overdue;
  bool stillWaiting = false;
  {
    std::lock_guard guard(waitingLock_);
    while (!waiting_.empty() && waiting_.front().until <= Clock::now()) {
      overdue.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
    }
    stillWaiting = !waiting_.empty();
  }
  for (auto& client : overdue) TurnAway(*client.connection);
  return stillWaiting;
}

void TParamServer::TurnAway(platform::TcpConnection& connection) {
  Log("Сервер конфигурации занят: " + connection.PeerAddress() + " получает отказ",
      runtime::kLogTrace);
  const uint8_t busy = ByteOf(Control::kBs);
  connection.SendAll({&busy, 1}, kStopCheck);
  // What the client sent is read first, so that the close does not reset the
  // connection before the client reads the answer.
  connection.TakePending();
  connection.Close();
}

void TParamServer::Serve(platform::TcpConnection& connection) {
  sessionEnds_ = Clock::now() + options_.sessionLimit;
  SessionState state = SessionState::kNew;
  for (;;) {
    uint8_t command = 0;
    if (ReceiveUntil(connection, {&command, 1}, Clock::now() + options_.receiveTimeout) <= 0) {
      break;
    }
    if (!Handle(command, state, connection)) break;
  }
  if (Clock::now() >= sessionEnds_) {
    Log("Сеанс конфигурации с " + connection.PeerAddress() + " закрыт: он длился дольше " +
            runtime::SecondsText(options_.sessionLimit),
        runtime::kLogWarning);
  }
  connection.Close();
}

bool TParamServer::Reply(platform::TcpConnection& connection, std::span<const uint8_t> bytes) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(sessionEnds_ - Clock::now());
  return left > 0ms && connection.SendAll(bytes, std::min(left, options_.receiveTimeout));
}

bool TParamServer::Handle(uint8_t command, SessionState& state,
                          platform::TcpConnection& connection) {
  auto reply = [&](Control control) {
    const uint8_t byte = ByteOf(control);
    return Reply(connection, {&byte, 1});
  };
  switch (static_cast<Control>(command)) {
    case Control::kEnq:
      if (state != SessionState::kNew) return false;
      if (engine_.ExportRunning()) {
        reply(Control::kBs);
        return false;
      }
      return reply(Control::kAck);
    case Control::kDc2: {
      auto version = linkformat::WriteVersionReply(linkformat::VersionFromText(engine_.Version()));
      if (!Reply(connection, version)) return false;
      state = SessionState::kVersionSent;
      return true;
    }
    case Control::kBel:
      if (state == SessionState::kVersionSent && ReceiveAndStoreBlock(connection)) {
        state = SessionState::kBlockStored;
        return reply(Control::kAck);
      }
      reply(Control::kNak);
      return false;
    case Control::kDle:
      if (state != SessionState::kNew) {
        reply(Control::kNak);
      } else if (engine_.ExportRunning()) {
        reply(Control::kBs);
      } else {
        engine_.Lock().Take(options_.lockLifetime);
        reply(Control::kAck);
      }
      return false;
    case Control::kDc1:
      if (state == SessionState::kNew) {
        engine_.Lock().Release();
        reply(Control::kAck);
      } else {
        reply(Control::kNak);
      }
      return false;
    default:  // EOT and anything else end the session
      return false;
  }
}

long TParamServer::ReceiveUntil(platform::TcpConnection& connection, std::span<uint8_t> buffer,
                                Clock::time_point deadline) {
  deadline = std::min(deadline, sessionEnds_);
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms || terminate_->IsSet()) return -1;
    long received =
        connection.Receive(buffer, std::min<std::chrono::milliseconds>(left, kStopCheck));
    if (received >= 0 || !connection.TimedOut()) return received;
  }
}

bool TParamServer::ReceiveAndStoreBlock(platform::TcpConnection& connection) {
  auto refuse = [](const std::string& why) {
    Log("Конфигурация отклонена: " + why, runtime::kLogError);
    return false;
  };
  // ENQ answers BS during a batch; a block that skips ENQ must not slip in either.
  if (engine_.ExportRunning()) return refuse("a batch is running");
  std::vector<uint8_t> bytes{ByteOf(Control::kBel)};
  // One byte more than a block may have shows a block that is too long.
  std::vector<uint8_t> buffer(linkformat::kMaxBlockAfterBel + 1);
  const auto deadline = Clock::now() + options_.receiveTimeout;
  linkformat::ConfigurationBlock block;
  for (;;) {
    auto outcome = linkformat::ReadConfigurationBlock(bytes, block);
    if (outcome.status == linkformat::ReadStatus::kMalformed) return refuse(outcome.reason);
    bool complete = outcome.status == linkformat::ReadStatus::kComplete;
    // 0x04 is a valid barcode format, so a block that ends early may look whole.
    auto until = complete ? std::min(deadline, Clock::now() + kMoreOfABlock) : deadline;
    if (complete && block.optionalFields == 3) break;
    size_t room = linkformat::kMaxBlockAfterBel + 2 - bytes.size();
    long received = ReceiveUntil(connection, std::span(buffer).first(room), until);
    if (received <= 0) {
      if (complete && received < 0) break;
      return refuse(received == 0 ? "the configurator left in the middle of the block"
                                  : "the block did not come whole: " + connection.LastError());
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + received);
  }
  if (auto why = WhyRefused(block); !why.empty()) return refuse(why);
  if (auto why = WhyFoldersRefused(block); !why.empty()) return refuse(why);
  if (!Store(block)) return false;
  // In the result log of the LogoDir just stored.
  runtime::ResultLog(engine_.Settings().Engine().logoDir)
      .WriteStatusLine("Config Updated|CZevraSimple ver " +
                       linkformat::VersionText(block.configuratorVersion));
  return true;
}

bool TParamServer::Store(const linkformat::ConfigurationBlock& block) {
  auto& settings = engine_.Settings();
  const runtime::BatchSettings current = settings.ReadBatchSettings();
  std::string before;
  try {
    before = settings.Ini().Update([&](platform::IniFile& draft) {
      runtime::SettingsFile file(draft, runtime::Occasion::kSettings, engine_.Paths().home);
      WriteBlock(block, current, file);
    });
  } catch (const std::exception& e) {
    Log(std::string("Конфигурация не записана: ") + e.what(), runtime::kLogError);
    return false;
  }
  // Only settings that the service can run with are kept.
  if (!engine_.ReadSettings()) {
    settings.Ini().Restore(before);
    engine_.ReadSettings();
    Log("Конфигурация отклонена: прежние настройки восстановлены", runtime::kLogError);
    return false;
  }
  settings.TakeNewConfiguration();
  return true;
}

}  // namespace configlink
