/*
 * Drives TPackEngine against in-process TCP servers that play the packers' side. Each server
 * records the command bytes and the whole blocks it receives, and answers ENQ and each block as
 * its case says. The fixture builds a registry snapshot of one scale and two type-4 packers and
 * stores the packer settings in a temporary INI file before each engine starts, so the block the
 * engine sends is built from them. A fixed clock and a reachability stub make the day mark and the
 * report messages predictable. Outcomes arrive as Result signals caught by QSignalSpy, which
 * relies on the QCoreApplication the fixture owns.
 */
#include "configurator/data/PackEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <mutex>

#include "configurator/data/PackerStore.h"
#include "link/Wire.h"
#include "platform/Process.h"
#include "tools/testsupport/LoopbackPeer.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Connection = platform::TcpConnection;
using testsupport::LoopbackPeer;
using testsupport::W;

// The fixture's block, worked out byte by byte: 0x07, the engine's byte 0,
// barcode 29, label format 50, width 58 mm, font 11, the engine's flag 0, the
// prefix 10.1.2, two packers (.7 and .12) of type 4, no engine bytes, prefix
// mode on, then the export and logo folders, the engine's empty text, the user
// and the password, each ended by 0x03, and 0x04.
const std::string kBlock =
    "\x07\x00\x1d\x32\x3a\x0b\x00"
    "\x0a\x01\x02"
    "\x02\x07\x0c\x04\x04"
    "\x00\x01"
    "C:\\PACK\\Export\x03"
    "C:\\\xd3\xef\xe0\xea\xee\xe2\xea\xe0\x03"
    "\x03"
    "oper\x03"
    "secret\x03"
    "\x04"s;

// Returns -1 when no byte comes within 2 s, so a missing command shows as -1 in the record.
int ReceiveByte(Connection& c) {
  uint8_t byte = 0;
  return c.ReceiveExact({&byte, 1}, 2s) ? byte : -1;
}

// The send result is not checked, because the engine's outcome shows whether the byte arrived.
void SendByte(Connection& c, uint8_t byte) {
  c.SendAll({&byte, 1}, 2s);
}

// What a packers' server received: the commands and every block whole.
struct Received {
  // The server threads write these fields while the test reads them, so every access takes the
  // lock.
  std::mutex mutex;
  std::vector<int> commands;
  std::vector<std::string> blocks;
};

constexpr int kClose = -1;   // ends the connection instead of answering
constexpr int kSilent = -2;  // answers nothing for a while

// A packers' server that answers ENQ with enqReply and the blocks, of the
// fixture's length, with blockReplies in turn, then waits for EOT.
void Serve(Connection& c, Received& received, int enqReply,
           const std::vector<uint8_t>& blockReplies) {
  auto command = [&](int byte) {
    std::lock_guard guard(received.mutex);
    received.commands.push_back(byte);
  };
  // The first byte is recorded before any reply, so even a closing or silent server shows the ENQ
  // it got.
  command(ReceiveByte(c));
  if (enqReply == kClose) return;
  // The 800 ms sleep is longer than the 300 ms timeout the failure cases give the engine, so the
  // engine gives up first.
  if (enqReply == kSilent) return std::this_thread::sleep_for(800ms);
  SendByte(c, static_cast<uint8_t>(enqReply));
  // Each reply answers one whole block of kBlock's length. A block that does not arrive whole
  // within 2 s ends the server without being recorded, and an ACK stops the retries.
  for (uint8_t reply : blockReplies) {
    std::string block(kBlock.size(), '\0');
    if (!c.ReceiveExact({reinterpret_cast<uint8_t*>(block.data()), block.size()}, 2s)) return;
    {
      std::lock_guard guard(received.mutex);
      received.blocks.push_back(block);
    }
    SendByte(c, reply);
    if (reply == linkformat::ByteOf(linkformat::Control::kAck)) break;
  }
  // After the blocks, one more command byte is recorded, which is EOT in the good case.
  command(ReceiveByte(c));
}

