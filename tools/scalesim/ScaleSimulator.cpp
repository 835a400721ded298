/*
 * Runs a fake scale on each address that is not refused. Start binds every address and gives each
 * kept listener a thread running Serve, which takes one connection at a time and hands it to
 * ServeConnection. ServeConnection frames the bytes with PacketFramer, picks each packet's reply
 * with ReplyTo or SearchReplyBytes, records and transcribes the packet, and sends the reply after
 * the configured delay. The threads share the atomic stop flag and counters; packets_ is guarded
 * by lock_ and transcript lines by transcriptLock_. Stop joins every thread before it frees the
 * listeners they use, and the destructor calls Stop.
 */
#include "tools/scalesim/ScaleSimulator.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "tools/scalesim/PacketFramer.h"

namespace scalesim {
namespace {

using namespace std::chrono_literals;

// How often the threads look at the stop flag.
constexpr auto kPollInterval = 50ms;

std::string ReplyText(std::optional<uint8_t> reply) {
  if (!reply) return "(no reply)";
  char text[16];
  std::snprintf(text, sizeof text, "-> %02X", *reply);
  return text;
}

}  // namespace

std::vector<uint8_t> SearchReplyBytes(SearchReply kind) {
  if (kind == SearchReply::kE2) return {0xE2};
  constexpr size_t kReplySize = 160;
  std::vector<uint8_t> reply(kReplySize, 0x11);
  // The low half of byte 148 and the high half of byte 149 tell the kind.
  if (kind == SearchReply::kKind1) {
    reply[148] = 0x10;
    reply[149] = 0x01;
  }
  return reply;
}

ScaleSimulator::ScaleSimulator(SimulatorOptions options) : options_(std::move(options)) {}

ScaleSimulator::~ScaleSimulator() {
  Stop();
}

bool ScaleSimulator::Start(std::string& error) {
  for (const auto& address : options_.addresses) {
    auto listener = platform::TcpListener::Listen(address, options_.port, error);
    if (!listener) {
      error = address + ":" + std::to_string(options_.port) + ": " + error;
      // Stop joins the threads of the addresses bound so far; their ports stay in ports_.
      Stop();
      return false;
    }
    ports_.push_back(listener->Port());
    Say("listening on " + address + ":" + std::to_string(listener->Port()));
    if (options_.reply == ReplyMode::kRefuse) {
      // A closed port refuses at once, as a scale whose loading service is off.
      listener->Close();
      continue;
    }
    // The pointer stays valid after the move into listeners_, which Stop clears only after the
    // thread using it has been joined.
    auto* raw = listener.get();
    listeners_.push_back(std::move(listener));
    threads_.emplace_back([this, raw, address] { Serve(*raw, address); });
  }
  return true;
}

void ScaleSimulator::Stop() {
  stopping_ = true;
  // Each thread sees the flag within about one kPollInterval, since Accept, Receive and WaitUntil
  // all wait in steps of that length.
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  listeners_.clear();
}

Traffic ScaleSimulator::Received() const {
  // Each counter is read on its own, so while connections are being served the two may come from
  // slightly different moments.
  return {packetCount_, byteCount_};
}

std::vector<ReceivedPacket> ScaleSimulator::Packets() const {
  std::lock_guard guard(lock_);
  return packets_;
}

void ScaleSimulator::Serve(platform::TcpListener& listener, const std::string& address) {
  while (!stopping_) {
    auto connection = listener.Accept(kPollInterval);
    if (!connection) continue;
    // Numbers count across all addresses of this simulator, and this address accepts its next
    // connection only when ServeConnection returns.
    int number = ++connections_;
    Say("[" + address + " #" + std::to_string(number) + "] connected");
    ServeConnection(*connection, address, number);
  }
}

void ScaleSimulator::ServeConnection(platform::TcpConnection& connection,
                                     const std::string& address, int number) {
  const std::string tag = "[" + address + " #" + std::to_string(number) + "] ";
  PacketFramer framer;
  int index = 0;
  uint8_t buffer[4096];
  // Each connection draws its own jitter, the same on every run.
  std::minstd_rand random(static_cast<unsigned>(number));
  std::uniform_int_distribution<long long> jitter(
      0, std::chrono::microseconds(options_.jitter).count());
  if (!options_.greeting.empty()) connection.SendAll(options_.greeting, 1s);
  while (!stopping_) {
    long received = connection.Receive(buffer, kPollInterval);
    if (received == 0) {
      Say(tag + "closed by the client");
      return;
    }
    if (received < 0) continue;  // nothing yet; a reset reads as closed next time
    // When the scale starts on the next packet: at once, or when it has answered the one before.
    auto start = std::chrono::steady_clock::now();
    framer.Append(std::span(buffer, static_cast<size_t>(received)));
    for (auto bytes = framer.Next(); !bytes.empty(); bytes = framer.Next()) {
      ReceivedPacket packet{address, number, bytes, std::nullopt};
      // A single byte that is no command gets no reply, does not advance the index and is left out
      // of the counts, but it is still recorded and transcribed.
      bool stray = bytes.size() == 1 && !PacketFramer::IsCommand(bytes[0]);
      // With closeAfter 2, packets 0 and 1 are answered and packet 2 ends the connection
      // unanswered, though it is still counted and recorded.
      bool closing = !stray && options_.closeAfter && index >= *options_.closeAfter;
      if (!stray && !closing) {
        // A search query is answered even where ackFirst would give 06, and the recorded reply is
        // only the first byte of the full answer sent below.
        packet.reply = PacketFramer::IsSearchQuery(bytes) && options_.reply != ReplyMode::kSilent
                           ? std::optional(SearchReplyBytes(options_.searchReply).front())
                           : ReplyTo(index);
        ++index;
      }
      if (!stray) {
        ++packetCount_;
        byteCount_ += bytes.size();
      }
      auto reply = packet.reply;
      if (options_.keepPackets) Record(std::move(packet));
      if (options_.transcript) {
        std::string outcome = stray     ? ""
                              : closing ? " (closing the connection)"
                                        : " " + ReplyText(reply);
        Say(tag + DescribePacket(bytes, options_.codePage) + outcome);
      }
      if (closing) return;
      if (reply) {
        // The delay runs from start, which is reset after every send: with latency 10 ms and no
        // jitter, three packets read together are answered about 10, 20 and 30 ms after they came.
        auto delay = options_.latency + std::chrono::microseconds(jitter(random));
        if (!WaitUntil(start + delay)) return;
        const uint8_t replies[] = {*reply, *reply};
        if (PacketFramer::IsSearchQuery(bytes)) {
          connection.SendAll(SearchReplyBytes(options_.searchReply), 1s);
        } else {
          connection.SendAll(std::span(replies, options_.doubledReplies ? 2 : 1), 1s);
        }
        start = std::chrono::steady_clock::now();
      }
    }
  }
}

bool ScaleSimulator::WaitUntil(std::chrono::steady_clock::time_point moment) const {
  for (auto now = std::chrono::steady_clock::now(); now < moment;
       now = std::chrono::steady_clock::now()) {
    if (stopping_) return false;
    // Sleeping at most kPollInterval at a time lets Stop cut a long latency short.
    std::this_thread::sleep_until(std::min(moment, now + kPollInterval));
  }
  return !stopping_;
}

std::optional<uint8_t> ScaleSimulator::ReplyTo(int packetIndex) const {
  // With ackFirst 100 and kE3, packets 0 to 99 get 06 and every later one gets E3; kAck and
  // kRefuse fall to the default 06.
  if (packetIndex < options_.ackFirst) return 0x06;
  switch (options_.reply) {
    case ReplyMode::kE2:
      return 0xE2;
    case ReplyMode::kE3:
      return 0xE3;
    case ReplyMode::kNak:
      return 0x15;
    case ReplyMode::kSilent:
      return std::nullopt;
    default:
      return 0x06;
  }
}

void ScaleSimulator::Record(ReceivedPacket packet) {
  std::lock_guard guard(lock_);
  packets_.push_back(std::move(packet));
}

void ScaleSimulator::Say(const std::string& line) {
  std::lock_guard guard(transcriptLock_);
  if (options_.transcript) options_.transcript(line);
}

}  // namespace scalesim
