/*
 * Tests TPINGProcess, whose WaitFor gives 1 for an answer and 0 otherwise. Real loopback pings
 * answer, and text that is no strict dotted address is refused without waiting. Only a reply from
 * the pinged address counts, and a missing ICMP socket is logged once. Inside a private network
 * namespace, when root allows one, a silent address times out and both socket kinds are exercised.
 * The optional third constructor argument replaces the echo call, so most cases run without
 * touching the network.
 */
#include "common/Ping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace common {
namespace {

using namespace std::chrono_literals;
using platform::EchoResult;

TEST(PingTest, LoopbackAddressesAnswer) {
  // Every 127.x.y.z address is loopback on Linux, so all three answer with no setup.
  for (const char* address : {"127.0.0.1", "127.0.0.91", "127.1.2.3"}) {
    TPINGProcess ping(address, 2000ms);
    EXPECT_EQ(ping.WaitFor(), 1) << address;
  }
}

TEST(PingTest, TextThatIsNoStrictAddressIsNotPinged) {
  for (const char* text :
       {"localhost", "127.000.000.001", "127.0.0.01", "127.0.0", "127.0.0.1 ", "", "127.0.0.256"}) {
    auto started = std::chrono::steady_clock::now();
    TPINGProcess ping(text, 2000ms);
    EXPECT_EQ(ping.WaitFor(), 0) << text;
    // Nothing was sent, so nothing was waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms) << text;
  }
}

TEST(PingTest, OnlyAReplyFromExactlyTheAddressCounts) {
  struct Case {
    EchoResult echo;
    int exitCode;
  };
  const Case cases[] = {
      {{EchoResult::Outcome::kAnswered, "127.0.0.91", "", EchoResult::Socket::kRaw}, 1},
      // A router reporting the destination unreachable answers from its own address.
      {{EchoResult::Outcome::kAnswered, "127.0.0.1", "", EchoResult::Socket::kRaw}, 0},
      {{EchoResult::Outcome::kNoAnswer, "", "", EchoResult::Socket::kRaw}, 0},
  };
  for (const auto& c : cases) {
    TPINGProcess ping("127.0.0.91", 5000ms,
                      [&](const std::string&, std::chrono::milliseconds) { return c.echo; });
    EXPECT_EQ(ping.WaitFor(), c.exitCode) << c.echo.replyFrom;
  }
}

TEST(PingTest, WithoutAnIcmpSocketTheAnswerIsNoAndTheReasonIsLoggedOnce) {
  std::vector<std::string> logged;
  SetPingFailureLog([&](const std::string& line) { logged.push_back(line); });
  auto noSocket = [](const std::string&, std::chrono::milliseconds) {
    return EchoResult{EchoResult::Outcome::kNoSocket, "", "no ICMP socket: permission denied",
                      EchoResult::Socket::kNone};
  };
  // Three failed pings yield a single logged line, so the reason is reported once and not on every
  // call.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TPINGProcess("127.0.0.1", 5000ms, noSocket).WaitFor(), 0);
  // The hook is cleared before logged, which the lambda captures by reference, goes out of scope.
  SetPingFailureLog(nullptr);
  EXPECT_EQ(logged, std::vector<std::string>{"no ICMP socket: permission denied"});
}

// A network namespace of this test alone, deleted at the end.
class NamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The steady clock count makes the name unlikely to clash with another run's namespace.
    name_ =
        "zevra-ping-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    if (!Run("ip netns add " + name_)) {
      // The name is cleared so that TearDown deletes nothing for a skipped test.
      name_.clear();
      GTEST_SKIP() << "ip netns add is not possible here (it needs root)";
    }
    // A new namespace's loopback interface starts down, so it is brought up first.
    if (!Run(Inside("ip link set lo up"))) GTEST_SKIP() << "ip netns exec is not possible here";
  }
  void TearDown() override {
    if (!name_.empty()) Run("ip netns delete " + name_);
  }

  static bool Run(const std::string& command) {
    // Output is discarded, and only exit status 0 counts as success.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string Inside(const std::string& command) const {
    return "ip netns exec " + name_ + " " + command;
  }

  // The exit code and socket kind of a ping of address from inside the namespace.
  std::pair<int, EchoResult::Socket> PingInside(const std::string& address,
                                                std::chrono::milliseconds timeout) {
    int exitCode = -1;
    EchoResult::Socket socket = EchoResult::Socket::kNone;
    std::string error;
    // The echo wrapper calls the real IcmpEcho and records which socket kind served it. exitCode
    // stays -1 if the callable never runs.
    bool entered = platform::RunInNetworkNamespace(
        name_,
        [&] {
          TPINGProcess ping(address, timeout,
                            [&](const std::string& ipv4, std::chrono::milliseconds t) {
                              EchoResult result = platform::IcmpEcho(ipv4, t);
                              socket = result.socket;
                              return result;
                            });
          exitCode = ping.WaitFor();
        },
        error);
    EXPECT_TRUE(entered) << error;
    return {exitCode, socket};
  }

  std::string name_;
};

TEST_F(NamespaceTest, AnAddressThatDoesNotAnswerGivesNoAfterTheTimeOut) {
  // With echo_ignore_all set, the kernel answers no echo, so the ping must wait out the whole 300
  // ms; the 3000 ms bound shows it does not wait much longer.
  ASSERT_TRUE(Run(Inside("sysctl -w net.ipv4.icmp_echo_ignore_all=1")));
  auto started = std::chrono::steady_clock::now();
  auto [exitCode, socket] = PingInside("127.0.0.1", 300ms);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(exitCode, 0);
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 3000ms);
}

TEST_F(NamespaceTest, BothKindsOfSocketGetTheirAnswer) {
  // A group range that leaves every group out allows no datagram socket: the raw one serves.
  ASSERT_TRUE(Run(Inside("sysctl -w \"net.ipv4.ping_group_range=1 0\"")));
  EXPECT_EQ(PingInside("127.0.0.1", 2000ms), std::make_pair(1, EchoResult::Socket::kRaw));
  // The full range admits every group, and the test expects the datagram socket to be chosen when
  // it is allowed.
  ASSERT_TRUE(Run(Inside("sysctl -w \"net.ipv4.ping_group_range=0 2147483647\"")));
  EXPECT_EQ(PingInside("127.0.0.1", 2000ms), std::make_pair(1, EchoResult::Socket::kDatagram));
}

}  // namespace
}  // namespace common