class PackEngineTest : public ::testing::Test {
 protected:
  PackEngineTest() {
    // The file already holds another key, so the checks below can show that storing the packer
    // settings keeps it.
    testsupport::WriteFileBytes(settingsFile_, "[Main]\r\nServerIP=127.0.0.1\r\n");
    snapshot_.settings = DefaultSettings(temp_.Path());
    snapshot_.settings.ipPrefix = "10.1.2";
    // The first device keeps the default type, and only the two type-4 devices appear in the block
    // as its two packers.
    DeviceFields scale;
    scale.ip = "10.1.2.5";
    DeviceFields packer;
    packer.ip = "10.1.2.7";
    packer.deviceType = 4;
    DeviceFields another = packer;
    another.ip = "10.1.2.12";
    snapshot_.devices = {scale, packer, another};
    packerSettings_ = {.user = "oper",
                       .password = "secret",
                       .exportFolder = "C:\\PACK\\Export",
                       .logoFolder = W("C:\\Упаковка"),
                       .labelWidth = 58,
                       .barcodeFormat = 29,
                       .labelFormat = 50,
                       .ingredientFont = 11};
  }

  // The snapshot lambda captures this, so changes to snapshot_ after the engine is built still
  // reach it. Only the second packer counts as reachable, and the clock is fixed, so the day mark
  // and the report messages are known in advance.
  std::unique_ptr<TPackEngine> Engine(uint16_t port, std::chrono::milliseconds timeout = 2s) {
    snapshot_.settings.packerPort = port;
    PackerLinkTools tools;
    tools.timeout = timeout;
    tools.reachable = [](const std::string& address) { return address == "10.1.2.12"; };
    tools.clock = [] { return platform::LocalDateTime{2026, 12, 14, 9, 30, 0, 0}; };
    auto engine = std::make_unique<TPackEngine>(
        log_, settingsFile_, [this] { return snapshot_; }, tools);
    EXPECT_TRUE(engine->StoreSettings(packerSettings_));
    return engine;
  }

  // The next outcome; -1 when none came.
  static int Next(QSignalSpy& spy) {
    // Waits only when nothing is queued yet. takeFirst keeps the outcomes in the order they were
    // emitted.
    if (spy.isEmpty() && !spy.wait(20000)) return -1;
    return static_cast<int>(spy.takeFirst()[0].value<PackerOutcome>());
  }

  std::string Log() const { return testsupport::ReadFileBytes(log_.Path()); }

  // These members are declared before application_, so argc and argv are set before the
  // application is built from them and outlive it.
  int argc_ = 1;
  char name_[16] = "tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  testsupport::TempDir temp_;
  // temp_ is declared first, so its folder exists when the settings and log paths are formed from
  // it.
  std::filesystem::path settingsFile_ = temp_ / "CZevraSimple.ini";
  ConfiguratorLog log_{temp_ / kLogFileName};
  RegistrySnapshot snapshot_;
  PackerSettings packerSettings_;
};

TEST_F(PackEngineTest, TheBlockGoesWholeAndTheDayIsMarked) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int) { Serve(c, received, 0x06, {0x06}); });
  auto engine = Engine(peer.Port());
  QSignalSpy spy(engine.get(), &TPackEngine::Result);
  engine->RequestSend();
  EXPECT_EQ(Next(spy), 0);
  peer.WaitForEnded(1);
  {
    std::lock_guard guard(received.mutex);
    EXPECT_EQ(received.commands, (std::vector<int>{0x05, 0x04}));
    ASSERT_EQ(received.blocks.size(), 1u);
    EXPECT_EQ(received.blocks[0], kBlock);
  }
  platform::IniFile ini(settingsFile_);
  // The mark is written as day.month.year from the fixed clock.
  EXPECT_EQ(ini.ReadString("Main", "UploadDate", ""), "14.12.2026");
  EXPECT_EQ(ini.ReadString("Main", "TodayUploading", ""), "1");
  EXPECT_EQ(Log().find("secret"), std::string::npos);
}

