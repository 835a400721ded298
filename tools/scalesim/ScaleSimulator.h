#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"
#include "tools/scalesim/Transcript.h"

namespace scalesim {

// How the simulated scale answers a packet.
enum class ReplyMode {
  kAck,     // 06
  kE2,      // E2
  kE3,      // E3, memory full
  kNak,     // 15, not taken
  kSilent,  // reads everything, answers nothing
  kRefuse,  // refuses every connection
};

// How the simulated scale answers the configurator's search query F7 4F: by the
// kind digit the configurator reads from the reply.
enum class SearchReply {
  kKind0,  // a 160-byte reply whose bytes 148 and 149 give 0 (SM-80/300/500)
  kKind1,  // a 160-byte reply whose bytes 148 and 149 give 1 (SM 100/5100)
  kE2,     // E2 alone (SM-5000 BS)
};

// The reply to the search query.
std::vector<uint8_t> SearchReplyBytes(SearchReply kind);

struct SimulatorOptions {
  std::vector<std::string> addresses{"127.0.0.91"};
  uint16_t port = 2091;  // 0 picks a free port per address
  ReplyMode reply = ReplyMode::kAck;
  // Packets of each connection answered 06 before the reply mode applies.
  int ackFirst = 0;
  // When set, each connection answers this many packets and closes when the next arrives.
  std::optional<int> closeAfter;
  // Sent unasked as soon as a connection is accepted, as by a scale that greets.
  std::vector<uint8_t> greeting;
  // Every reply byte sent twice, as by a scale that doubles its answer.
  bool doubledReplies = false;
  // Each answer leaves this long after its packet, plus a random 0..jitter, as a
  // real scale's does. A scale works on one record at a time: a packet that
  // came while it was busy waits its turn.
  std::chrono::milliseconds latency{0};
  std::chrono::milliseconds jitter{0};
  // Off for long loads, where only the counts of Received() are of use.
  bool keepPackets = true;
  TextCodePage codePage = TextCodePage::kCp866;
  SearchReply searchReply = SearchReply::kKind0;
  // Receives each transcript line as it happens; none keeps only the packets.
  std::function<void(const std::string&)> transcript;
};

// One packet as the simulated scale took it.
struct ReceivedPacket {
  std::string address;
  int connection = 0;  // 1 for the first connection to this simulator
  std::vector<uint8_t> bytes;
  std::optional<uint8_t> reply;  // nothing: unanswered (silent, closed, stray byte)
};

// What the simulated scale took, counted over all its connections.
struct Traffic {
  uint64_t packets = 0;  // stray bytes left out
  uint64_t bytes = 0;
};

// A scale on one or more loopback addresses that speaks the scale's side of the
// data-file protocol, for integration tests and for rehearsing a load.
class ScaleSimulator {
 public:
  explicit ScaleSimulator(SimulatorOptions options);
  ~ScaleSimulator();
  ScaleSimulator(const ScaleSimulator&) = delete;
  ScaleSimulator& operator=(const ScaleSimulator&) = delete;

  // Binds every address; false with the reason when one cannot be bound.
  bool Start(std::string& error);
  void Stop();

  uint16_t Port(size_t addressIndex = 0) const { return ports_.at(addressIndex); }
  std::vector<ReceivedPacket> Packets() const;
  int Connections() const { return connections_; }
  Traffic Received() const;

 private:
  void Serve(platform::TcpListener& listener, const std::string& address);
  void ServeConnection(platform::TcpConnection& connection, const std::string& address, int number);
  std::optional<uint8_t> ReplyTo(int packetIndex) const;
  // Sleeps until the moment; false when the simulator stops first.
  bool WaitUntil(std::chrono::steady_clock::time_point moment) const;
  void Record(ReceivedPacket packet);
  void Say(const std::string& line);

  SimulatorOptions options_;
  std::vector<uint16_t> ports_;
  std::vector<std::unique_ptr<platform::TcpListener>> listeners_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> connections_ = 0;
  std::atomic<uint64_t> packetCount_ = 0;
  std::atomic<uint64_t> byteCount_ = 0;
  mutable std::mutex lock_;
  std::mutex transcriptLock_;
  std::vector<ReceivedPacket> packets_;
};

}  // namespace scalesim
