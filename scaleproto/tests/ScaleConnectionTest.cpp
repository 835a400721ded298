/*
 * Tests ScaleConnection against SimulatedScale, a local scale whose reply, greeting and connection
 * dropping each test sets. ScaleLogCapture records what the link logs. Going by the test names,
 * StepResult.code is 0 on success, 1 for a socket send or read error, 2 for a connection error and
 * 3 for a refused reply. Packets carry a command byte and a file byte before the record. Record
 * sends need 06 from the scale, while clearing a file also takes E2.
 */
#include "scaleproto/ScaleConnection.h"

#include <gtest/gtest.h>

#include <thread>

#include "tools/testsupport/LinkTestSupport.h"

namespace scalelink {
namespace {

using scalesim::ReplyMode;
using testing::Hex;
using testing::ScaleLogCapture;
using testing::SimulatedScale;
using Bytes = std::vector<uint8_t>;

class ScaleConnectionTest : public ::testing::Test {
 protected:
  // The reachability check always says yes, and the short timeouts keep the failure cases quick.
  std::unique_ptr<ScaleConnection> ConnectionTo(const SimulatedScale& scale, int deviceType = 0,
                                                bool ftpMode = false) {
    return std::make_unique<ScaleConnection>(SimulatedScale::kAddress, scale.Port(),
                                             TraitsOf(deviceType), ftpMode,
                                             testing::AlwaysReachable, testing::ShortTimeouts());
  }
  // EXPECT rather than ASSERT, so a failed connect is reported while the test goes on.
  std::unique_ptr<ScaleConnection> Connected(const SimulatedScale& scale) {
    auto link = ConnectionTo(scale);
    EXPECT_TRUE(link->StartConnection());
    return link;
  }
  // Differs from the default options only in the reply mode.
  static scalesim::SimulatorOptions Replying(ReplyMode mode) {
    scalesim::SimulatorOptions options;
    options.reply = mode;
    return options;
  }
  // gtest builds a new fixture for each test, so every test starts with an empty capture.
  ScaleLogCapture log_;
};

TEST_F(ScaleConnectionTest, UnreachableScaleIsNeverConnected) {
  SimulatedScale scale;
  // The reachability callback says no. StartConnection then fails with code 2, and the simulator
  // counts no connection.
  ScaleConnection link(
      SimulatedScale::kAddress, scale.Port(), TraitsOf(0), false,
      [](const std::string&) { return false; }, testing::ShortTimeouts());
  StepResult result = link.StartConnection();
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(scale.Connections(), 0);
}

TEST_F(ScaleConnectionTest, RefusedConnectionIsAConnectionErrorWithoutSocketErrorLine) {
  SimulatedScale scale(Replying(ReplyMode::kRefuse));
  auto link = ConnectionTo(scale);
  StepResult result = link->StartConnection();
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 2);
  EXPECT_FALSE(link->Connected());
  // A refusal gives code 2 with no log line, unlike the SOCKETERROR lines of a link that was open.
  EXPECT_TRUE(log_.Messages().empty());
}

// SocketPort plus the device number, cut to 16 bits, would reach another scale.
TEST_F(ScaleConnectionTest, APortOutsideTheRangeIsAConnectionErrorNamingThePort) {
  SimulatedScale scale;
  // 0 and -1 lie below the range, and 65536 and 77536 lie above it. Cut to 16 bits, 77536 would
  // become 12000 and 12150 + 65536 would become 12150.
  for (int port : {0, -1, 65536, 77536, 12150 + 65536}) {
    ScaleConnection link(SimulatedScale::kAddress, port, TraitsOf(0), false,
                         testing::AlwaysReachable, testing::ShortTimeouts());
    StepResult result = link.StartConnection();
    EXPECT_EQ(result.code, 2) << port;
    EXPECT_FALSE(link.Connected());
    // The log line names the rejected port as given.
    EXPECT_TRUE(log_.Contains("                        ScaleThread 127.0.0.91 Port " +
                              std::to_string(port) + " (SocketPort plus the scale's number) " +
                              "lies outside 1-65535: the scale is not loaded"))
        << port;
  }
  EXPECT_EQ(scale.Connections(), 0);
  // An FTP scale is not reached on that port.
  ScaleConnection ftp(SimulatedScale::kAddress, 77536, TraitsOf(0), true, testing::AlwaysReachable,
                      testing::ShortTimeouts());
  // In FTP mode the port is not checked, so the same 77536 connects.
  EXPECT_TRUE(ftp.StartConnection());
}

TEST_F(ScaleConnectionTest, FtpModeOnlyPings) {
  SimulatedScale scale;
  auto link = ConnectionTo(scale, 0, true);
  // FTP mode only runs the reachability check. It succeeds, yet Connected stays false and the
  // simulator sees no socket.
  EXPECT_TRUE(link->StartConnection());
  EXPECT_FALSE(link->Connected());
  EXPECT_EQ(scale.Connections(), 0);
}

TEST_F(ScaleConnectionTest, PluPacketIsTheWriteCommandBeforeTheRecord) {
  SimulatedScale scale;
  auto link = ConnectionTo(scale);
  // Record 123, length 8: number, length and data go as they stand.
  const Bytes record = Hex("00 00 01 23 00 08 54 AB");
  // Returns the packet length in PacketBuffer, with 0 meaning refused. Here that is 2 command
  // bytes plus the 8 record bytes, 10 in all.
  size_t length = link->PreparePluPacket(record);
  EXPECT_EQ(Bytes(link->PacketBuffer().begin(), link->PacketBuffer().begin() + length),
            Hex("F1 25 00 00 01 23 00 08 54 AB"));
  // Five bytes are fewer than the number's 4 plus the length's 2.
  EXPECT_EQ(link->PreparePluPacket(Hex("00 00 01 23 00")), 0u) << "a record without its header";
  const Bytes tooLong(ScaleConnection::kPacketBufferSize - 1);
  // kPacketBufferSize - 1 record bytes plus the two command bytes exceed the buffer.
  EXPECT_EQ(link->PreparePluPacket(tooLong), 0u) << "a record beyond the packet buffer";
}

TEST_F(ScaleConnectionTest, SendScaleRecordAcceptsOnlyAck) {
  struct Case {
    ReplyMode mode;
    bool accepted;
    int code;
  };
  // Only 06 (kAck) is acceptance. E2 and E3 both give done false with code 3.
  for (const auto& c : {Case{ReplyMode::kAck, true, 0}, Case{ReplyMode::kE2, false, 3},
                        Case{ReplyMode::kE3, false, 3}}) {
    SimulatedScale scale(Replying(c.mode));
    auto link = Connected(scale);
    // The bytes already begin with F1 41 and are sent as given.
    StepResult result = link->SendScaleRecord(Hex("F1 41 00 00 00 01 00 06"));
    EXPECT_EQ(result.done, c.accepted);
    EXPECT_EQ(result.code, c.code);
  }
}

TEST_F(ScaleConnectionTest, SilentScaleEndsWithSocketErrorAfterTheReceiveTimeOut) {
  SimulatedScale scale(Replying(ReplyMode::kSilent));
  auto link = Connected(scale);
  auto start = std::chrono::steady_clock::now();
  StepResult result = link->SendScaleRecord(Hex("F1 41 00 00 00 01 00 06"));
  EXPECT_FALSE(result);
  // The short receive timeout ends the wait well under 2 s, with code 1 and a log naming
  // SendScaleRecord(2).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 SOCKETERROR in "
                    "SendScaleRecord(2)"));
}

