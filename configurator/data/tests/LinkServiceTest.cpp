// The link engine against the real ZevraSMD program on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <thread>

#include "common/Version.h"
#include "configurator/data/Devices.h"
#include "configurator/data/LinkEngine.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using service::testing::FreeTcpPort;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Starts the real service program from a temporary home folder and drives it with a LinkEngine.
// The engine's requests come from a TDevices registry loaded from a settings file the test writes.
// linkPort_ is written both into the service's ConfigLinkPort and into the registry's ServerPort,
// which is what connects the two sides.
class LinkServiceTest : public ::testing::Test {
 protected:
  // serverParameters: extra lines of [SERVER_PARAMETERS].
  void StartService(const std::string& serverParameters = "") {
    fs::create_directories(serviceHome_);
    // The service starts with no devices, and with an ExportDir that the sent configuration must
    // replace with exportDir_.
    WriteFileBytes(
        serviceHome_ / "ZEVRASMD.ini",
        "[COMMON]\r\nVerInterval=1\r\nDebugMode=4\r\nExportDir=" + (temp_ / "old-export").string() +
            "\r\n[SERVER_PARAMETERS]\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
            "\r\nConfigLinkAddress=127.0.0.1\r\nConfigLinkPort=" + std::to_string(linkPort_) +
            "\r\n" + serverParameters + "[Devices]\r\nTotalNumber=0\r\n");
    service_ = service::testing::RunningService::Start(serviceHome_, temp_.Path());
    // An assertion failure returns early and leaves service_ null, so TearDown skips the stop.
    ASSERT_TRUE(service_);
  }

  void TearDown() override {
    if (!service_) return;
    // A clean stop within 30 s must end with exit code 0.
    EXPECT_EQ(service_->Stop(30s), 0);
  }

  std::string ServiceLog() const { return ReadFileBytes(serviceHome_ / "zevrasmd.log"); }

  // The registry of a CZevraSimple.ini in prefix mode 127.0.0 with these device sections.
  TDevices& LoadRegistry(const std::string& deviceSections) {
    fs::create_directories(programFolder_);
    // ExportFileDir is where DropImportFile writes, and LogFileDir is where the service's
    // sclogo.csv results are read from.
    WriteFileBytes(programFolder_ / kSettingsFileName,
                   "[Main]\r\nUSEPREFIX=1\r\nIPPrefix=127.0.0\r\nServerIP=127.0.0.1\r\n"
                   "ServerPort=" +
                       std::to_string(linkPort_) +
                       "\r\nPollInterval=1\r\nMask=*.*\r\nImportFileFormat=1\r\nExportFileDir=" +
                       exportDir_.string() + "\r\nLogFileDir=" + logoDir_.string() + "\r\n" +
                       deviceSections);
    // The registry is built on the log and the two folders the test owns.
    registry_ = std::make_unique<TDevices>(programFolder_, log_, programFolder_ / "service");
    std::string error;
    EXPECT_TRUE(registry_->Load(error)) << error;
    return *registry_;
  }

  void DropImportFile() {
    fs::create_directories(exportDir_);
    // The service picks this file up from exportDir_ once it runs a batch; the tests watch for the
    // file to disappear.
    WriteFileBytes(exportDir_ / "all.txt",
                   "A;123;2012345;12.50;0;0;3;Bread\r\nT;2024;01;15;10;30\r\n");
  }

  std::pair<int, std::string> Run(LinkEngine::Request request) {
    QSignalSpy spy(engine_.get(), &LinkEngine::ConfigurationResult);
    engine_->Post(request, registry_->Snapshot());
    // Returns code -1 with an empty version when no outcome arrives within 30 s.
    if (!spy.wait(30000)) return {-1, ""};
    auto arguments = spy.takeFirst();
    return {static_cast<int>(arguments[0].value<linkformat::LinkOutcome>()),
            arguments[1].toString().toStdString()};
  }

  int argc_ = 1;
  char name_[16] = "tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  testsupport::TempDir temp_;
  fs::path serviceHome_ = temp_ / "service";
  fs::path programFolder_ = temp_ / "configurator";
  fs::path exportDir_ = temp_ / "export";
  fs::path logoDir_ = temp_ / "logo";
  uint16_t linkPort_ = FreeTcpPort();
  std::unique_ptr<service::testing::RunningService> service_;
  ConfiguratorLog log_{temp_ / kLogFileName};
  std::unique_ptr<TDevices> registry_;
  // Only the log is passed, so the engine uses its default timeout.
  std::unique_ptr<LinkEngine> engine_ = std::make_unique<LinkEngine>(log_);
};

