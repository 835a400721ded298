/*
 * Holds the TCP link to one scale for one load, together with the exchanges over it. Packets go
 * out through Send, which first drains bytes the scale sent unasked, and answers come back through
 * ReadReply as up to four bytes. SendScaleRecord and SendPacketSm120 turn a socket failure into
 * code 1 with a logged step name, and a wrong answer into code 3, while lastError_ keeps the
 * platform's reason for the last failure. SendRecordSm120 fills the packet buffer and hands it to
 * SendPacketSm120. StartConnection must succeed first; until then every exchange fails with "not
 * connected".
 */
#include "scaleproto/ScaleConnection.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "common/Ping.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/LogSink.h"
#include "scaleproto/ResultCode.h"

namespace scalelink {

bool PingAnswers(const std::string& address) {
  // Only a WaitFor result of 1 counts as an answer; any other result counts as unreachable.
  return common::TPINGProcess(address).WaitFor() == 1;
}

ScaleConnection::ScaleConnection(std::string ipAddress, int port, const ModelTraits& traits,
                                 bool ftpMode, ReachabilityCheck reachable, LinkTimeouts timeouts)
    : ipAddress_(std::move(ipAddress)),
      port_(port),
      traits_(traits),
      ftpMode_(ftpMode),
      reachable_(std::move(reachable)),
      timeouts_(timeouts),
      packetBuffer_(kPacketBufferSize),
      log_(ipAddress_) {}

ScaleConnection::~ScaleConnection() = default;

StepResult ScaleConnection::StartConnection() {
  // Cut to 16 bits, such a port would reach another scale.
  constexpr int kLastPort = 65535;
  // The port is checked only outside FTP mode, because only that mode opens a socket to it.
  if (!ftpMode_ && (port_ < 1 || port_ > kLastPort)) {
    Log(" Port " + std::to_string(port_) +
            " (SocketPort plus the scale's number) lies outside 1-65535: the scale is not loaded",
        kLogError);
    return StepResult::Failed(kResultConnectionError);
  }
  // An empty reachability check counts as unreachable. In FTP mode an answering scale is all that
  // is needed, and no socket is opened.
  if (!reachable_ || !reachable_(ipAddress_)) {
    return StepResult::Failed(kResultConnectionError);
  }
  if (ftpMode_) return StepResult::Done();
  std::string error;
  // The cast keeps the port whole, because the range was checked above.
  connection_ = platform::TcpConnection::Connect(ipAddress_, static_cast<uint16_t>(port_),
                                                 timeouts_.connect, error);
  if (!connection_) return StepResult::Failed(kResultConnectionError, error);
  return StepResult::Done();
}

bool ScaleConnection::CloseConnection() {
  if (connection_) connection_->Close();
  connection_.reset();
  return true;
}

void ScaleConnection::DiscardStaleBytes() {
  // A byte too many from the scale (a greeting, a doubled reply) would otherwise
  // be read as the answer to this packet, and every later answer as the one before.
  auto stale = connection_->TakePending();
  if (stale.empty()) return;
  std::string text =
      " Discarded " + std::to_string(stale.size()) + " byte(s) the scale sent unasked:";
  // At most 16 stale bytes are shown in hex; for example, 20 stale bytes log 16 values followed by
  // " ...".
  constexpr size_t kShown = 16;
  for (size_t i = 0; i < stale.size() && i < kShown; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", stale[i]);
    text += hex;
  }
  if (stale.size() > kShown) text += " ...";
  Log(text, kLogWarning);
}

bool ScaleConnection::Send(std::span<const uint8_t> bytes) {
  if (!connection_) {
    lastError_ = "not connected";
    return false;
  }
  DiscardStaleBytes();
  if (connection_->SendAll(bytes, timeouts_.send)) {
    bytesSent_ += bytes.size();
    return true;
  }
  lastError_ = connection_->LastError();
  return false;
}

Reply ScaleConnection::ReadReply(size_t maxBytes) {
  Reply reply;
  if (!connection_) {
    lastError_ = "not connected";
    reply.count = -1;
    return reply;
  }
  std::array<uint8_t, 4> bytes{};
  // The read is capped at four bytes, so that value, a 32-bit number, holds all of them.
  reply.count = connection_->Receive(std::span(bytes).first(std::min<size_t>(maxBytes, 4)),
                                     timeouts_.receive);
  if (reply.count < 0) lastError_ = connection_->LastError();
  // The first byte received becomes the least significant one: a reply of 06 E2 gives the value
  // 0xE206. After an error the loop does not run and the value stays 0.
  for (long i = reply.count - 1; i >= 0; --i) reply.value = reply.value << 8 | bytes[i];
  return reply;
}

long ScaleConnection::ReadAvailable(std::span<uint8_t> buffer, std::chrono::milliseconds wait) {
  if (!connection_) {
    lastError_ = "not connected";
    return -1;
  }
  long count = connection_->Receive(buffer, wait);
  if (count < 0) lastError_ = connection_->LastError();
  return count;
}

void ScaleConnection::Pause(std::chrono::milliseconds duration) const {
  std::this_thread::sleep_for(duration);
}

void ScaleConnection::LogSocketError(std::string_view step, int level) const {
  Log("SOCKETERROR in " + std::string(step), level);
}

StepResult ScaleConnection::SocketFailure() const {
  return StepResult::Failed(kResultSocketError, lastError_);
}

StepResult ScaleConnection::SocketError(std::string_view step) {
  LogSocketError(step, kLogError);
  return SocketFailure();
}

StepResult ScaleConnection::SendScaleRecord(std::span<const uint8_t> record) {
  if (!Send(record)) return SocketError("SendScaleRecord");
  Reply reply = ReadReply(1);
  // A read of zero bytes leaves the value at 0, so a closed connection ends here as a protocol
  // error, not as a socket error.
  if (reply.count < 0) return SocketError("SendScaleRecord(2)");
  if (reply.value == kReplyAck) return StepResult::Done();
  return StepResult::Failed(kResultProtocolError);
}

StepResult ScaleConnection::SendPacketSm120(size_t length) {
  // An empty packet counts as done without being sent.
  if (length == 0) return StepResult::Done();
  int retriesLeft = kSm120Retries;
  // There are up to four attempts, 1 plus kSm120Retries, with a pause between them. A wrong answer
  // is retried like a socket failure. Only the last attempt decides the code: a failed send or
  // read gives code 1, while an answer other than 06, or no bytes at all, gives code 3.
  for (;;) {
    std::string_view failedStep;
    if (!Send(std::span(packetBuffer_).first(length))) {
      failedStep = "SendPacket_sm120";
    } else {
      // The value must equal 06 exactly, so an ack read together with further bytes in the same
      // read is not taken as done.
      Reply reply = ReadReply(4);
      if (reply.count >= 0 && reply.value == kReplyAck) return StepResult::Done();
      if (reply.count < 0) failedStep = "SendPacket_sm120(2)";
    }
    if (retriesLeft-- > 0) {
      Pause(timeouts_.retryPause);
      continue;
    }
    if (!failedStep.empty()) return SocketError(failedStep);
    return StepResult::Failed(kResultProtocolError);
  }
}

StepResult ScaleConnection::SendRecordSm120(uint8_t command, uint8_t file, std::string_view text) {
  constexpr size_t kHeaderDigits = 12;
  // The text must hold its 12 header digits, and the 8 leading bytes plus the raw data must fit
  // the buffer; otherwise the step stops without a code of its own.
  if (text.size() < kHeaderDigits || text.size() - kHeaderDigits + 8 > packetBuffer_.size()) {
    return StepResult::Stopped();
  }
  std::string_view raw = text.substr(kHeaderDigits);
  size_t length = 8 + raw.size();
  // The packet layout is command, file, six bytes from the 12 hex digits, then the raw text. For
  // example, a 12-digit header with 10 text characters gives an 18-byte packet.
  std::fill_n(packetBuffer_.begin(), length, 0);
  packetBuffer_[0] = command;
  packetBuffer_[1] = file;
  HexToBytes(text.substr(0, kHeaderDigits), std::span(packetBuffer_).subspan(2, 6));
  std::copy(raw.begin(), raw.end(), packetBuffer_.begin() + 8);
  return SendPacketSm120(length);
}

StepResult ScaleConnection::DeleteScaleFile(uint8_t file) {
  const uint8_t packet[] = {kCommandClear, file};
  Reply reply;
  // Each attempt sends the clear again, and either 06 or E2 counts as done. A socket failure on
  // any attempt ends the step at once with code 1.
  for (int attempt = 0; attempt < kClearFileAttempts; ++attempt) {
    if (!Send(packet)) return SocketError("DeleteScaleFile(1)");
    reply = ReadReply(4);
    if (reply.count < 0) return SocketError("DeleteScaleFile(2)");
    if (reply.value == kReplyAck || reply.value == kReplyAccepted) return StepResult::Done();
  }
  // Some models never confirm a clear; the load goes on, but the log says so.
  char text[96];
  std::snprintf(text, sizeof text,
                " DeleteScaleFile %02X not confirmed after %d attempts, reply %02X", file,
                kClearFileAttempts, reply.value);
  Log(text, kLogWarning);
  return StepResult::Done();
}

size_t ScaleConnection::PreparePluPacket(std::span<const uint8_t> record) {
  constexpr size_t kHeaderBytes = 6;
  // The length adds the command and file bytes. A record shorter than its 6-byte header, or too
  // long for the buffer, returns 0 before anything is written.
  const size_t length = record.size() + 2;
  if (record.size() < kHeaderBytes || length > packetBuffer_.size()) return 0;
  packetBuffer_[0] = kCommandWrite;
  packetBuffer_[1] = kFilePlu;
  std::copy(record.begin(), record.end(), packetBuffer_.begin() + 2);
  return length;
}

}  // namespace scalelink
