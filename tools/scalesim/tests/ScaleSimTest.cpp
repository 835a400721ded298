/*
 * Tests the scale simulator at three depths: the framer that cuts a byte stream into packets and
 * the transcript text made from each packet, an in-process ScaleSimulator reached over TCP on
 * loopback addresses, and the zevra-scalesim program started as a child process. The in-process
 * tests start the simulator on port 0, connect to the port it reports, send packets, and check the
 * one-byte answers, how long they took and the counts the simulator keeps. The program tests find
 * the binary through ZEVRA_BIN_DIR and wait until it listens. They then check its answers, its
 * transcript and output files, and its exit status.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/Process.h"
#include "platform/Socket.h"
#include "tools/scalesim/PacketFramer.h"
#include "tools/scalesim/Transcript.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace scalesim {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;
using scalelink::testing::Hex;

TEST(PacketFramerTest, CutsTheStreamIntoPacketsWhateverPiecesItComesIn) {
  const std::vector<Bytes> packets = {
      Hex("F1 25 00 00 01 23 00 08 54 AB"),                    // length 8: 10 bytes
      Hex("F3 25 00 00 01 23"),                                // delete: 6 bytes
      Hex("F2 25"),                                            // clear: 2 bytes
      Hex("F2 14 00 00"),                                      // flexi-barcode clear: 4
      Hex("F1 4E 00 00 00 FF 00 15 01 24 00 00 10 30"),        // time: 14 bytes
      Hex("F1 4E 00 00 00 FF 00 0E 00 15 01 24 00 00 10 30"),  // bench time: 16 bytes
      Hex("00"),                                               // a stray byte
      Hex("F1 4E 00 00 00 01 00 09 32 2C 0D"),                 // SM 120 text record
      Hex("F7 4F 00 00 00 00"),                                // the search query
  };
  // All packets are joined into one stream and fed in pieces of 1 byte, 3 bytes and the whole
  // stream at once. A packet split across Append calls must be held back until it is complete:
  // with pieces of 3, the first 10-byte packet only comes out after the fourth Append, once 12
  // bytes are in.
  Bytes stream;
  for (const auto& packet : packets) stream.insert(stream.end(), packet.begin(), packet.end());
  for (size_t piece : {size_t{1}, size_t{3}, stream.size()}) {
    // A fresh framer for each piece size, so no bytes left over from one run are carried into the
    // next.
    PacketFramer framer;
    std::vector<Bytes> got;
    for (size_t at = 0; at < stream.size(); at += piece) {
      // The last piece is cut to what remains of the stream, so the span never runs past its end.
      framer.Append(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
      // Next is drained after every Append; an empty result means no complete packet is buffered
      // yet, not that the stream has ended.
      for (auto packet = framer.Next(); !packet.empty(); packet = framer.Next()) {
        got.push_back(packet);
      }
    }
    EXPECT_EQ(got, packets) << "pieces of " << piece;
  }
}

TEST(TranscriptTest, PluRecordFieldsAreDecoded) {
  // A weighed PLU 123 at 12.50, label 17, barcode 5 2012345..01, shelf life
  // 72 h, name "Молоко" in cp866 and an empty message line.
  Bytes packet = Hex(
      "F1 25 00 00 01 23 00 2B 74 00 0D 60 11 00 00 12 50 11 05 20 12 34 50 00 00 01 00 72 00 00"
      "09 06 8C AE AB AE AA AE 0C 01 01 20 0C 00 00");
  // The code page decides how the name bytes become text; each expected field only needs to appear
  // somewhere in the multi-line description.
  std::string text = DescribePacket(packet, TextCodePage::kCp866);
  for (const char* field :
       {"write file 25 record 123 length 43", "status: 74 00 0D 60 11", "price: 12.50",
        "label format: 17", "barcode: 5 20123450000001", "shelf life: 72",
        "name 1: font 9 \"Молоко\"", "message 1: font 1 \" \""}) {
    EXPECT_NE(text.find(field), std::string::npos) << field << " in\n" << text;
  }
  // The same name in Windows-1251 (TextToOEM off).
  packet = Hex(
      "F1 25 00 00 01 23 00 2B 74 00 0D 60 11 00 00 12 50 11 05 20 12 34 50 00 00 01 00 72 00 00"
      "09 06 CC EE EB EE EA EE 0C 01 01 20 0C 00 00");
  // Only the name bytes differ from the packet above, and with kCp1251 they must give the same
  // name, so the code page passed in really changes the decoding.
  EXPECT_NE(DescribePacket(packet, TextCodePage::kCp1251).find("\"Молоко\""), std::string::npos);
}

TEST(TranscriptTest, OtherPackets) {
  EXPECT_EQ(DescribePacket(Hex("F3 25 00 00 01 23"), TextCodePage::kCp866),
            "delete from file 25 record 123");
  EXPECT_EQ(DescribePacket(Hex("F2 25"), TextCodePage::kCp866), "clear file 25");
  // Keyboard records: a key with its PLU and name, a picture path.
  Bytes key = Hex("F1 41 00 00 10 01 00 55 00 00 00 12 00 01 8F AB E1");
  // Padded with zero bytes to 87 bytes before it is described; the same buffer is reused below
  // with one byte changed.
  key.resize(87);
  EXPECT_EQ(DescribePacket(key, TextCodePage::kCp866),
            "write file 41 record 1001 length 85\n    PLU 12 \"Плс\"");
  // Changing this one byte alone turns the description from a PLU into a group, with the same
  // number and name.
  key[12] = 0x20;
  EXPECT_EQ(DescribePacket(key, TextCodePage::kCp866),
            "write file 41 record 1001 length 85\n    opens group 12 \"Плс\"");
  EXPECT_EQ(DescribePacket(Hex("F1 37 00 00 01 01 00 0A 00 2F 61 2E 62"), TextCodePage::kCp866),
            "write file 37 record 101 length 11\n    picture: \"/a.b\"");
  EXPECT_EQ(DescribePacket(Hex("F1 37 00 05 00 00 00 0A 08 FF 00 81"), TextCodePage::kCp866),
            "write file 37 record 50000 length 10\n    image: 3 pixel bytes");
  // The 14-byte and 16-byte forms of the time record must give the same text.
  EXPECT_EQ(DescribePacket(Hex("F1 4E 00 00 00 FF 00 15 01 24 00 00 10 30"), TextCodePage::kCp866),
            "write file 4E date and time 15.01.24 10:30");
  EXPECT_EQ(
      DescribePacket(Hex("F1 4E 00 00 00 FF 00 0E 00 15 01 24 00 00 10 30"), TextCodePage::kCp866),
      "write file 4E date and time 15.01.24 10:30");
  // A byte that starts no known packet is described on its own.
  EXPECT_EQ(DescribePacket(Hex("00"), TextCodePage::kCp866), "stray byte 00");
  // FF in the record number alone is no date and time record (found by fuzzing).
  EXPECT_EQ(DescribePacket(Hex("F1 4E 00 00 15 FF 00 00"), TextCodePage::kCp866)
                .rfind("write file 4E record 1665 length 6", 0),
            0u);
  // A record shorter than its status bits say is reported, not read past.
  EXPECT_NE(DescribePacket(Hex("F1 25 00 00 00 01 00 0A 74 00 0D 60"), TextCodePage::kCp866)
                .find("(record ends early)"),
            std::string::npos);
}

using Clock = std::chrono::steady_clock;

// The reply bytes a client got within the time-out, in order.
Bytes Replies(platform::TcpConnection& connection, size_t count) {
  // ReceiveExact must fill all count bytes in time. On a time-out or a closed connection the
  // vector is emptied, so the caller's comparison fails rather than looking at a partial answer.
  Bytes replies(count);
  if (!connection.ReceiveExact(replies, 10s)) replies.clear();
  return replies;
}

// A slow scale answers no packet before its time, and works on one packet at a
// time: two packets sent together are answered one latency apart.
TEST(ScaleSimulatorTest, AnswersNoSoonerThanItsLatency) {
  SimulatorOptions options;
  options.addresses = {"127.0.0.93"};
  // Port 0 makes the simulator listen on a free port chosen at Start; Port() reports which one.
  options.port = 0;
  // The checks below only bound the wait from below by the latency itself, so the 50 ms jitter is
  // never counted on to shorten it.
  options.latency = 150ms;
  options.jitter = 50ms;
  ScaleSimulator simulator(options);
  std::string error;
  ASSERT_TRUE(simulator.Start(error)) << error;
  auto connection = platform::TcpConnection::Connect("127.0.0.93", simulator.Port(), 1s, error);
  ASSERT_TRUE(connection) << error;

  auto sent = Clock::now();
  ASSERT_TRUE(connection->SendAll(Hex("F3 25 00 00 01 23"), 1s));
  EXPECT_EQ(Replies(*connection, 1), Hex("06"));
  EXPECT_GE(Clock::now() - sent, 150ms);

  sent = Clock::now();
  // Two packets in one send. The second answer must come at least two latencies, 300 ms, after
  // sending, because the packets are worked on one at a time.
  ASSERT_TRUE(connection->SendAll(Hex("F3 25 00 00 01 24 F2 25"), 1s));
  EXPECT_EQ(Replies(*connection, 1), Hex("06"));
  EXPECT_GE(Clock::now() - sent, 150ms);
  EXPECT_EQ(Replies(*connection, 1), Hex("06"));
  EXPECT_GE(Clock::now() - sent, 300ms);
  // Three packets in all: 6 bytes in the first send plus 8 in the second make 14.
  EXPECT_EQ(simulator.Received().packets, 3u);
  EXPECT_EQ(simulator.Received().bytes, 14u);
}

// A simulator stopped while an answer is due stops without sending it.
TEST(ScaleSimulatorTest, StopsWhileAnAnswerIsDue) {
  SimulatorOptions options;
  options.addresses = {"127.0.0.93"};
  options.port = 0;
  // An hour-long latency keeps the answer due for the whole test, so Stop always comes before it.
  options.latency = std::chrono::hours(1);
  // With keepPackets off, Received() still counts the packet while Packets() is expected to stay
  // empty.
  options.keepPackets = false;
  ScaleSimulator simulator(options);
  std::string error;
  ASSERT_TRUE(simulator.Start(error)) << error;
  auto connection = platform::TcpConnection::Connect("127.0.0.93", simulator.Port(), 1s, error);
  ASSERT_TRUE(connection) << error;
  ASSERT_TRUE(connection->SendAll(Hex("F2 25"), 1s));
  // Polls for up to 200 × 10 ms, about 2 s, so that Stop is only called once the packet has been
  // taken in.
  for (int attempt = 0; attempt < 200 && simulator.Received().packets == 0; ++attempt) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(simulator.Received().packets, 1u);
  simulator.Stop();
  // No answer byte may arrive: Replies gives an empty vector whether the connection closes or its
  // 10 s wait runs out.
  EXPECT_TRUE(Replies(*connection, 1).empty());
  EXPECT_TRUE(simulator.Packets().empty());
}

// The whole reply to the search query: what arrives until the scale pauses.
Bytes SearchReplyFrom(platform::TcpConnection& connection) {
  Bytes reply;
  uint8_t buffer[512];
  // The first Receive waits up to 2 s for the reply to start; after that, 200 ms of silence ends
  // it. A count of zero or less, on a close or time-out, also ends the loop.
  for (auto wait = 2000ms;; wait = 200ms) {
    long count = connection.Receive(buffer, wait);
    if (count <= 0) return reply;
    reply.insert(reply.end(), buffer, buffer + count);
  }
}

// The low half of byte 148 and the high half of byte 149 of the reply, as the
// configurator reads them.
int KindNibbles(const Bytes& reply) {
  // For example, byte 148 = 0xAB and byte 149 = 0xCD give (0x0B << 4) | 0x0C = 0xBC; at() throws
  // on a reply of 149 bytes or fewer.
  return (reply.at(148) & 0x0F) << 4 | reply.at(149) >> 4;
}

// The search query gets the reply of the kind chosen, and the packets after it
// are framed and answered as before.
TEST(ScaleSimulatorTest, AnswersTheSearchQueryInTheKindChosen) {
  // Each kind gets a simulator of its own, started and connected afresh.
  for (SearchReply kind : {SearchReply::kE2, SearchReply::kKind1, SearchReply::kKind0}) {
    SimulatorOptions options;
    options.addresses = {"127.0.0.93"};
    options.port = 0;
    options.searchReply = kind;
    ScaleSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(error)) << error;
    auto connection = platform::TcpConnection::Connect("127.0.0.93", simulator.Port(), 1s, error);
    ASSERT_TRUE(connection) << error;
    ASSERT_TRUE(connection->SendAll(Hex("F7 4F 00 00 00 00"), 1s));
    const Bytes reply = SearchReplyFrom(*connection);
    // kE2 must answer with the single byte E2. Both other kinds must send 160 bytes that do not
    // start with E2, and only kKind1 has the two nibbles at zero.
    switch (kind) {
      case SearchReply::kE2:
        EXPECT_EQ(reply, Hex("E2"));
        break;
      case SearchReply::kKind1:
        ASSERT_EQ(reply.size(), 160u);
        EXPECT_NE(reply[0], 0xE2);
        EXPECT_EQ(KindNibbles(reply), 0x00);
        break;
      case SearchReply::kKind0:
        ASSERT_EQ(reply.size(), 160u);
        EXPECT_NE(reply[0], 0xE2);
        EXPECT_NE(KindNibbles(reply), 0x00);
        break;
    }
    // An ordinary packet after the search reply must still be answered 06, so the query left the
    // framer aligned on packet boundaries.
    ASSERT_TRUE(connection->SendAll(Hex("F2 25"), 1s));
    EXPECT_EQ(Replies(*connection, 1), Hex("06"));
  }
}

// Everything the child prints goes to the output file, which the tests read after it exits.
platform::ChildProcess::Options Command(std::vector<std::string> argv,
                                        const std::filesystem::path& output) {
  platform::ChildProcess::Options options;
  options.argv = std::move(argv);
  options.output = output;
  return options;
}

std::string Program() {
  // Without ZEVRA_BIN_DIR the program is looked for in the current directory.
  const char* bin = std::getenv("ZEVRA_BIN_DIR");
  return std::string(bin ? bin : ".") + "/zevra-scalesim";
}

// A connection to the program once it listens; none after 50 tries.
std::unique_ptr<platform::TcpConnection> ConnectWhenListening(const std::string& address,
                                                              uint16_t port, std::string& error) {
  std::unique_ptr<platform::TcpConnection> connection;
  // Up to 50 tries, each a connect of up to 1 s followed by a 50 ms pause on failure; error keeps
  // the message of the last try.
  for (int attempt = 0; attempt < 50 && !connection; ++attempt) {
    connection = platform::TcpConnection::Connect(address, port, 1s, error);
    if (!connection) std::this_thread::sleep_for(50ms);
  }
  return connection;
}

// The program as a technician runs it: it answers a deletion and writes the transcript.
TEST(ScaleSimProgramTest, AnswersAndWritesTheTranscript) {
  testsupport::TempDir temp;
  std::string program = Program();
  std::string error;
  // --help must exit 0 and print text containing the expected phrase before the simulator itself
  // is tried.
  auto help = platform::ChildProcess::Start(Command({program, "--help"}, temp / "help.txt"), error);
  ASSERT_TRUE(help) << error;
  EXPECT_EQ(help->WaitForExit(5s), 0);
  EXPECT_NE(testsupport::ReadFileBytes(temp / "help.txt").find("Rehearsing a load"),
            std::string::npos);

  // Two addresses are given and the test connects to the second, 127.0.0.95.
  auto simulator = platform::ChildProcess::Start(
      Command({program, "--address", "127.0.0.94", "--address", "127.0.0.95", "--transcript",
               (temp / "transcript.txt").string()},
              temp / "output.txt"),
      error);
  ASSERT_TRUE(simulator) << error;
  // Each scale on the port the service uses for its number: 2000 + 95.
  auto connection = ConnectWhenListening("127.0.0.95", 2095, error);
  ASSERT_TRUE(connection) << error;
  ASSERT_TRUE(connection->SendAll(Hex("F3 25 00 00 01 23"), 1s));
  uint8_t reply = 0;
  EXPECT_EQ(connection->Receive(std::span(&reply, 1), 2s), 1);
  EXPECT_EQ(reply, 0x06);
  connection.reset();
  simulator->RequestStop();
  // The transcript is only read after the program has exited with status 0.
  EXPECT_EQ(simulator->WaitForExit(5s), 0);
  EXPECT_NE(testsupport::ReadFileBytes(temp / "transcript.txt")
                .find("[127.0.0.95 #1] delete from file 25 record 123 -> 06"),
            std::string::npos);
}

TEST(ScaleSimProgramTest, AnswersAfterTheLatencyGiven) {
  testsupport::TempDir temp;
  // A free port is passed with --port, so the test knows where to connect without the port the
  // service would use.
  const uint16_t port = service::testing::FreeTcpPort();
  std::string error;
  // "200:30" is the MS:JITTER form named in the error text; only the 200 ms lower bound is
  // checked.
  auto simulator =
      platform::ChildProcess::Start(Command({Program(), "--address", "127.0.0.96", "--port",
                                             std::to_string(port), "--latency", "200:30"},
                                            temp / "output.txt"),
                                    error);
  ASSERT_TRUE(simulator) << error;
  auto connection = ConnectWhenListening("127.0.0.96", port, error);
  ASSERT_TRUE(connection) << error;
  auto sent = Clock::now();
  ASSERT_TRUE(connection->SendAll(Hex("F2 25"), 1s));
  EXPECT_EQ(Replies(*connection, 1), Hex("06"));
  EXPECT_GE(Clock::now() - sent, 200ms);
}

TEST(ScaleSimProgramTest, AnswersTheSearchQueryAsAskedOnTheCommandLine) {
  testsupport::TempDir temp;
  const uint16_t port = service::testing::FreeTcpPort();
  std::string error;
  auto simulator =
      platform::ChildProcess::Start(Command({Program(), "--address", "127.0.0.96", "--port",
                                             std::to_string(port), "--search-reply", "1"},
                                            temp / "output.txt"),
                                    error);
  ASSERT_TRUE(simulator) << error;
  auto connection = ConnectWhenListening("127.0.0.96", port, error);
  ASSERT_TRUE(connection) << error;
  ASSERT_TRUE(connection->SendAll(Hex("F7 4F 00 00 00 00"), 1s));
  const Bytes reply = SearchReplyFrom(*connection);
  ASSERT_EQ(reply.size(), 160u);
  EXPECT_EQ(KindNibbles(reply), 0x00);
}

TEST(ScaleSimProgramTest, RefusesABadLatency) {
  // These cover an empty value, words, signs, a missing or extra part, a unit suffix, a negative
  // jitter, a value too large and a fraction. Each must end with status 2 and a message quoting
  // the value as given.
  for (const char* latency :
       {"", "ten", "-5", "+5", "10:", ":5", "10:5:1", "10ms", "10:-1", "99999999999", "1.5"}) {
    testsupport::TempDir temp;
    std::string error;
    auto child = platform::ChildProcess::Start(
        Command({Program(), "--latency", latency}, temp / "out.txt"), error);
    ASSERT_TRUE(child) << error;
    EXPECT_EQ(child->WaitForExit(5s), 2) << latency;
    EXPECT_NE(testsupport::ReadFileBytes(temp / "out.txt")
                  .find(std::string("bad latency ") + latency + ": give MS or MS:JITTER"),
              std::string::npos)
        << latency;
  }
}

TEST(ScaleSimProgramTest, RefusesAWrongOption) {
  testsupport::TempDir temp;
  std::string program = Program();
  std::string error;
  // "maybe" is refused as a value by both options, and each refusal must end with status 2.
  for (const char* option : {"--reply", "--search-reply"}) {
    auto child =
        platform::ChildProcess::Start(Command({program, option, "maybe"}, temp / "out.txt"), error);
    ASSERT_TRUE(child) << error;
    EXPECT_EQ(child->WaitForExit(5s), 2) << option;
  }
}

}  // namespace
}  // namespace scalesim
