#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "link/Wire.h"
#include "platform/Socket.h"

namespace linkformat {

// How an exchange with the service ended; the numbers are the codes the
// configurator's main window shows.
enum class LinkOutcome : int {
  kDone = 0,
  kSocketError = 1,
  kInternalError = 2,
  kBusy = 3,  // a batch runs, or the lock was refused
  kNoConnection = 4,
  kRefused = 5,          // the block was refused
  kUnexpectedReply = 6,  // neither ACK nor BS to ENQ: the configurator stops silently
};

// The configurator's end of the link: one connection per exchange, closed after it.
class LinkClient {
 public:
  LinkClient(std::string address, uint16_t port,
             std::chrono::milliseconds timeout = std::chrono::seconds(15));

  LinkOutcome Lock();
  LinkOutcome Unlock();
  // ENQ, DC2 and the version; the session is ended with EOT.
  LinkOutcome Status(VersionNumbers& serviceVersion);
  // ENQ, DC2 and the version, the block (0x07 … 0x04) and its reply, EOT.
  LinkOutcome SendBlock(std::span<const uint8_t> block, VersionNumbers& serviceVersion);

  // Why the last exchange did not end with kDone, in plain words.
  const std::string& LastError() const { return error_; }

 private:
  LinkOutcome Connect();
  LinkOutcome LockExchange(Control command);
  // ENQ and DC2: kDone with the version, or why not.
  LinkOutcome Greet(VersionNumbers& serviceVersion);
  bool Send(Control control);
  bool SendBytes(std::span<const uint8_t> bytes);
  bool ReceiveByte(uint8_t& byte);
  LinkOutcome SocketError(const std::string& step);

  std::string address_;
  uint16_t port_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<platform::TcpConnection> connection_;
  std::string error_;
};

}  // namespace linkformat
