// stop_and_wait_client: the least a loading client can do, the yardstick of the
// service's processor time per exchange. One thread per scale connects and
// sends PLU writes of the given length, each after the reply to the one before;
// nothing is read, built, converted or logged.
//
// stop_and_wait_client PREFIX SOCKET_PORT SCALES EXCHANGES LENGTH
// Scale n (1 to SCALES) is reached at PREFIX followed by n, on SOCKET_PORT + n,
// as the service reaches it. Exit 0 when every packet was answered 06.
#include <atomic>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Socket.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kAck = 0x06;
constexpr size_t kHeaderLength = 8;  // command, file, record number, record length

bool ParseNumber(std::string_view text, long long& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// A write of PLU record `record` (packed BCD), `length` bytes in all.
void FillPacket(std::vector<uint8_t>& packet, long long record) {
  const size_t recordLength = packet.size() - 2;
  packet[0] = 0xF1;
  packet[1] = 0x25;
  for (int byte = 5; byte >= 2; --byte, record /= 100) {
    packet[byte] = static_cast<uint8_t>(record % 10 | (record / 10 % 10) << 4);
  }
  packet[6] = static_cast<uint8_t>(recordLength >> 8);
  packet[7] = static_cast<uint8_t>(recordLength & 0xFF);
}

bool LoadOneScale(const std::string& address, uint16_t port, long long exchanges, size_t length) {
  std::string error;
  auto connection = platform::TcpConnection::Connect(address, port, 15s, error);
  if (!connection) {
    std::cerr << address << ":" << port << ": " << error << "\n";
    return false;
  }
  std::vector<uint8_t> packet(length);
  for (long long record = 1; record <= exchanges; ++record) {
    FillPacket(packet, record);
    uint8_t reply = 0;
    if (!connection->SendAll(packet, 15s) || connection->Receive(std::span(&reply, 1), 15s) != 1 ||
        reply != kAck) {
      std::cerr << address << ": exchange " << record << " failed: " << connection->LastError()
                << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long values[4] = {};
  if (argc != 6) {
    std::cerr << "usage: stop_and_wait_client PREFIX SOCKET_PORT SCALES EXCHANGES LENGTH\n";
    return 2;
  }
  for (int i = 0; i < 4; ++i) {
    if (!ParseNumber(argv[i + 2], values[i])) {
      std::cerr << "stop_and_wait_client: not a positive number: " << argv[i + 2] << "\n";
      return 2;
    }
  }
  const std::string prefix = argv[1];
  const long long socketPort = values[0];
  const long long scales = values[1];
  const long long exchanges = values[2];
  const long long length = values[3];
  if (length < static_cast<long long>(kHeaderLength) || socketPort + scales > 65535) {
    std::cerr << "stop_and_wait_client: a packet has at least 8 bytes, a port at most 65535\n";
    return 2;
  }
  std::atomic<bool> allAnswered = true;
  std::vector<std::thread> threads;
  for (long long n = 1; n <= scales; ++n) {
    threads.emplace_back([&, n] {
      if (!LoadOneScale(prefix + std::to_string(n), static_cast<uint16_t>(socketPort + n),
                        exchanges, static_cast<size_t>(length))) {
        allAnswered = false;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  return allAnswered ? 0 : 1;
}
