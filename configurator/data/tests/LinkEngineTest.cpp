/*
 * Drives LinkEngine against an in-process loopback peer that answers as the service does, and
 * reads each outcome from the ConfigurationResult signal as a code and a service-version text.
 * Serve plays the service: it answers ENQ with ACK and DC2 with three version bytes. After BEL it
 * reads a block byte by byte until the block reader stops asking for more, replies, and ends the
 * session after DLE or DC1. Received holds the blocks and command bytes the peer saw, under a
 * mutex, for the test thread to check. The tests cover a full configuration send, the markers
 * block, peers that misbehave, lock and unlock, and a block that cannot be built.
 */
#include "configurator/data/LinkEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>

#include "configurator/data/LinkBlocks.h"
#include "link/ConfigurationBlock.h"
#include "link/MarkersBlock.h"
#include "link/Wire.h"
#include "platform/Socket.h"
#include "tools/testsupport/LoopbackPeer.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;
using linkformat::Control;
using Request = LinkEngine::Request;
using Connection = platform::TcpConnection;
using testsupport::LoopbackPeer;

// Sent in reply to DC2; the engine reports these bytes as the text "1.2.3".
constexpr uint8_t kServiceVersion[] = {1, 2, 3};

int ReceiveByte(Connection& c) {
  uint8_t byte = 0;
  // Returns -1 on a timeout or a closed connection, so callers can tell that apart from a received
  // byte 0..255.
  return c.ReceiveExact({&byte, 1}, 2s) ? byte : -1;
}

void Send(Connection& c, std::span<const uint8_t> bytes) {
  c.SendAll(bytes, 2s);
}

void Send(Connection& c, Control control) {
  const uint8_t byte = linkformat::ByteOf(control);
  Send(c, {&byte, 1});
}

// What a peer that answers like the service received: each block whole, and the commands.
struct Received {
  // Guards both lists, because the peer's callback fills them while the test reads them after
  // WaitForEnded.
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<int> commands;

  void Command(int byte) {
    std::lock_guard guard(mutex);
    commands.push_back(byte);
  }
};

// Answers as the service does; blockReply is sent for each block.
void Serve(Connection& c, Received& received, Control blockReply, bool markers) {
  for (;;) {
    int byte = ReceiveByte(c);
    received.Command(byte);
    if (byte == linkformat::ByteOf(Control::kEnq)) {
      Send(c, Control::kAck);
    } else if (byte == linkformat::ByteOf(Control::kDc2)) {
      Send(c, kServiceVersion);
    } else if (byte == linkformat::ByteOf(Control::kBel)) {
      // The block keeps its leading BEL byte (0x07), because the block readers expect it as the
      // first byte.
      std::vector<uint8_t> block{static_cast<uint8_t>(byte)};
      // The 20000-byte cap stops the loop if a reader keeps reporting an incomplete block.
      for (int i = 0; i < 20000; ++i) {
        linkformat::ConfigurationBlock configuration;
        linkformat::MarkersBlock markersBlock;
        auto status = markers ? linkformat::ReadMarkersBlock(block, markersBlock).status
                              : linkformat::ReadConfigurationBlock(block, configuration).status;
        // The whole buffer is parsed again after each byte, and reading stops once the reader
        // reports the block complete or in error.
        if (status != linkformat::ReadStatus::kIncomplete) break;
        int next = ReceiveByte(c);
        // If the engine closes partway through a block, nothing is recorded and no reply is sent.
        if (next < 0) return;
        block.push_back(static_cast<uint8_t>(next));
      }
      {
        std::lock_guard guard(received.mutex);
        received.blocks.push_back(block);
      }
      Send(c, blockReply);
      // Any reply other than ACK ends the session, as a refusing service would.
      if (blockReply != Control::kAck) return;
    } else if (byte == linkformat::ByteOf(Control::kDle) ||
               byte == linkformat::ByteOf(Control::kDc1)) {
      // Lock and unlock get one ACK, and then the connection ends.
      Send(c, Control::kAck);
      return;
    } else {
      // Any other byte, including -1 from a timeout or close, ends the session.
      return;
    }
  }
}