// A byte too many from the scale must not make each answer the one to the packet before.
TEST_F(ScaleConnectionTest, BytesTheScaleSentUnaskedAreDiscardedBeforeEachPacket) {
  const Bytes record = Hex("F1 25 00 00 00 01 00 06");
  {
    // A scale that says 06 on connect and refuses the record.
    auto options = Replying(ReplyMode::kE2);
    // An unasked 06 that stayed in the receive buffer would be read as the record's ack.
    options.greeting = {0x06};
    SimulatedScale scale(options);
    auto link = Connected(scale);
    // The pause lets the greeting reach the socket before the record goes out, so there is
    // something to discard.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the greeting arrives
    StepResult result = link->SendScaleRecord(record);
    EXPECT_EQ(result.code, 3) << "the refusal, not the greeting, answers the record";
    EXPECT_TRUE(
        log_.Contains("                        ScaleThread 127.0.0.91 Discarded 1 "
                      "byte(s) the scale sent unasked: 06"));
  }
  {
    // A scale that answers the first record 06 06 and refuses the second.
    auto options = Replying(ReplyMode::kE2);
    options.ackFirst = 1;
    // The first record is answered 06 06. The spare 06 must be dropped, or the second record would
    // pass as acknowledged instead of refused.
    options.doubledReplies = true;
    SimulatedScale scale(options);
    auto link = Connected(scale);
    EXPECT_TRUE(link->SendScaleRecord(record));
    StepResult result = link->SendScaleRecord(record);
    EXPECT_EQ(result.code, 3) << "the second record was refused";
  }
}

