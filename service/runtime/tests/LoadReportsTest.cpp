/*
 * Tests the byte messages a monitor receives and the servers that send them. BuildStateWord,
 * BuildDeviceReport and BuildStatusReply read ZEVRASMD.ini and the export folder. TStatusServer
 * answers requests over TCP, and TUDPReporter sends reports over UDP at a fixed period. The server
 * tests build a TEngine whose EngineParts hold only the factory for the part under test. That
 * engine runs against a one-device ini written in SetUp, and clients reach it over loopback.
 * Session limits, peer filtering and log throttling are checked by counting closed connections and
 * the lines caught by ServiceLogCapture.
 */
#include "service/runtime/LoadReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/System.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using testsupport::WriteFileBytes;

TEST(StateWordTest, IdleLoadingBadFilesAndLocked) {
  testsupport::TempDir dir;
  // A subdirectory alone does not count as a waiting file: with only Pictures present, the word is
  // still 2.
  fs::create_directories(dir / "Pictures");
  // Byte 0 holds 2 in every case here; byte 1 carries the second argument.
  EXPECT_EQ(BuildStateWord(false, false, dir.Path()), (Bytes{2, 0, 0, 0}));
  // The first argument adds 1 to byte 0.
  EXPECT_EQ(BuildStateWord(true, false, dir.Path()), (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(BuildStateWord(false, true, dir.Path()), (Bytes{2, 1, 0, 0}));
  WriteFileBytes(dir / "plu.dat", "x");
  // A file waiting in the directory sets the same bit as the first argument, so both give 3.
  EXPECT_EQ(BuildStateWord(false, false, dir.Path()), (Bytes{3, 0, 0, 0}));
  // Files waiting behind the configurator's lock.
  EXPECT_EQ(BuildStateWord(false, true, dir.Path()), (Bytes{3, 1, 0, 0}));
  fs::remove(dir / "plu.dat");
  fs::create_directories(dir / "BadFiles");
  WriteFileBytes(dir / "BadFiles" / "{guid}plu.dat", "x");
  // A file under BadFiles adds 0x80: 0x80 | 2 = 0x82, and with the first argument 0x83.
  EXPECT_EQ(BuildStateWord(false, false, dir.Path()), (Bytes{0x82, 0, 0, 0}));
  EXPECT_EQ(BuildStateWord(true, false, dir.Path()), (Bytes{0x83, 0, 0, 0}));
  EXPECT_EQ(BuildStateWord(false, true, dir.Path()), (Bytes{0x82, 1, 0, 0}));
}

class ReportTest : public ::testing::Test {
 protected:
  // Each call overwrites ZEVRASMD.ini in dir_ and opens it, so a test can switch settings between
  // checks.
  platform::IniFile Ini(const std::string& text) {
    WriteFileBytes(dir_ / "ZEVRASMD.ini", text);
    return platform::IniFile(dir_ / "ZEVRASMD.ini");
  }
  testsupport::TempDir dir_;
};

TEST_F(ReportTest, DeviceReportAndStatusReplyByDeviceNumber) {
  // Addresses are the IPAdress prefix plus each ScaleN number, for example 127.0.0. + 91. Results
  // are looked up by the exact number, so the key 92x leaves device 92 at 3.
  auto ini =
      Ini("[COMMON]\r\nIPAdress=127.0.0.\r\n"
          "[Devices]\r\nTotalNumber=2\r\nScale1=91\r\nScale2=92\r\n"
          "[DeviceResults]\r\n91=1\r\n92x=0\r\n");
  // FF FF FF FF, two devices, numbers 91 and 92, results: 91 loaded, 92 never loaded (3).
  EXPECT_EQ(BuildDeviceReport(ini), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 91, 92, 1, 3}));
  // Count, 127.0.0.91 and 127.0.0.92, load results, keyboard results.
  EXPECT_EQ(BuildStatusReply(ini, false), (Bytes{2, 127, 0, 0, 91, 127, 0, 0, 92, 1, 3, 3, 0}));
  // With the second argument true, every result byte, load and keyboard alike, becomes 2 whatever
  // the ini holds.
  EXPECT_EQ(BuildStatusReply(ini, true), (Bytes{2, 127, 0, 0, 91, 127, 0, 0, 92, 2, 2, 2, 2}));
}

