/*
 * Holds the server's address, port and timeout; each Exchange call opens a TCP connection of its
 * own for one conversation: ENQ and one reply byte, the block and one reply byte until the server
 * answers ACK, then EOT with no reply awaited. A step that fails leaves its reason in error_ and
 * returns the matching PackerOutcome.
 */
#include "configurator/data/PackClientSock.h"

#include <memory>

#include "link/Wire.h"
#include "platform/Socket.h"

namespace configurator {

using linkformat::ByteOf;
using linkformat::Control;

TPackClientSock::TPackClientSock(std::string address, uint16_t port,
                                 std::chrono::milliseconds timeout)
    : address_(std::move(address)), port_(port), timeout_(timeout) {}

PackerOutcome TPackClientSock::Exchange(std::span<const uint8_t> block) {
  // Cleared first, so after kDone LastError is empty and never tells of an earlier call.
  error_.clear();
  std::string error;
  auto connection = platform::TcpConnection::Connect(address_, port_, timeout_, error);
  if (!connection) {
    error_ = "no connection to " + address_ + ":" + std::to_string(port_) + ": " + error;
    return PackerOutcome::kNoConnection;
  }
  uint8_t reply = 0;
  // Sends the bytes and, when an answer is due, reads exactly one byte into reply, which each step
  // overwrites; a failure is labelled with the step's name and the socket's last error.
  auto say = [&](std::span<const uint8_t> bytes, bool answered, const char* step) {
    if (connection->SendAll(bytes, timeout_) &&
        (!answered || connection->ReceiveExact({&reply, 1}, timeout_))) {
      return true;
    }
    error_ = std::string(step) + ": " + connection->LastError();
    return false;
  };
  const uint8_t enq = ByteOf(Control::kEnq);
  if (!say({&enq, 1}, true, "ENQ")) return PackerOutcome::kSocketError;
  if (reply == ByteOf(Control::kBs)) {
    error_ = "the server is busy";
    return PackerOutcome::kBusy;
  }
  if (reply != ByteOf(Control::kAck)) {
    error_ = "unexpected reply " + std::to_string(reply) + " to ENQ";
    return PackerOutcome::kRefused;
  }
  // With kBlockTries at 3, a first and a second refusal resend the same block and the third
  // returns kRefused; a socket failure at any try ends the exchange at once with kSocketError.
  for (int tries = 1;; ++tries) {
    if (!say(block, true, "block")) return PackerOutcome::kSocketError;
    if (reply == ByteOf(Control::kAck)) break;
    if (tries == kBlockTries) {
      error_ = "the server refused the block " + std::to_string(kBlockTries) + " times";
      return PackerOutcome::kRefused;
    }
  }
  const uint8_t eot = ByteOf(Control::kEot);
  if (!say({&eot, 1}, false, "EOT")) return PackerOutcome::kSocketError;
  return PackerOutcome::kDone;
}

}  // namespace configurator