TEST_F(ScaleConnectionTest, SendScaleRecordOnALostConnectionIsASendError) {
  SimulatedScale scale;
  auto link = Connected(scale);
  link->CloseConnection();
  StepResult result = link->SendScaleRecord(Hex("F1 41 00 00 00 01 00 06"));
  EXPECT_FALSE(result);
  // With the socket closed, sending fails with code 1. The log names SendScaleRecord without a
  // step suffix.
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 SOCKETERROR in "
                    "SendScaleRecord"));
}

TEST_F(ScaleConnectionTest, Sm120RecordIsHexHeaderAndRawText) {
  SimulatedScale scale;
  auto link = Connected(scale);
  // Record 1 of file 4E, length 6 + 3 characters; the text after the 12 digits goes as it is.
  EXPECT_TRUE(link->SendRecordSm120(0xF1, 0x4E,
                                    "000000010009"
                                    "2,\r"));
  EXPECT_EQ(scale.Bytes(), std::vector<Bytes>{Hex("F1 4E 00 00 00 01 00 09 32 2C 0D")});
}

TEST_F(ScaleConnectionTest, Sm120PacketIsRetriedThreeTimesThenAProtocolError) {
  SimulatedScale scale(Replying(ReplyMode::kE2));
  auto link = Connected(scale);
  StepResult result = link->SendRecordSm120(0xF1, 0x3A,
                                            "000000010007"
                                            "A");
  EXPECT_FALSE(result);
  // One first send plus kSm120Retries retries, all answered E2.
  EXPECT_EQ(scale.Packets().size(), 1u + ScaleConnection::kSm120Retries);
  EXPECT_EQ(result.code, 3);
  // A refused SM120 packet gives code 3 and leaves no log line.
  EXPECT_TRUE(log_.Messages().empty()) << "a wrong reply has no log line";
}

TEST_F(ScaleConnectionTest, Sm120PacketToAClosedScaleEndsWithTheSendError) {
  scalesim::SimulatorOptions options;
  // The simulator drops the first connection instead of answering.
  options.closeAfter = 0;  // the first connection drops the packet
  SimulatedScale scale(options);
  auto link = Connected(scale);
  StepResult result = link->SendRecordSm120(0xF1, 0x3A,
                                            "000000010007"
                                            "A");
  EXPECT_FALSE(result);
  // The log names SendPacket_sm120 as the failing step.
  EXPECT_EQ(result.code, 1) << "every retry meets the closed connection";
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 SOCKETERROR in "
                    "SendPacket_sm120"));
}

TEST_F(ScaleConnectionTest, ZeroLengthSm120PacketSendsNothing) {
  SimulatedScale scale;
  auto link = Connected(scale);
  // A length of 0 succeeds without sending a packet.
  EXPECT_TRUE(link->SendPacketSm120(0));
  EXPECT_TRUE(scale.Packets().empty());
}

TEST_F(ScaleConnectionTest, ClearFileTakesAckOrE2AtOnce) {
  for (auto mode : {ReplyMode::kAck, ReplyMode::kE2}) {
    SimulatedScale scale(Replying(mode));
    auto link = Connected(scale);
    EXPECT_TRUE(link->DeleteScaleFile(0x25));
    // Both 06 and E2 end the clear after one F2 25 packet.
    EXPECT_EQ(scale.Bytes(), std::vector<Bytes>{Hex("F2 25")});
  }
}

TEST_F(ScaleConnectionTest, UnconfirmedClearIsSentSixTimesAndWarned) {
  SimulatedScale scale(Replying(ReplyMode::kE3));
  auto link = Connected(scale);
  StepResult result = link->DeleteScaleFile(0x25);
  EXPECT_TRUE(result);
  // E3 does not end the clear: F2 25 goes out six times.
  EXPECT_EQ(scale.Bytes(), std::vector<Bytes>(6, Hex("F2 25")));
  EXPECT_EQ(result.code, 0);
  auto lines = log_.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The clear still counts as done with code 0. A single level-02 line gives the file byte, the
  // attempt count and the last reply.
  EXPECT_EQ(lines[0],
            "02 |                        ScaleThread 127.0.0.91 DeleteScaleFile 25 not "
            "confirmed after 6 attempts, reply E3");
}

TEST_F(ScaleConnectionTest, ClearFileOnASilentScaleIsAReadError) {
  SimulatedScale scale(Replying(ReplyMode::kSilent));
  auto link = Connected(scale);
  // With no reply the clear fails with code 1, and the log names DeleteScaleFile(2).
  StepResult result = link->DeleteScaleFile(0x25);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(
      log_.Contains("                        ScaleThread 127.0.0.91 SOCKETERROR in "
                    "DeleteScaleFile(2)"));
}

}  // namespace
}  // namespace scalelink
