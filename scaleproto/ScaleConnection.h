#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Socket.h"
#include "scaleproto/ModelTraits.h"
#include "scaleproto/ScaleLog.h"
#include "scaleproto/StepResult.h"

namespace scalelink {

// Command bytes and file numbers of the scale's data-file protocol.
inline constexpr uint8_t kCommandWrite = 0xF1;
inline constexpr uint8_t kCommandClear = 0xF2;
inline constexpr uint8_t kCommandDelete = 0xF3;
inline constexpr uint8_t kFileFlexiBarcode = 0x14;
inline constexpr uint8_t kFilePlu = 0x25;
inline constexpr uint8_t kFileLabelFormat = 0x34;
inline constexpr uint8_t kFileImage = 0x37;
inline constexpr uint8_t kFileLabelText = 0x38;
inline constexpr uint8_t kFileText = 0x3A;
inline constexpr uint8_t kFileDateTime = 0x4E;

// Replies of the scale.
inline constexpr uint32_t kReplyAck = 0x06;
inline constexpr uint32_t kReplyAccepted = 0xE2;
inline constexpr uint32_t kReplyMemoryFull = 0xE3;

// Waits of the exchange; tests shorten them, the scales need the defaults.
struct LinkTimeouts {
  std::chrono::milliseconds connect{15000};
  std::chrono::milliseconds send{15000};
  std::chrono::milliseconds receive{15000};
  std::chrono::milliseconds retryPause{300};  // between SendPacketSm120 attempts
  std::chrono::milliseconds replyPause{100};  // before and after a deleted-list reply
};

// Whether an address answers; the service pings, tests decide.
using ReachabilityCheck = std::function<bool(const std::string& address)>;
// The reachability ping: one ICMP echo with the usual 5-second wait.
bool PingAnswers(const std::string& address);

// What a read of the reply gave: count -1 on error or time-out, 0 when the
// scale closed the connection; value holds the bytes read, least significant first.
struct Reply {
  long count = 0;
  uint32_t value = 0;
};

// The TCP connection to one scale during one load and its packet buffer. Each
// exchange returns how it ended; the load keeps the code.
class ScaleConnection {
 public:
  static constexpr size_t kPacketBufferSize = 128000;
  // Attempts of SendPacketSm120 after the first send.
  static constexpr int kSm120Retries = 3;
  static constexpr int kClearFileAttempts = 6;

  ScaleConnection(std::string ipAddress, int port, const ModelTraits& traits, bool ftpMode,
                  ReachabilityCheck reachable = PingAnswers, LinkTimeouts timeouts = {});
  ~ScaleConnection();
  ScaleConnection(const ScaleConnection&) = delete;
  ScaleConnection& operator=(const ScaleConnection&) = delete;

  // Pings the scale and, unless in FTP mode, connects. Fails with code 2 when
  // the port lies outside 1-65535 or the scale does not answer or refuses.
  StepResult StartConnection();
  bool CloseConnection();
  bool Connected() const { return connection_ != nullptr; }

  // A record that already holds command and file number; done only for 06.
  StepResult SendScaleRecord(std::span<const uint8_t> record);
  // Sends length bytes of the packet buffer, retrying a failed exchange.
  StepResult SendPacketSm120(size_t length);
  // A packet from a text of 12 hex digits (record number, length) and raw data.
  StepResult SendRecordSm120(uint8_t command, uint8_t file, std::string_view text);
  // Clears a whole file of the scale.
  StepResult DeleteScaleFile(uint8_t file);
  // Puts the PLU write (F1 25) of the record (number, length, data) into the
  // packet buffer; its length, 0 when the record has no header or does not fit.
  size_t PreparePluPacket(std::span<const uint8_t> record);

  std::span<uint8_t> PacketBuffer() { return packetBuffer_; }
  // One send of the whole packet, after discarding what the scale sent unasked;
  // false on a socket error.
  bool Send(std::span<const uint8_t> bytes);
  // Reads up to maxBytes (1 to 4) of a reply.
  Reply ReadReply(size_t maxBytes);
  // Reads what has arrived, at most buffer.size() bytes, waiting up to wait for
  // the first; the count as in Reply.
  long ReadAvailable(std::span<uint8_t> buffer, std::chrono::milliseconds wait);
  void Pause(std::chrono::milliseconds duration) const;

  // A log line of this load: the scale prefix, then text.
  void Log(std::string_view text, int level) const { log_(text, level); }
  void LogSocketError(std::string_view step, int level) const;
  // The socket error of a step: code 1 with the reason of the last exchange.
  StepResult SocketFailure() const;
  const ScaleLog& Logger() const { return log_; }

  // Bytes that went out whole over this connection's sockets.
  uint64_t BytesSent() const { return bytesSent_; }
  const std::string& Address() const { return ipAddress_; }
  const ModelTraits& Traits() const { return traits_; }
  const LinkTimeouts& Timeouts() const { return timeouts_; }

 private:
  void DiscardStaleBytes();
  // Fails the step with code 1 and the socket error line.
  StepResult SocketError(std::string_view step);

  std::string ipAddress_;
  int port_;
  const ModelTraits& traits_;
  bool ftpMode_;
  ReachabilityCheck reachable_;
  LinkTimeouts timeouts_;
  std::unique_ptr<platform::TcpConnection> connection_;
  std::vector<uint8_t> packetBuffer_;
  ScaleLog log_;
  // Why the last exchange failed, as the platform said.
  std::string lastError_;
  uint64_t bytesSent_ = 0;
};

}  // namespace scalelink