TEST_F(ReportTest, DevicesByAddressUseTheAddressAsTheirResultKey) {
  // With USEPREFIX=0, devices come from the semicolon list in FULLIPS, and each whole entry is its
  // result key.
  auto ini =
      Ini("[COMMON]\r\nUSEPREFIX=0\r\n"
          "[Devices]\r\nTotalNumber=2\r\nFULLIPS=127.0.0.5;scale-6\r\n"
          "[DeviceResults]\r\n127.0.0.5=0\r\n127.0.0.5x=1\r\nscale-6=1\r\n");
  EXPECT_EQ(BuildDeviceReport(ini), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1}));
  // Text that is not an address gives four zero bytes.
  EXPECT_EQ(BuildStatusReply(ini, false), (Bytes{2, 127, 0, 0, 5, 0, 0, 0, 0, 0, 1, 1, 3}));
  // FULLIPS must list every device for the status reply.
  auto shortList =
      Ini("[COMMON]\r\nUSEPREFIX=0\r\n[Devices]\r\nTotalNumber=3\r\nFULLIPS=127.0.0.5\r\n");
  // TotalNumber asks for three devices, but FULLIPS names one. The status reply gives up, while
  // the device report still lists three devices, each with result 3.
  EXPECT_FALSE(BuildStatusReply(shortList, false).has_value());
  EXPECT_EQ(BuildDeviceReport(shortList), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 3, 3, 3}));
}

TEST_F(ReportTest, CountsDefaultDifferentlyAndStopAt255Devices) {
  auto empty = Ini("");
  // An empty ini gives the device report one unnamed device with result 3, but the status reply a
  // count of zero.
  EXPECT_EQ(BuildDeviceReport(empty), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 3}));
  EXPECT_EQ(BuildStatusReply(empty, false), (Bytes{0}));

  std::string many = "[COMMON]\r\nIPAdress=127.0.\r\n[Devices]\r\nTotalNumber=300\r\n";
  for (int i = 1; i <= 300; ++i)
    many += "Scale" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  auto ini = Ini(many);
  auto report = BuildDeviceReport(ini);
  // Four header bytes and a count byte, then one number byte and one result byte per device: 5 + 2
  // * 255. Devices past 255 are dropped.
  ASSERT_EQ(report.size(), 5u + 2 * 255);
  EXPECT_EQ(report[4], 255);
  // The 255th number byte is 255 itself, because ScaleN=N here.
  EXPECT_EQ(report[5 + 254], 255);
  auto reply = BuildStatusReply(ini, false);
  ASSERT_TRUE(reply);
  // One count byte, then four address bytes and two result bytes per device: 1 + 6 * 255.
  EXPECT_EQ(reply->size(), 1u + 6 * 255);
}

// An engine whose only parts are the report servers under test.
class ReportServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One device, number 91, whose load result is 1; ExportDir points inside home_ so the state
    // word reads a folder the test owns.
    WriteFileBytes(
        home_ / "ZEVRASMD.ini",
        "[COMMON]\r\nIPAdress=127.0.0.\r\nExportDir=" + (home_ / "export").string() +
            "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n[DeviceResults]\r\n91=1\r\n");
  }
  std::unique_ptr<TEngine> Engine(EngineParts parts) {
    return std::make_unique<TEngine>(ServicePaths{home_.Path()}, std::move(parts), "1.0.0");
  }
  // Starts engine_ with a status server alone, on loopback and a free port.
  TStatusServer* StartStatusServer(StatusServerOptions options) {
    // The server always binds to loopback, whatever address the options carry.
    options.address = "127.0.0.1";
    TStatusServer* server = nullptr;
    EngineParts parts;
    // The factory records a raw pointer to the server it makes; the engine owns the server, so the
    // pointer is valid only while engine_ lives.
    parts.statusServer = [&](TEngine& engine) {
      auto made = std::make_unique<TStatusServer>(engine, 0, options);
      server = made.get();
      return made;
    };
    engine_ = Engine(std::move(parts));
    // The server is built with port 0, so Port() must report the port the system actually bound.
    EXPECT_TRUE(server && server->Port() != 0);
    return server;
  }
  testsupport::TempDir home_;
  std::unique_ptr<TEngine> engine_;
};