class LinkEngineTest : public ::testing::Test {
 protected:
  RegistrySnapshot Snapshot(uint16_t port) {
    RegistrySnapshot snapshot;
    snapshot.settings = DefaultSettings(temp_.Path());
    // Both ports point at the same peer; a test that needs only the markers server overrides this.
    snapshot.settings.servicePort = port;
    snapshot.settings.markersPort = port;
    DeviceFields scale;
    scale.ip = "127.0.0.5";
    DeviceFields packer;
    packer.ip = "127.0.0.7";
    // Type 4 is the packer; the scale keeps the default type.
    packer.deviceType = 4;
    snapshot.devices = {scale, packer};
    return snapshot;
  }

  // The next outcome: code and service version; code -1 when none came.
  std::pair<int, std::string> Next(QSignalSpy& spy) {
    // Waits up to 20 s only when no emission is already queued, so outcomes queued earlier are
    // taken in order.
    if (spy.isEmpty() && !spy.wait(20000)) return {-1, ""};
    auto arguments = spy.takeFirst();
    return {static_cast<int>(arguments[0].value<linkformat::LinkOutcome>()),
            arguments[1].toString().toStdString()};
  }

  int argc_ = 1;
  char name_[16] = "tests";
  char* argv_[2] = {name_, nullptr};
  // QCoreApplication keeps a reference to argc, so argc and argv are members that outlive it.
  QCoreApplication application_{argc_, argv_};
  testsupport::TempDir temp_;
  ConfiguratorLog log_{temp_ / kLogFileName};
};

TEST_F(LinkEngineTest, TheConfigurationGoesWholeAndTheServiceVersionComesBack) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int) { Serve(c, received, Control::kAck, false); });
  LinkEngine engine(log_, 2s);
  QSignalSpy spy(&engine, &LinkEngine::ConfigurationResult);
  auto snapshot = Snapshot(peer.Port());
  engine.Post(Request::kSendConfiguration, snapshot);
  // Post returns at once, and the engine is busy until the outcome is signalled.
  EXPECT_TRUE(engine.Busy());
  EXPECT_EQ(Next(spy), (std::pair<int, std::string>{0, "1.2.3"}));
  EXPECT_FALSE(engine.Busy());

  std::vector<uint8_t> expected;
  std::string reason;
  // Rebuilt with version {1, 0, 0}; only the size is compared with the received block.
  ASSERT_TRUE(BuildConfigurationBlock(snapshot, {1, 0, 0}, expected, reason));
  peer.WaitForEnded(1);
  std::lock_guard guard(received.mutex);
  ASSERT_EQ(received.blocks.size(), 1u);
  EXPECT_EQ(received.blocks[0].size(), expected.size());
  // ENQ, DC2 and BEL, then the byte the engine sends after the block, which Serve's last branch
  // takes as the end.
  EXPECT_EQ(received.commands, (std::vector<int>{0x05, 0x12, 0x07, 0x04}));
}

TEST_F(LinkEngineTest, TheMarkersBlockGoesToTheMarkersServer) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int) { Serve(c, received, Control::kAck, true); });
  LinkEngine engine(log_, 2s);
  QSignalSpy spy(&engine, &LinkEngine::ConfigurationResult);
  // Port 0 for the service; only the markers port reaches the peer.
  auto snapshot = Snapshot(0);
  snapshot.settings.markersPort = peer.Port();
  snapshot.settings.multibarcode1.data = "123";
  engine.Post(Request::kSendMarkers, snapshot);
  EXPECT_EQ(Next(spy), (std::pair<int, std::string>{0, "1.2.3"}));

  std::vector<uint8_t> expected;
  std::string reason;
  ASSERT_TRUE(BuildMarkersBlock(snapshot, expected, reason));
  std::lock_guard guard(received.mutex);
  ASSERT_EQ(received.blocks.size(), 1u);
  // Compared byte for byte, including the multibarcode text set above.
  EXPECT_EQ(received.blocks[0], expected);
}