TEST_F(LinkServiceTest, TheServiceTakesTheConfigurationAndHoldsItsBatchesWhileLocked) {
  StartService();
  // Two scales, the second loaded by FTP, and a packer among them.
  LoadRegistry(
      "[Device127.0.0.5]\r\nIP=127.0.0.5\r\nDeviceType=0\r\n"
      "[Device127.0.0.7]\r\nIP=127.0.0.7\r\nDeviceType=4\r\n"
      "[Device127.0.0.6]\r\nIP=127.0.0.6\r\nDeviceType=12\r\nTcpFtpMode=1\r\n");
  // The registry holds all three sections, but the service is sent only the two scales.
  ASSERT_EQ(registry_->Count(), 3);
  EXPECT_EQ(Run(LinkEngine::Request::kSendConfiguration),
            (std::pair<int, std::string>{0, common::kVersionText}))
      << ServiceLog() << ReadFileBytes(log_.Path());

  platform::IniFile ini(serviceHome_ / "ZEVRASMD.ini");
  // In prefix mode the service stores the prefix with a trailing dot.
  EXPECT_EQ(ini.ReadString("COMMON", "IPAdress", ""), "127.0.0.");
  EXPECT_EQ(ini.ReadString("COMMON", "ExportDir", ""), exportDir_.string());
  EXPECT_EQ(ini.ReadString("Devices", "TotalNumber", ""), "2");
  // Scales are listed by their last octet, in registry order, and the packer at .7 is left out.
  EXPECT_EQ(ini.ReadString("Devices", "Scale1", ""), "5");
  EXPECT_EQ(ini.ReadString("Devices", "Scale2", ""), "6");
  // FULLIPS exists but is empty, unlike the absent default, when prefix mode is on.
  EXPECT_EQ(ini.ReadString("Devices", "FULLIPS", "absent"), "");
  EXPECT_EQ(ini.ReadString("DeviceTypes", "Scale1", ""), "0");
  EXPECT_EQ(ini.ReadString("DeviceTypes", "Scale2", ""), "12");
  // One TcpFtp entry per scale, in order: 0 for .5 and 1 for .6.
  EXPECT_EQ(ini.ReadString("ScaleConfigs", "TcpFtp", ""), "0;1");
  for (const char* section :
       {"Devices", "DeviceTypes", "DeviceBarcodeTypes", "DeviceUseByInDays", "DeviceConstBC"}) {
    // With the packer left out there are two scales, so no list has a third entry.
    EXPECT_FALSE(ini.ValueExists(section, "Scale3")) << section;
  }
  const std::string results = ReadFileBytes(logoDir_ / "sclogo.csv");
  const std::string updated =
      std::string("Config Updated|CZevraSimple ver ") + common::kVersionText;
  EXPECT_NE(results.find(updated), std::string::npos) << results;
  // The update line must also be the last line of the file, with trailing CR and LF ignored.
  EXPECT_EQ(results.substr(results.find_last_not_of("\r\n") + 1 - updated.size(), updated.size()),
            updated)
      << results;

  // A file dropped while the service is locked waits until the unlock.
  EXPECT_EQ(Run(LinkEngine::Request::kLock).first, 0);
  DropImportFile();
  // Gives the service time to take the file if it were not locked; the file must still be there
  // afterwards.
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(fs::exists(exportDir_ / "all.txt")) << ServiceLog();
  EXPECT_EQ(Run(LinkEngine::Request::kUnlock).first, 0);
  // Polls for up to 600 × 50 ms = 30 s for the service to take the file after the unlock.
  for (int i = 0; i < 600 && fs::exists(exportDir_ / "all.txt"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(fs::exists(exportDir_ / "all.txt")) << ServiceLog();
}

TEST_F(LinkServiceTest, WhileABatchRunsTheServiceIsBusy) {
  // A scale that takes the connection and never answers keeps the batch running.
  scalesim::SimulatorOptions options;
  // Port 0 lets the simulator pick a free port, which the test then reads from it.
  options.port = 0;
  options.reply = scalesim::ReplyMode::kSilent;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  // SocketPort is the simulator's port minus 91, the last octet of the only device; a simulator on
  // 40091 gives 40000, so the service's connection for that scale reaches the simulator.
  StartService("SocketPort=" + std::to_string(scale.Port() - 91) + "\r\n");
  LoadRegistry("[Device127.0.0.91]\r\nIP=127.0.0.91\r\nDeviceType=0\r\n");
  ASSERT_EQ(Run(LinkEngine::Request::kSendConfiguration).first, 0) << ServiceLog();

  DropImportFile();
  // Waits up to 20 s for the service to connect to the silent scale, which means the batch has
  // started.
  for (int i = 0; i < 400 && scale.Connections() == 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_GT(scale.Connections(), 0) << ServiceLog();
  // While the batch runs, both a configuration and a lock are refused with busy (code 3) and no
  // version.
  EXPECT_EQ(Run(LinkEngine::Request::kSendConfiguration), (std::pair<int, std::string>{3, ""}));
  EXPECT_EQ(Run(LinkEngine::Request::kLock).first, 3);
}

}  // namespace
}  // namespace configurator
