/*
 * Sends one ICMP echo request to a dotted IPv4 address and waits for the matching reply, and runs
 * work inside a named network namespace. IcmpEcho parses the address, opens a datagram or else a
 * raw socket, builds the packet with an identifier, a sequence number and a checksum, sends it,
 * then polls and reads until IsOurReply accepts a packet or the deadline passes. The result starts
 * as kNoAnswer, so every early return reports no answer unless OpenIcmpSocket has already set
 * kNoSocket. The atomic sequence counter is the only state shared between calls.
 */
#include "platform/IcmpEcho.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace platform {
namespace {

// The 8-byte header holds type, code, checksum, identifier and sequence, in that order.
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
constexpr size_t kIcmpHeader = 8;
// The 32 data bytes that Windows' own ping sends.
constexpr char kPayload[] = "abcdefghijklmnopqrstuvwabcdefghi";
// sizeof counts the terminating NUL, so subtracting one leaves the 32 data bytes.
constexpr size_t kPayloadSize = sizeof kPayload - 1;

// Tells the replies of concurrent pings apart (raw sockets see every reply).
std::atomic<uint16_t> nextSequence{1};

// Owns one descriptor and closes it on scope exit, so every return path releases the socket or
// namespace handle; a negative value holds nothing.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The Internet checksum: big-endian 16-bit words are summed, an odd last byte counts as a high
// byte, carries are folded back in and the result is complemented. For example, a sum of 0x12345
// folds to 0x2346 and gives 0xDCB9.
uint16_t Checksum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
  if (size % 2) sum += bytes[size - 1] << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

uint16_t ReadBigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void WriteBigEndian16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}

// The code byte stays zero, and the checksum field is still zero from packet{} while the sum runs
// over it, which is why the checksum is written last.
std::array<uint8_t, kIcmpHeader + kPayloadSize> EchoRequest(uint16_t identifier,
                                                            uint16_t sequence) {
  std::array<uint8_t, kIcmpHeader + kPayloadSize> packet{};
  packet[0] = kEchoRequest;
  WriteBigEndian16(&packet[4], identifier);
  WriteBigEndian16(&packet[6], sequence);
  std::memcpy(&packet[kIcmpHeader], kPayload, kPayloadSize);
  WriteBigEndian16(&packet[2], Checksum(packet.data(), packet.size()));
  return packet;
}

// The unprivileged datagram socket first; the raw one needs CAP_NET_RAW.
int OpenIcmpSocket(EchoResult& result) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    result.socket = EchoResult::Socket::kDatagram;
    return fd;
  }
  // Saved now because the raw socket call below overwrites errno.
  std::string datagramError = std::strerror(errno);
  fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    result.socket = EchoResult::Socket::kRaw;
    return fd;
  }
  result.outcome = EchoResult::Outcome::kNoSocket;
  result.failure =
      "cannot send ICMP echo requests: the system allows no ICMP datagram socket to this "
      "process (" +
      datagramError +
      "; the sysctl net.ipv4.ping_group_range must include its group) and no raw socket (" +
      std::strerror(errno) + "; that needs the capability CAP_NET_RAW)";
  return -1;
}

// Whether a received packet is the reply to our request. Raw sockets deliver the
// IP header first and every ICMP packet of the host; datagram sockets only the
// ICMP part of the replies to this socket, whose identifier the kernel chose.
bool IsOurReply(const uint8_t* packet, size_t size, bool raw, uint16_t identifier,
                uint16_t sequence) {
  if (raw) {
    if (size < 20) return false;
    // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 header bytes.
    size_t ipHeader = (packet[0] & 0x0F) * 4u;
    if (ipHeader < 20 || size < ipHeader) return false;
    packet += ipHeader;
    size -= ipHeader;
  }
  // On a datagram socket the kernel chose the identifier, so only the type and sequence are
  // checked there.
  if (size < kIcmpHeader || packet[0] != kEchoReply) return false;
  if (raw && ReadBigEndian16(&packet[4]) != identifier) return false;
  return ReadBigEndian16(&packet[6]) == sequence;
}

}  // namespace

EchoResult IcmpEcho(const std::string& ipv4, std::chrono::milliseconds timeout) {
  EchoResult result;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  // inet_pton takes only the strict dotted form: no names, no leading zeros.
  if (inet_pton(AF_INET, ipv4.c_str(), &target.sin_addr) != 1) return result;
  Descriptor socket(OpenIcmpSocket(result));
  if (socket.Get() < 0) return result;
  bool raw = result.socket == EchoResult::Socket::kRaw;
  // Only the low 16 bits of the process id fit; on a datagram socket the kernel replaces this
  // value.
  uint16_t identifier = static_cast<uint16_t>(getpid());
  // The atomic post-increment gives concurrent calls distinct numbers until it wraps after 65536
  // calls.
  uint16_t sequence = nextSequence++;
  auto request = EchoRequest(identifier, sequence);
  if (sendto(socket.Get(), request.data(), request.size(), 0,
             reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
    return result;
  }
  // The deadline counts from after the send, and stray packets never extend it because the
  // remaining time is recomputed on each turn.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<uint8_t, 1024> reply{};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return result;
    pollfd entry{socket.Get(), POLLIN, 0};
    // duration_cast truncates, so 1.6 ms left becomes 1; the extra millisecond keeps poll from
    // waking just before the deadline.
    int ready = poll(&entry, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    // Zero means poll timed out, so the result stays kNoAnswer.
    if (ready <= 0) return result;
    sockaddr_in source{};
    socklen_t sourceSize = sizeof source;
    ssize_t got = recvfrom(socket.Get(), reply.data(), reply.size(), 0,
                           reinterpret_cast<sockaddr*>(&source), &sourceSize);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return result;
    }
    // Packets for other pings, or our own request seen on a raw socket, are skipped and the wait
    // goes on.
    if (!IsOurReply(reply.data(), static_cast<size_t>(got), raw, identifier, sequence)) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &source.sin_addr, text, sizeof text);
    result.outcome = EchoResult::Outcome::kAnswered;
    result.replyFrom = text;
    return result;
  }
}

// setns moves only the calling thread, so a fresh thread keeps the caller's namespace untouched;
// entered and error are read only after join. As with any std::thread, an exception escaping work
// ends the process.
bool RunInNetworkNamespace(const std::string& name, const std::function<void()>& work,
                           std::string& error) {
  bool entered = false;
  std::thread thread([&] {
    // errno for the message comes from whichever of open or setns failed.
    Descriptor handle(open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (handle.Get() < 0 || setns(handle.Get(), CLONE_NEWNET) != 0) {
      error = "cannot enter the network namespace " + name + ": " + std::strerror(errno);
      return;
    }
    entered = true;
    work();
  });
  thread.join();
  return entered;
}

}  // namespace platform
