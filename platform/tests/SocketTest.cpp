/*
 * Tests the socket wrappers over loopback. It covers strict dotted IPv4 parsing, TCP listen,
 * connect and accept with timeouts, refusal, reuse of a port in TIME_WAIT, and shutdown of a
 * blocked accept. It ends with a UDP datagram round trip. Each test gets its own port by binding
 * port 0.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(SocketTest, DottedIPv4IsStrict) {
  // Only four decimal parts from 0 to 255, with no leading zeros and no surrounding spaces, pass.
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.91", true},   {"0.0.0.0", true},      {"255.255.255.255", true},
      {"127.0.0.", false},    {"127.0.0.256", false}, {"127.0.0.091", false},
      {"127.0.0.1.5", false}, {"localhost", false},   {"", false},
      {"1..2.3", false},      {"../x", false},        {" 127.0.0.1", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsDottedIPv4(text), expected) << text;
}

TEST(SocketTest, BytesTravelBothWaysAndASilentPeerTimesOut) {
  std::string error;
  auto listener = TcpListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener) << error;
  auto client = TcpConnection::Connect("127.0.0.1", listener->Port(), 2s, error);
  ASSERT_TRUE(client) << error;
  // Connect completes before Accept, which then takes the queued connection.
  auto server = listener->Accept(2s);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->PeerAddress(), "127.0.0.1");

  const uint8_t packet[] = {0x01, 0x02, 0x03};
  ASSERT_TRUE(client->SendAll(packet, 1s));
  uint8_t received[3] = {};
  ASSERT_TRUE(server->ReceiveExact(received, 1s));
  EXPECT_EQ(std::vector<uint8_t>(received, received + 3), std::vector<uint8_t>(packet, packet + 3));

  uint8_t reply[1];
  // A timeout gives -1 and sets LastError and TimedOut.
  EXPECT_EQ(client->Receive(reply, 50ms), -1);
  EXPECT_EQ(client->LastError(), "timed out");
  EXPECT_TRUE(client->TimedOut());

  server->Close();
  // A closed peer reads as 0 bytes, distinct from the -1 of a timeout.
  EXPECT_EQ(client->Receive(reply, 1s), 0);
}

TEST(SocketTest, ARefusedConnectionSaysSo) {
  std::string error;
  auto listener = TcpListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener);
  uint16_t port = listener->Port();
  listener->Close();
  EXPECT_FALSE(TcpConnection::Connect("127.0.0.1", port, 1s, error));
  // After Close nothing listens on the port, so the connect fails with exactly this text.
  EXPECT_EQ(error, "connection refused");
}

TEST(SocketTest, ARestartedServerCanListenAtOnceOnTheSamePort) {
  std::string error;
  auto listener = TcpListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener);
  uint16_t port = listener->Port();
  {
    // A closed accepted connection leaves the port in TIME_WAIT on the server side.
    auto client = TcpConnection::Connect("127.0.0.1", port, 1s, error);
    auto server = listener->Accept(1s);
    ASSERT_TRUE(server);
    server->Close();
  }
  listener.reset();
  // Listening again on the same port must succeed right away.
  EXPECT_TRUE(TcpListener::Listen("127.0.0.1", port, error)) << error;
}

TEST(SocketTest, AcceptWithoutClientEndsAtTheTimeOut) {
  std::string error;
  auto listener = TcpListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener);
  EXPECT_FALSE(listener->Accept(20ms));
}

// A server waits for clients without waking; its stop must still reach it.
TEST(SocketTest, ShutdownEndsAnAcceptWithoutTimeOutAndEveryLaterOne) {
  std::string error;
  auto listener = TcpListener::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener) << error;
  // accepted starts true, so a waiter that never ran would fail the check.
  std::atomic<bool> accepted = true;
  std::thread waiter([&] { accepted = listener->Accept(std::nullopt) != nullptr; });
  std::this_thread::sleep_for(100ms);  // the waiter is in its wait
  const auto start = std::chrono::steady_clock::now();
  // Shutdown from another thread must end the unbounded Accept within 1 s.
  listener->Shutdown();
  waiter.join();
  EXPECT_FALSE(accepted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // After shutdown, even a new Accept without a timeout returns at once with nothing.
  EXPECT_FALSE(listener->Accept(std::nullopt));
}

TEST(SocketTest, UdpDatagramReachesALoopbackReceiver) {
  std::string error;
  auto receiver = UdpReceiver::Bind("127.0.0.1", 0, error);
  ASSERT_TRUE(receiver) << error;
  auto sender = UdpSender::Open(error);
  ASSERT_TRUE(sender) << error;
  const uint8_t word[] = {2, 0, 0, 0};
  EXPECT_TRUE(sender->SendTo("127.0.0.1", receiver->Port(), word));
  EXPECT_EQ(receiver->Receive(1s), (std::vector<uint8_t>{2, 0, 0, 0}));
  // A second Receive finds nothing, so the datagram arrived once.
  EXPECT_FALSE(receiver->Receive(10ms).has_value());
  // An address that is not dotted IPv4 makes SendTo fail.
  EXPECT_FALSE(sender->SendTo("not-an-address", 9, word));
}

}  // namespace
}  // namespace platform
