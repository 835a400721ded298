/*
 * Runs the configurator's side of each link exchange over a fresh TCP connection, kept only for
 * that exchange. Lock and Unlock share LockExchange, which connects, sends one control byte and
 * reads one reply byte. Status and SendBlock both begin with Greet, which sends ENQ, expects ACK,
 * then sends DC2 and reads three version bytes, leaving the connection open for its caller to
 * finish the session. Every failing path stores a plain reason in error_ and releases connection_;
 * SocketError does both for send and receive failures.
 */
#include "link/LinkClient.h"

#include <array>

#include "link/Version.h"

namespace linkformat {

LinkClient::LinkClient(std::string address, uint16_t port, std::chrono::milliseconds timeout)
    : address_(std::move(address)), port_(port), timeout_(timeout) {}

LinkOutcome LinkClient::Connect() {
  // Cleared first so LastError describes only the exchange now starting; a successful exchange
  // leaves it empty.
  error_.clear();
  std::string error;
  // Assigning replaces any earlier connection; a null result means failure, with the platform's
  // reason left in error.
  connection_ = platform::TcpConnection::Connect(address_, port_, timeout_, error);
  if (connection_) return LinkOutcome::kDone;
  error_ = "no connection to " + address_ + ":" + std::to_string(port_) + ": " + error;
  return LinkOutcome::kNoConnection;
}

bool LinkClient::SendBytes(std::span<const uint8_t> bytes) {
  // Callers reach this only after Connect succeeded, so connection_ is set; each send and receive
  // waits at most timeout_.
  return connection_->SendAll(bytes, timeout_);
}

bool LinkClient::Send(Control control) {
  const uint8_t byte = ByteOf(control);
  return SendBytes({&byte, 1});
}

bool LinkClient::ReceiveByte(uint8_t& byte) {
  return connection_->ReceiveExact({&byte, 1}, timeout_);
}

LinkOutcome LinkClient::SocketError(const std::string& step) {
  // The connection's error text must be read before reset destroys the connection, so these two
  // lines cannot swap.
  error_ = step + ": " + connection_->LastError();
  connection_.reset();
  return LinkOutcome::kSocketError;
}

LinkOutcome LinkClient::LockExchange(Control command) {
  if (auto outcome = Connect(); outcome != LinkOutcome::kDone) return outcome;
  uint8_t reply = 0;
  // If the send fails, the receive is skipped by short-circuit and the send's error is reported.
  if (!Send(command) || !ReceiveByte(reply)) return SocketError("lock exchange");
  // One byte each way is the whole exchange, so the connection closes before the reply is judged.
  connection_.reset();
  if (reply == ByteOf(Control::kAck)) return LinkOutcome::kDone;
  // BS and any other refusal both give kBusy; only the message tells them apart.
  error_ = reply == ByteOf(Control::kBs) ? "the service is busy" : "the service refused";
  return LinkOutcome::kBusy;
}

LinkOutcome LinkClient::Lock() {
  return LockExchange(Control::kDle);
}

LinkOutcome LinkClient::Unlock() {
  return LockExchange(Control::kDc1);
}

LinkOutcome LinkClient::Greet(VersionNumbers& serviceVersion) {
  if (auto outcome = Connect(); outcome != LinkOutcome::kDone) return outcome;
  uint8_t reply = 0;
  if (!Send(Control::kEnq) || !ReceiveByte(reply)) return SocketError("ENQ");
  if (reply == ByteOf(Control::kBs)) {
    error_ = "the service is busy";
    connection_.reset();
    return LinkOutcome::kBusy;
  }
  if (reply != ByteOf(Control::kAck)) {
    error_ = "unexpected reply " + std::to_string(reply) + " to ENQ";
    connection_.reset();
    return LinkOutcome::kUnexpectedReply;
  }
  std::array<uint8_t, 3> version{};
  // The reply to DC2 is read as exactly three bytes, so ReadVersionReply below always has a value
  // to unwrap.
  if (!Send(Control::kDc2) || !connection_->ReceiveExact(version, timeout_)) {
    return SocketError("version");
  }
  serviceVersion = *ReadVersionReply(version);
  // The connection stays open here; Status and SendBlock send EOT and close it.
  return LinkOutcome::kDone;
}

LinkOutcome LinkClient::Status(VersionNumbers& serviceVersion) {
  if (auto outcome = Greet(serviceVersion); outcome != LinkOutcome::kDone) return outcome;
  // EOT ends the session; no reply is awaited.
  if (!Send(Control::kEot)) return SocketError("EOT");
  connection_.reset();
  return LinkOutcome::kDone;
}

LinkOutcome LinkClient::SendBlock(std::span<const uint8_t> block, VersionNumbers& serviceVersion) {
  if (auto outcome = Greet(serviceVersion); outcome != LinkOutcome::kDone) return outcome;
  uint8_t reply = 0;
  // The block goes out whole, straight after the version, and a single reply byte answers it.
  if (!SendBytes(block) || !ReceiveByte(reply)) return SocketError("block");
  // The service ends the session after a refusal, so one attempt is all there is.
  if (reply != ByteOf(Control::kAck)) {
    error_ = "the service refused the block";
    connection_.reset();
    return LinkOutcome::kRefused;
  }
  if (!Send(Control::kEot)) return SocketError("EOT");
  connection_.reset();
  return LinkOutcome::kDone;
}

}  // namespace linkformat
