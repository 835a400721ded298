// The real ZevraSMD process with its settings, as a shop runs it, seen from outside.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/System.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using service::testing::FreeTcpPort;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

class ServiceEndToEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (service_) {
      EXPECT_EQ(service_->Stop(30s), 0);
    }
  }

  // Starts the service on a home whose ZEVRASMD.ini holds the given sections.
  void StartService(const std::string& settings) {
    fs::create_directories(home_);
    WriteFileBytes(home_ / "ZEVRASMD.ini", settings);
    service_ = service::testing::RunningService::Start(home_, temp_.Path());
    ASSERT_TRUE(service_);
  }
  // A client of the status query, once the service listens.
  static std::unique_ptr<platform::TcpConnection> StatusClient(uint16_t port) {
    std::string error;
    std::unique_ptr<platform::TcpConnection> client;
    for (int i = 0; i < 100 && !client; ++i) {
      client = platform::TcpConnection::Connect("127.0.0.1", port, 1s, error);
      if (!client) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(client) << error;
    return client;
  }

  testsupport::TempDir temp_;
  fs::path home_ = temp_ / "home";
  std::unique_ptr<service::testing::RunningService> service_;
};

TEST_F(ServiceEndToEndTest, AnswersStatusQueriesAndReportsToTheMonitor) {
  std::string error;
  auto monitor = platform::UdpReceiver::Bind("127.0.0.1", 0, error);
  ASSERT_TRUE(monitor) << error;
  uint16_t statusPort = FreeTcpPort();
  StartService(
      "[COMMON]\r\nIPAdress=127.0.0.\r\nMonitorIP=127.0.0.1\r\n"
      "[SERVER_PARAMETERS]\r\nStatusPort=" +
      std::to_string(statusPort) + "\r\nUdpReportPort=" + std::to_string(monitor->Port()) +
      "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n[DeviceResults]\r\n91=1\r\n");

  auto client = StatusClient(statusPort);
  ASSERT_TRUE(client);
  const uint8_t request = 1;
  ASSERT_TRUE(client->SendAll({&request, 1}, 1s));
  uint8_t reply[7];
  ASSERT_TRUE(client->ReceiveExact(reply, 5s));
  EXPECT_EQ(Bytes(reply, reply + 7), (Bytes{1, 127, 0, 0, 91, 1, 3}));

  // The first report comes one period (5 s) after the start.
  EXPECT_EQ(monitor->Receive(10s), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(monitor->Receive(2s), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 91, 1}));
}

// Where the status query listens and whom it answers are the settings'; a peer
// not listed gets no reply.
TEST_F(ServiceEndToEndTest, StatusQueryListensAndAnswersAsSet) {
  struct Case {
    const char* peers;
    bool answered;
  };
  for (const Case& c : {Case{"127.0.0.1", true}, Case{"10.;192.168.", false}}) {
    uint16_t statusPort = FreeTcpPort();
    StartService("[SERVER_PARAMETERS]\r\nStatusPort=" + std::to_string(statusPort) +
                 "\r\nStatusAddress=127.0.0.1\r\nStatusPeers=" + c.peers +
                 "\r\n[Devices]\r\nTotalNumber=0\r\n");
    auto client = StatusClient(statusPort);
    ASSERT_TRUE(client);
    const uint8_t request = 1;
    client->SendAll({&request, 1}, 1s);
    uint8_t reply = 0xEE;
    long received = client->Receive({&reply, 1}, 3s);
    if (c.answered) {
      EXPECT_EQ(received, 1);
      EXPECT_EQ(reply, 0) << "no devices";
    } else {
      // Closed at once, perhaps with a reset for the request it never read.
      EXPECT_LE(received, 0) << c.peers;
      EXPECT_FALSE(client->TimedOut()) << c.peers;
    }
    service_.reset();
  }
}

// An import file for all devices reaches the scale through the batch and the scale thread.
TEST_F(ServiceEndToEndTest, LoadsAnImportFileIntoASimulatedScale) {
  scalesim::SimulatorOptions options;
  options.port = 0;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  fs::create_directories(temp_ / "export");
  WriteFileBytes(temp_ / "export" / "all.txt",
                 "A;123;2012345;12.50;0;0;3;Bread\r\nT;2024;01;15;10;30\r\n");
  // The scale's port is SocketPort plus its number.
  StartService(
      "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\n"
      "DebugMode=4\r\nExportDir=" +
      (temp_ / "export").string() + "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" +
      std::to_string(scale.Port() - 91) + "\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
      "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n");

  for (int i = 0; i < 300 && fs::exists(temp_ / "export" / "all.txt"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(fs::exists(temp_ / "export" / "all.txt"));
  std::vector<Bytes> heads;
  for (const auto& packet : scale.Packets()) {
    heads.emplace_back(packet.bytes.begin(), packet.bytes.begin() + 2);
  }
  EXPECT_EQ(heads, (std::vector<Bytes>{{0xF1, 0x25}, {0xF1, 0x4E}}))
      << ReadFileBytes(home_ / "zevrasmd.log");
  EXPECT_NE(ReadFileBytes(home_ / "zevrasmd.log").find("ScaleThread started 127.0.0.91"),
            std::string::npos);
}

// A chain's file dropped into the import folder of the running service is
// converted into an import file and loaded into the scale, with nothing done by hand.
TEST_F(ServiceEndToEndTest, ConvertsAChainFileAndLoadsItIntoASimulatedScale) {
  scalesim::SimulatorOptions options;
  options.port = 0;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  const fs::path import = temp_ / "import";
  const fs::path exportDir = temp_ / "export";
  fs::create_directories(import);
  StartService("[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\nExportDir=" +
               exportDir.string() +
               "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(scale.Port() - 91) +
               "\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
               "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n"
               "[TODIGI_CONVERTER]\r\nInterval=1\r\nImportFileType=1\r\n"
               "IPLookupTable=plu7.txt=91\r\nImportDir=" +
               import.string() + "\r\nExportDir=" + exportDir.string() +
               "\r\nLogDir=" + (temp_ / "log").string() + "\r\n");

  fs::copy_file(testsupport::SourceFile("service/converter/tests/data/plu7.txt"),
                import / "plu7.txt");
  auto pluPackets = [&] {
    size_t count = 0;
    for (const auto& packet : scale.Packets()) {
      if (packet.bytes.size() > 1 && packet.bytes[0] == 0xF1 && packet.bytes[1] == 0x25) ++count;
    }
    return count;
  };
  // The two PLUs of the file with a price.
  for (int i = 0; i < 400 && pluPackets() < 2; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pluPackets(), 2u) << ReadFileBytes(home_ / "zevrasmd.log");
  EXPECT_FALSE(fs::exists(import / "plu7.txt"));
  for (int i = 0; i < 100 && fs::exists(exportDir / "digiscale091.dat"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(fs::exists(exportDir / "digiscale091.dat"));
  EXPECT_NE(ReadFileBytes(temp_ / "log" / "converterlog.csv").find(";plu7.txt;01\r\n"),
            std::string::npos);
}

}  // namespace