TEST_F(PackEngineTest, AMisbehavingServerGivesItsCodeAndTheEngineServesTheNextRequest) {
  struct Case {
    const char* name;
    int enqReply;
    std::vector<uint8_t> blockReplies;
    int code;
    size_t blocks;  // the server received in the first connection
  };
  const Case cases[] = {
      {"busy", 0x08, {}, 3, 0},
      {"neither ACK nor BS to ENQ", 'A', {}, 5, 0},
      {"the block refused three times", 0x06, {0x15, 0x15, 0x15}, 5, 3},
      {"the block taken at the third try", 0x06, {0x15, 'x', 0x06}, 0, 3},
      {"closed after ENQ", kClose, {}, 1, 0},
      {"silent after ENQ", kSilent, {}, 1, 0},
  };
  // Two requests are queued at once. The first connection behaves as the case says and the second
  // serves normally, so the second outcome of 0 shows the engine carries on. The block count adds
  // the second connection's one block to the c.blocks of the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Received received;
    LoopbackPeer peer([&](Connection& connection, int n) {
      if (n == 0) return Serve(connection, received, c.enqReply, c.blockReplies);
      Serve(connection, received, 0x06, {0x06});
    });
    auto engine = Engine(peer.Port(), 300ms);
    QSignalSpy spy(engine.get(), &TPackEngine::Result);
    engine->RequestSend();
    engine->RequestSend();
    EXPECT_EQ(Next(spy), c.code);
    EXPECT_EQ(Next(spy), 0);
    peer.WaitForEnded(2);
    std::lock_guard guard(received.mutex);
    EXPECT_EQ(received.blocks.size(), c.blocks + 1);
  }
  // Nothing listens on a free port, so the connection fails and gives code 4.
  auto engine = Engine(service::testing::FreeTcpPort());
  QSignalSpy spy(engine.get(), &TPackEngine::Result);
  engine->RequestSend();
  EXPECT_EQ(Next(spy), 4);
}

TEST_F(PackEngineTest, ABlockThatCannotBeBuiltIsAnInternalErrorAndTheEngineRunsOn) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int) { Serve(c, received, 0x06, {0x06}); });
  auto engine = Engine(peer.Port());
  QSignalSpy spy(engine.get(), &TPackEngine::Result);
  const auto good = snapshot_;

  PackerSettings endByteInPassword = packerSettings_;
  // The 0x03 byte ends each text in the block, so a password holding it cannot be sent.
  endByteInPassword.password =
      "se\x03"
      "cret";
  ASSERT_TRUE(engine->StoreSettings(endByteInPassword));
  engine->RequestSend();
  ASSERT_TRUE(engine->StoreSettings(packerSettings_));
  // 256 packers is more than the 255 the block can hold.
  snapshot_.devices.assign(256, good.devices[1]);
  engine->RequestSend();
  // All three requests are queued before any outcome is read. The codes 2, 2, 0 need each request
  // to take the settings and snapshot current when it is made.
  snapshot_ = good;
  engine->RequestSend();

  EXPECT_EQ(Next(spy), 2);
  EXPECT_EQ(Next(spy), 2);
  EXPECT_EQ(Next(spy), 0);
  peer.WaitForEnded(1);
  std::lock_guard guard(received.mutex);
  // Only the third request reached the server, so the two that failed to build sent nothing.
  EXPECT_EQ(received.blocks, (std::vector<std::string>{kBlock}));
  const std::string log = Log();
  EXPECT_NE(log.find("the password holds the byte 0x03"), std::string::npos) << log;
  EXPECT_NE(log.find("more than 255 packers"), std::string::npos) << log;
  EXPECT_EQ(log.find("se\x03"), std::string::npos);
}

