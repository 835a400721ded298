/*
 * Drives the status listener against a loopback test server that plays back scripted replies, and
 * checks what reaches the test thread. Each test scripts the server with Answer, builds a listener
 * through the fixture, starts it, waits on the collected signals with QTest::qWaitFor and stops
 * it. Replies and exchange failures come as queued signals to receiver_, so they are only counted
 * while the test thread runs its event loop inside a wait.
 */
#include "configurator/data/StatusListener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "configurator/data/tests/TestStatusServer.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;
using testing::StatusReplyBytes;
using testing::TestStatusServer;

class StatusListenerTest : public ::testing::Test {
 protected:
  // The default poll times are short so that several cycles fit inside a test's waits. The
  // listener targets the server's own loopback address and port.
  std::unique_ptr<TListener> Listener(StatusPollTimes times = {100ms, 300ms, 300ms}) {
    auto listener = std::make_unique<TListener>("127.0.0.31", server_.Port(), times);
    QObject::connect(
        listener.get(), &TListener::Replied, &receiver_,
        [this](const std::vector<DeviceLoadState>& states) { replies_.push_back(states); });
    QObject::connect(listener.get(), &TListener::ExchangeFailed, &receiver_,
                     [this] { ++failures_; });
    return listener;
  }
  // Lets the queued signals of what the poller has done so far arrive.
  void Deliver() { QTest::qWait(50); }

  // argc_ and argv_ come before application_ because members are initialized in declaration order
  // and QCoreApplication is handed argc by reference. name_ is a writable array because argv holds
  // char*.
  int argc_ = 1;
  char name_[32] = "configurator_data_tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  TestStatusServer server_;
  QObject receiver_;
  std::vector<std::vector<DeviceLoadState>> replies_;
  int failures_ = 0;
};

TEST_F(StatusListenerTest, EachReplyComesAsTheStatesOfItsDevices) {
  // The first request gets both devices, and every later one gets the last answer, {0x00}, a reply
  // announcing no device. So the second reply is empty.
  server_.Answer({StatusReplyBytes({{"127.0.0.5", 1, 2}, {"127.0.0.6", 0, 3}}), {0x00}});
  auto listener = Listener();
  listener->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return replies_.size() >= 3; }, 5000));
  listener->Stop();
  const std::vector<DeviceLoadState> first{{NumberToInAddr(*IpToNumber("127.0.0.5")), 1, 2},
                                           {NumberToInAddr(*IpToNumber("127.0.0.6")), 0, 3}};
  EXPECT_EQ(replies_[0], first);
  EXPECT_TRUE(replies_[1].empty());
  EXPECT_EQ(failures_, 0);
}

TEST_F(StatusListenerTest, AServiceOutOfStepFailsTheExchange) {
  const auto reply = StatusReplyBytes({{"127.0.0.5", 1, 1}});
  auto longer = reply;
  longer.push_back(0x01);
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;
    bool replied;  // before the failure
  };
  // In the last case the first reply arrives whole, and the surplus byte is then read as the start
  // of the following reply. So at least one reply comes before the failure.
  const Case cases[] = {
      {"less than it announces", {reply.begin(), reply.end() - 1}, false},
      {"the count alone", {0x01}, false},
      {"nothing", {}, false},
      {"more than it announces, taken for the next reply", longer, true},
  };
  // Each case clears the counters and builds a new listener, and Answer restarts the server's
  // script, so no case sees another's replies.
  for (const auto& c : cases) {
    server_.Answer({c.answer});
    replies_.clear();
    failures_ = 0;
    auto listener = Listener();
    listener->Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures_ > 0; }, 3000)) << c.what;
    listener->Stop();
    EXPECT_EQ(!replies_.empty(), c.replied) << c.what;
  }
}

TEST_F(StatusListenerTest, AStoppedServiceFailsOneExchangeThenIsTriedQuietly) {
  server_.Answer({StatusReplyBytes({{"127.0.0.5", 1, 1}})});
  auto listener = Listener();
  listener->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !replies_.empty(); }, 3000));
  // From here on, every cycle meets a refused connection, but only the first raises ExchangeFailed
  // and none adds a reply.
  server_.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return failures_ > 0; }, 3000));
  const size_t replies = replies_.size();
  QTest::qWait(600);  // several cycles, each refused
  listener->Stop();
  // Lets signals queued before Stop arrive before they are counted.
  Deliver();
  EXPECT_EQ(failures_, 1);
  EXPECT_EQ(replies_.size(), replies);
}

TEST_F(StatusListenerTest, AStopReturnsWithinTheReplyTimeWhileTheServiceIsSilent) {
  // Answer is never called, so the server counts requests and never replies. Default times are
  // used, so the bound below is the default reply time plus 200ms slack.
  auto listener = Listener({});
  listener->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.Requests() > 0; }, 3000));
  const auto asked = std::chrono::steady_clock::now();
  listener->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, StatusPollTimes{}.reply + 200ms);
}

}  // namespace
}  // namespace configurator