TEST_F(ReportServersTest, StatusServerAnswersTheStatusAndTheStateRequests) {
  auto* server = StartStatusServer({});
  ASSERT_TRUE(server);
  std::string error;
  auto client = platform::TcpConnection::Connect("127.0.0.1", server->Port(), 2s, error);
  ASSERT_TRUE(client) << error;
  const Bytes expected{1, 127, 0, 0, 91, 1, 3};
  uint8_t reply[7];
  const uint8_t other = 3;
  ASSERT_TRUE(client->SendAll({&other, 1}, 1s));
  // A -1 means nothing came within the wait and the connection is still open; a 0 elsewhere means
  // the server closed it.
  EXPECT_EQ(client->Receive(reply, 300ms), -1);  // no reply to other bytes
  const uint8_t twice[] = {1, 1};
  // Two request bytes in one send must give two whole replies.
  ASSERT_TRUE(client->SendAll(twice, 1s));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(client->ReceiveExact(reply, 2s));
    EXPECT_EQ(Bytes(reply, reply + 7), expected);
  }
  // Several clients at once, each with its own handler.
  auto second = platform::TcpConnection::Connect("127.0.0.1", server->Port(), 2s, error);
  ASSERT_TRUE(second);
  // Only the first byte of twice is sent, so this is one request.
  ASSERT_TRUE(second->SendAll({twice, 1}, 1s));
  ASSERT_TRUE(second->ReceiveExact(reply, 2s));
  EXPECT_EQ(Bytes(reply, reply + 7), expected);

  // The state word tells a monitor that the configurator holds the loads.
  const uint8_t state = 2;
  uint8_t word[4];
  ASSERT_TRUE(second->SendAll({&state, 1}, 1s));
  ASSERT_TRUE(second->ReceiveExact(word, 2s));
  EXPECT_EQ(Bytes(word, word + 4), (Bytes{2, 0, 0, 0}));
  // Taking the engine's lock for an hour sets byte 1 of the next state word.
  engine_->Lock().Take(1h);
  ASSERT_TRUE(second->SendAll({&state, 1}, 1s));
  ASSERT_TRUE(second->ReceiveExact(word, 2s));
  EXPECT_EQ(Bytes(word, word + 4), (Bytes{2, 1, 0, 0}));
}

// Idle connections from anywhere on the shop's network must neither pile up
// threads nor hold every session: a newcomer takes the place of the session
// idle the longest, and only a request counts as activity.
TEST_F(ReportServersTest, StatusSessionsAreBoundedAndHeldOnlyByRequests) {
  scalelink::testing::ServiceLogCapture log;
  // At most four sessions, and a session counts as idle after 2 s without a request.
  auto* server = StartStatusServer({.sessions = 4, .idle = 2s});
  ASSERT_TRUE(server);
  // Counted after the server has started, so any growth comes from session handlers.
  const size_t threadsBefore = platform::ThreadCount();
  std::string error;
  auto connect = [&] {
    auto connection = platform::TcpConnection::Connect("127.0.0.1", server->Port(), 2s, error);
    EXPECT_TRUE(connection) << error;
    return connection;
  };

  std::vector<std::unique_ptr<platform::TcpConnection>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(connect());
    std::this_thread::sleep_for(2ms);  // a clear order of idleness
  }
  // Each newcomer closed the oldest silent one; the last four stay.
  uint8_t byte = 0;
  // The first 36 connections read end of stream, because the server closed them to make room.
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(idle[i]->Receive({&byte, 1}, 2s), 0) << i;
  for (size_t i = 36; i < idle.size(); ++i) EXPECT_EQ(idle[i]->Receive({&byte, 1}, 50ms), -1) << i;
  // Forty connections must cost at most the four session threads.
  EXPECT_LE(platform::ThreadCount(), threadsBefore + 4);
  auto lines = log.Lines();
  auto closings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(
        "02 |Сервер состояния: все сеансы заняты (4), сеанс с 127.0.0.1 закрыт ради 127.0.0.1");
  });
  EXPECT_EQ(closings, 1) << "one line for the burst";

  // With every session held, a monitor is served at once, and asking keeps it
  // past the idle time; a client sending other bytes is closed like a silent one.
  const uint8_t other = 0;
  // Both connect while all four sessions are held, so each one displaces an idle session.
  auto chatter = connect();
  auto monitor = connect();
  const Bytes expected{1, 127, 0, 0, 91, 1, 3};
  uint8_t reply[7];
  const uint8_t request = 1;
  const auto start = std::chrono::steady_clock::now();
  bool chatterClosed = false;
  // The loop runs 3 s, past the 2 s idle time, so the monitor survives only by its requests.
  while (std::chrono::steady_clock::now() - start < 3s) {
    ASSERT_TRUE(monitor->SendAll({&request, 1}, 1s));
    ASSERT_TRUE(monitor->ReceiveExact(reply, 2s));
    EXPECT_EQ(Bytes(reply, reply + 7), expected);
    if (chatterClosed) {
      std::this_thread::sleep_for(300ms);
    } else {
      // The chatter counts as closed once a send fails or a read sees end of stream within 300 ms.
      // After that, the loop only paces the monitor's requests.
      chatterClosed =
          !chatter->SendAll({&other, 1}, 1s) || chatter->Receive({&byte, 1}, 300ms) == 0;
    }
  }
  EXPECT_TRUE(chatterClosed) << "bytes other than a request do not hold a session";
}