TEST_F(LinkEngineTest, AMisbehavingPeerGivesItsCodeAndTheNextRequestIsServed) {
  struct Case {
    const char* name;
    std::function<void(Connection&, Received&)> first;
    int code;
    size_t blocks;  // that the peer received in the first connection
  };
  // 'A' is not one of the control bytes the engine expects as a reply to ENQ.
  const uint8_t garbage = 'A';
  const Case cases[] = {
      {"busy", [](Connection& c, Received&) { ReceiveByte(c), Send(c, Control::kBs); }, 3, 0},
      {"garbage to ENQ",
       [&](Connection& c, Received&) {
         // Only the ENQ is read before the wrong reply; the case expects code 5.
         ReceiveByte(c), Send(c, {&garbage, 1});
       },
       5, 0},
      {"the block refused", [](Connection& c, Received& r) { Serve(c, r, Control::kNak, false); },
       5, 1},
      {"closed after ENQ", [](Connection& c, Received&) { ReceiveByte(c); }, 1, 0},
      {"closed in the version",
       [](Connection& c, Received&) {
         // Only one of the three version bytes is sent before the peer closes, which the engine
         // reports as code 1.
         ReceiveByte(c), Send(c, Control::kAck), ReceiveByte(c), Send(c, {kServiceVersion, 1});
       },
       1, 0},
      {"silent",
       [](Connection& c, Received&) {
         ReceiveByte(c);
         // The 800 ms sleep outlasts the engine's 300 ms timeout, so the engine gives up first
         // with code 1.
         std::this_thread::sleep_for(800ms);
       },
       1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Received received;
    LoopbackPeer peer([&](Connection& connection, int n) {
      // The callback's second argument counts connections: only connection 0 misbehaves, and later
      // connections are served normally.
      if (n == 0) return c.first(connection, received);
      Serve(connection, received, Control::kAck, false);
    });
    LinkEngine engine(log_, 300ms);
    QSignalSpy spy(&engine, &LinkEngine::ConfigurationResult);
    engine.Post(Request::kSendConfiguration, Snapshot(peer.Port()));
    // Two requests are queued, so the first outcome carries the case's code and the second shows
    // the engine still works.
    engine.Post(Request::kSendConfiguration, Snapshot(peer.Port()));
    EXPECT_EQ(Next(spy).first, c.code);
    EXPECT_EQ(Next(spy), (std::pair<int, std::string>{0, "1.2.3"}));
    peer.WaitForEnded(2);
    std::lock_guard guard(received.mutex);
    // A refused block is sent once: the service has ended the session.
    EXPECT_EQ(received.blocks.size(), c.blocks + 1);
  }
}

TEST_F(LinkEngineTest, LockAndUnlock) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int n) {
    if (n == 1) {
      received.Command(ReceiveByte(c));
      // The second connection answers its lock with BS, which the engine reports as busy (code 3).
      return Send(c, Control::kBs);
    }
    Serve(c, received, Control::kAck, false);
  });
  LinkEngine engine(log_, 2s);
  QSignalSpy spy(&engine, &LinkEngine::ConfigurationResult);
  engine.Post(Request::kLock, Snapshot(peer.Port()));
  engine.Post(Request::kLock, Snapshot(peer.Port()));
  engine.Post(Request::kUnlock, Snapshot(peer.Port()));
  engine.Post(Request::kUnlock, Snapshot(service::testing::FreeTcpPort()));
  // A lock sends no DC2, so its outcome carries an empty version.
  EXPECT_EQ(Next(spy), (std::pair<int, std::string>{0, ""}));
  EXPECT_EQ(Next(spy).first, 3);
  EXPECT_EQ(Next(spy).first, 0);
  // The last unlock goes to a free port where nothing listens, and gives code 4.
  EXPECT_EQ(Next(spy).first, 4);
  peer.WaitForEnded(3);
  std::lock_guard guard(received.mutex);
  // Each lock or unlock sends a single command byte, with no ENQ: DLE twice, then DC1.
  EXPECT_EQ(received.commands, (std::vector<int>{0x10, 0x10, 0x11}));
}

TEST_F(LinkEngineTest, ABlockThatCannotBeBuiltIsAnInternalErrorAndNothingIsSent) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int) { Serve(c, received, Control::kAck, false); });
  LinkEngine engine(log_, 2s);
  QSignalSpy spy(&engine, &LinkEngine::ConfigurationResult);
  auto tooMany = Snapshot(peer.Port());
  // 256 devices exceed the 255 a block can carry, so building fails before any connection is made.
  tooMany.devices.assign(256, tooMany.devices[0]);
  engine.Post(Request::kSendConfiguration, tooMany);
  engine.Post(Request::kSendConfiguration, Snapshot(peer.Port()));
  EXPECT_EQ(Next(spy).first, 2);
  EXPECT_EQ(Next(spy).first, 0);
  // Only the second request reaches the peer, so one connection ends and one block arrives.
  peer.WaitForEnded(1);
  std::lock_guard guard(received.mutex);
  EXPECT_EQ(received.blocks.size(), 1u);
  EXPECT_NE(testsupport::ReadFileBytes(log_.Path()).find("more than 255"), std::string::npos);
}

}  // namespace
}  // namespace configurator
