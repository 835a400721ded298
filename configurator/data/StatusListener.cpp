#include "configurator/data/StatusListener.h"

namespace configurator {
namespace {

using Clock = std::chrono::steady_clock;

// Fills buffer by the deadline, so that a service that trickles cannot hold the poller.
bool ReceiveBy(platform::TcpConnection& connection, std::span<uint8_t> buffer,
               Clock::time_point deadline) {
  size_t got = 0;
  while (got < buffer.size()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const long received = connection.Receive(buffer.subspan(got), left);
    if (received <= 0) return false;
    got += static_cast<size_t>(received);
  }
  return true;
}

}  // namespace

TListener::TListener(std::string address, uint16_t port, StatusPollTimes times, QObject* parent)
    : QObject(parent), address_(std::move(address)), port_(port), times_(times) {}

TListener::~TListener() {
  Stop();
}

void TListener::Start() {
  thread_ = std::thread([this] { Run(); });
}

void TListener::Stop() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
}

void TListener::Run() {
  while (!stop_.IsSet()) {
    Poll();
    stop_.Wait(times_.interval);
  }
}

void TListener::Poll() {
  if (!connection_) {
    std::string error;
    connection_ = platform::TcpConnection::Connect(address_, port_, times_.connect, error);
    if (!connection_) return;
  }
  auto reply = Exchange(*connection_);
  if (!reply) {
    connection_.reset();  // out of step or gone: the next cycle connects afresh
    emit ExchangeFailed();
    return;
  }
  emit Replied(*DecodeStatusReply(*reply));
}

std::optional<std::vector<uint8_t>> TListener::Exchange(platform::TcpConnection& connection) {
  // Bytes left over from an earlier reply: the service answered more than it
  // announced, and this reply could not be told from them.
  if (!connection.TakePending().empty()) return std::nullopt;
  const auto deadline = Clock::now() + times_.reply;
  if (!connection.SendAll({&kStatusRequest, 1}, times_.reply)) return std::nullopt;
  std::vector<uint8_t> reply(1);
  if (!ReceiveBy(connection, reply, deadline)) return std::nullopt;
  reply.resize(1 + reply[0] * kStatusEntrySize);
  if (!ReceiveBy(connection, std::span(reply).subspan(1), deadline)) return std::nullopt;
  return reply;
}

}  // namespace configurator