TEST_F(ReportServersTest, StatusPeersNotAllowedAreClosedAtOnceAndLoggedPerBurst) {
  scalelink::testing::ServiceLogCapture log;
  auto* server = StartStatusServer(
      {.peerAllowed = [](const std::string& peer) { return peer == "10.0.0.5"; }});
  ASSERT_TRUE(server);
  for (int i = 0; i < 100; ++i) {
    std::string error;
    auto client = platform::TcpConnection::Connect("127.0.0.1", server->Port(), 2s, error);
    ASSERT_TRUE(client) << error;
    const uint8_t request = 1;
    client->SendAll({&request, 1}, 1s);
    uint8_t byte = 0;
    // Either end of stream (0) or silence (-1) passes; a reply byte would not.
    EXPECT_LE(client->Receive({&byte, 1}, 2s), 0) << "no reply to a peer not allowed";
  }
  // Destroying the engine ends the refusal burst, so its count line is written before the lines
  // are read.
  engine_.reset();
  auto lines = log.Lines();
  // The first refusal is logged in full once; the other 99 are folded into a single line counting
  // 99 more.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "01 |Сервер состояния: подключение с адреса 127.0.0.1 отклонено"),
            1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with(
                                "01 |Сервер состояния: подключения отклонены: ещё 99 за ");
                          }),
            1);
}

TEST_F(ReportServersTest, ReporterSendsTheStateWordThenTheDeviceReport) {
  std::string error;
  auto monitor = platform::UdpReceiver::Bind("127.0.0.1", 0, error);
  ASSERT_TRUE(monitor) << error;
  EngineParts parts;
  parts.udpReporter = [&](TEngine& engine) {
    // The surrounding spaces in the address are tolerated, since datagrams arrive. The period is
    // 300 ms.
    return std::make_unique<TUDPReporter>(engine, " 127.0.0.1 ", monitor->Port(), 300ms);
  };
  auto engine = Engine(std::move(parts));
  // Each period sends the state word first, then the device report: header, one device, number 91,
  // result 1.
  EXPECT_EQ(monitor->Receive(3s), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(monitor->Receive(3s), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 91, 1}));
  // Again a period later; a lock is the status query's to tell, not the report's.
  engine->Lock().Take(60s);
  // The state word sent here keeps byte 1 at 0 even while the lock is held.
  EXPECT_EQ(monitor->Receive(3s), (Bytes{2, 0, 0, 0}));
}

TEST_F(ReportServersTest, ReporterIsSilentWithoutMonitorAddress) {
  std::string error;
  auto monitor = platform::UdpReceiver::Bind("127.0.0.1", 0, error);
  ASSERT_TRUE(monitor) << error;
  EngineParts parts;
  parts.udpReporter = [&](TEngine& engine) {
    // An address of spaces alone sends nothing across eight 100 ms periods.
    return std::make_unique<TUDPReporter>(engine, "   ", monitor->Port(), 100ms);
  };
  auto engine = Engine(std::move(parts));
  EXPECT_FALSE(monitor->Receive(800ms).has_value());
}

// A MonitorIP that cannot be used sends nothing, and says so once.
TEST_F(ReportServersTest, AnUnusableMonitorAddressIsLoggedOnce) {
  struct Case {
    const char* monitorIP;
    const char* line;
  };
  // A host name is refused before sending, while the broadcast address fails at the send. Both
  // must be logged once however many periods pass.
  const Case cases[] = {
      {"monitor.shop", "UDP-отчёт не отправляется: MonitorIP=monitor.shop не IPv4-адрес"},
      // The broadcast address of the loopback network needs SO_BROADCAST.
      {"127.255.255.255", "UDP-отчёт на 127.255.255.255 не отправлен: Permission denied"},
  };
  for (const auto& c : cases) {
    scalelink::testing::ServiceLogCapture log;
    EngineParts parts;
    parts.udpReporter = [&](TEngine& engine) {
      return std::make_unique<TUDPReporter>(engine, c.monitorIP, 19200, 50ms);
    };
    auto engine = Engine(std::move(parts));
    // About a dozen 50 ms periods, so a message repeated each period would show up in the count.
    std::this_thread::sleep_for(600ms);  // several periods
    // The engine is destroyed before the lines are read, so no further period can log.
    engine.reset();
    auto lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("01 |") + c.line), 1)
        << c.monitorIP;
  }
}

}  // namespace
}  // namespace runtime