// No transfer of the report files exists yet: the fetch must not say it read them.
TEST_F(PackEngineTest, TheReportFetchSaysItIsReadingAndThenThatNoReportWasRead) {
  auto engine = Engine(service::testing::FreeTcpPort());
  QSignalSpy spy(engine.get(), &TPackEngine::Result);
  engine->RequestReport();
  EXPECT_EQ(Next(spy), 9);
  EXPECT_EQ(Next(spy), 6);
  const std::string log = Log();
  // The file names end in the packer's last address octet padded to three digits: 7 gives 007 and
  // 12 gives 012. The unreachable packer gets "no answer", and the reachable one gets "not
  // available".
  EXPECT_NE(log.find("Packer report RES1U007.csv not read from 10.1.2.7: no answer"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("RES1U012.csv not read from 10.1.2.12: reading reports is not available"),
            std::string::npos)
      << log;
}

TEST_F(PackEngineTest, AnotherProgramOfThisUserAsksForTheSend) {
  Received received;
  LoopbackPeer peer([&](Connection& c, int) { Serve(c, received, 0x06, {0x06}); });
  auto engine = Engine(peer.Port());
  QSignalSpy spy(engine.get(), &TPackEngine::Result);
  const auto socket = temp_ / kPackerSendRequest;
  std::string error;
  ASSERT_TRUE(engine->ListenForSendRequests(socket, error)) << error;

  // A program of its own: it connects, sends ENQ and prints the answer.
  platform::ChildProcess::Options options;
  // The child exits with 0 only when its ENQ is answered with 0x06.
  options.argv = {"/usr/bin/python3", "-c",
                  "import socket, sys\n"
                  "s = socket.socket(socket.AF_UNIX)\n"
                  "s.connect(sys.argv[1])\n"
                  "s.sendall(b'\\x05')\n"
                  "sys.exit(0 if s.recv(1) == b'\\x06' else 1)\n",
                  socket.string()};
  auto program = platform::ChildProcess::Start(options, error);
  ASSERT_TRUE(program) << error;
  EXPECT_EQ(program->WaitForExit(10s), 0);
  EXPECT_EQ(Next(spy), 0);
  peer.WaitForEnded(1);
  {
    std::lock_guard guard(received.mutex);
    EXPECT_EQ(received.blocks, (std::vector<std::string>{kBlock}));
  }

  engine.reset();
  // With the engine gone, signalling its socket fails within 500 ms.
  EXPECT_FALSE(platform::RaiseUserSignal(socket, 500ms, error));
}

TEST_F(PackEngineTest, EndingTheEngineDropsTheWaitingRequests) {
  std::atomic<int> connections{0};
  LoopbackPeer peer([&](Connection& c, int) {
    ++connections;
    ReceiveByte(c);
  });
  auto engine = Engine(peer.Port(), 300ms);
  // Five requests are queued and the engine is destroyed at once. At most one connection may be
  // made, so the waiting requests are dropped instead of being served.
  for (int i = 0; i < 5; ++i) engine->RequestSend();
  engine.reset();
  // Time for the peer to take a connection the engine made.
  std::this_thread::sleep_for(300ms);
  EXPECT_LE(connections, 1);
}

TEST_F(PackEngineTest, TheSettingsAreKeptForTheirOwnerOnlyAndNeverLogged) {
  // The file starts readable by all, so the owner-only mode afterwards comes from storing the
  // settings.
  std::filesystem::permissions(settingsFile_, std::filesystem::perms(0644));
  auto engine = Engine(service::testing::FreeTcpPort());
  EXPECT_EQ(std::filesystem::status(settingsFile_).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(engine->Settings(), packerSettings_);
  platform::IniFile ini(settingsFile_);
  EXPECT_EQ(ini.ReadString("Main", "EUser", ""), "oper");
  EXPECT_EQ(ini.ReadString("Main", "EPassword", ""), "secret");
  EXPECT_EQ(ini.ReadString("Main", "EPackLogoDir", ""), W("C:\\Упаковка"));
  // The key written by the constructor survives, so storing rewrites only the packer keys.
  EXPECT_EQ(ini.ReadString("Main", "ServerIP", ""), "127.0.0.1");
  EXPECT_EQ(LoadPackerSettings(ini), packerSettings_);

  // A code that is no byte is not taken.
  ini.WriteString("Main", "PackBarFormat", "300");
  EXPECT_EQ(LoadPackerSettings(ini).barcodeFormat, 0);

  // A save that fails keeps the settings held and says nothing of them.
  TPackEngine nowhere(log_, temp_ / "missing" / "CZevraSimple.ini",
                      [] { return RegistrySnapshot{}; });
  EXPECT_FALSE(nowhere.StoreSettings(packerSettings_));
  EXPECT_EQ(nowhere.Settings(), PackerSettings{});
  const std::string log = Log();
  EXPECT_NE(log.find("Packer settings not saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

}  // namespace
}  // namespace configurator
