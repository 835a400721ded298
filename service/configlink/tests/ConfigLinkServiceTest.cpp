// The running ZevraSMD program configured, locked and unlocked with zevra-link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/Process.h"
#include "platform/Socket.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using service::testing::FreeTcpPort;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Looks in the folder named by the environment variable, or in build/bin under the working
// directory when the variable is unset.
fs::path Program(const char* name) {
  const char* bin = std::getenv("ZEVRA_BIN_DIR");
  return fs::path(bin ? bin : "build/bin") / name;
}

// Each test starts the service program in a fresh temporary home and drives it through the link
// tool as a separate process, so the path from the command line to the settings file is exercised
// whole.
class ConfigLinkServiceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!service_) return;
    // A nonzero exit status, or no exit within 30 s, fails the test even when all of its checks
    // passed.
    EXPECT_EQ(service_->Stop(30s), 0);
  }

  void StartService(const std::string& settings) {
    fs::create_directories(home_);
    // The settings file must exist before the start, since the service reads it as it comes up.
    WriteFileBytes(home_ / "ZEVRASMD.ini", settings);
    service_ = service::testing::RunningService::Start(home_, temp_.Path());
    ASSERT_TRUE(service_);
  }

  // Runs zevra-link against the service; gives its exit status, its output in output.
  int Link(std::vector<std::string> arguments, std::string& output) {
    platform::ChildProcess::Options options;
    // This fixture's link port comes first, followed by the test's own command, such as status,
    // lock or send with a file.
    options.argv = {Program("zevra-link").string(), "--port", std::to_string(linkPort_)};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.output = temp_ / "link-output.txt";
    std::string error;
    auto child = platform::ChildProcess::Start(options, error);
    EXPECT_TRUE(child) << error;
    // A tool that cannot be started gives -1, as does one that has not exited after 30 s, through
    // value_or.
    if (!child) return -1;
    auto status = child->WaitForExit(30s);
    output = ReadFileBytes(temp_ / "link-output.txt");
    return status.value_or(-1);
  }

  std::string Log() { return ReadFileBytes(home_ / "zevrasmd.log"); }

  testsupport::TempDir temp_;
  fs::path home_ = temp_ / "home";
  // Picked once per fixture and used twice: written into ConfigLinkPort and passed to the tool.
  uint16_t linkPort_ = FreeTcpPort();
  std::unique_ptr<service::testing::RunningService> service_;
};

TEST_F(ConfigLinkServiceTest, ASentConfigurationIsUsedByTheNextBatchAfterTheUnlock) {
  scalesim::SimulatorOptions simulator;
  simulator.port = 0;
  scalesim::ScaleSimulator scale(simulator);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  // No devices yet, so nothing could be loaded before the configuration comes.
  StartService(
      "[COMMON]\r\nVerInterval=1\r\nDebugMode=4\r\nExportDir=" + (temp_ / "old-export").string() +
      "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(scale.Port() - 91) +
      "\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
      "\r\nConfigLinkAddress=127.0.0.1\r\nConfigLinkPort=" + std::to_string(linkPort_) +
      "\r\n[Devices]\r\nTotalNumber=0\r\n[DeviceConstBC]\r\nTotalNumber=0\r\n");
  std::string output;
  // The service log is appended to the failure message, so the service's own reasons show.
  ASSERT_EQ(Link({"status"}, output), 0) << output << Log();
  // rfind at position 0 checks that the output begins with the text.
  EXPECT_EQ(output.rfind("free, service version ", 0), 0u) << output;
  ASSERT_EQ(Link({"lock"}, output), 0) << output;

  const fs::path exportDir = temp_ / "export";
  WriteFileBytes(temp_ / "block.ini",
                 "[Block]\nVersion=4.0.19\nUSEPREFIX=1\nIPPrefix=127.0.0\nVerInterval=1\n"
                 "ImportType=1\nExportDir=" +
                     exportDir.string() + "\nLogoDir=" + (temp_ / "logo").string() +
                     "\nFileMask=.*\nBarPrefix=22\n"
                     "[Device1]\nNumber=91\nType=0\nIngrRowCount=7\nPictures=-1;-1;3\n");
  ASSERT_EQ(Link({"send", (temp_ / "block.ini").string()}, output), 0) << output << Log();
  std::string ini = ReadFileBytes(home_ / "ZEVRASMD.ini");
  EXPECT_NE(ini.find("ExportDir=" + exportDir.string() + "\r\n"), std::string::npos) << ini;
  // The three pictures sent become eleven entries, the missing eight filled with -1.
  EXPECT_NE(ini.find("IMAGES=-1;-1;3;-1;-1;-1;-1;-1;-1;-1;-1\r\n"), std::string::npos) << ini;
  // The status line is written to the result log inside the LogoDir that the block has just set.
  EXPECT_NE(
      ReadFileBytes(temp_ / "logo" / "sclogo.csv").find("Config Updated|CZevraSimple ver 4.0.19"),
      std::string::npos);

  // Held back while locked, loaded into the configured scale after the unlock.
  WriteFileBytes(exportDir / "all.txt",
                 "A;123;2012345;12.50;0;0;3;Bread\r\nT;2024;01;15;10;30\r\n");
  // The service gets 2.5 s in which it could have loaded the file; the file still being there,
  // with no packet at the simulator, shows that the lock holds.
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(fs::exists(exportDir / "all.txt"));
  EXPECT_TRUE(scale.Packets().empty());
  ASSERT_EQ(Link({"unlock"}, output), 0) << output;
  // Polls for at most 300 × 50 ms = 15 s for the service to take the file after the unlock.
  for (int i = 0; i < 300 && fs::exists(exportDir / "all.txt"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(fs::exists(exportDir / "all.txt")) << Log();
  EXPECT_FALSE(scale.Packets().empty()) << Log();
}

// A configurator that locked the service and went away holds the loads only for
// ConfigLinkLockTimeout; a monitor sees the lock in the state word meanwhile.
TEST_F(ConfigLinkServiceTest, AForgottenLockLapsesAndTheWaitingFileIsLoaded) {
  scalesim::SimulatorOptions simulator;
  simulator.port = 0;
  scalesim::ScaleSimulator scale(simulator);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  const fs::path exportDir = temp_ / "export";
  const uint16_t statusPort = FreeTcpPort();
  // ConfigLinkLockTimeout=3 is the lock lifetime, in seconds, that the log lines at the end
  // expect.
  StartService("[COMMON]\r\nVerInterval=1\r\nImportType=1\r\nIPAdress=127.0.0.\r\nExportDir=" +
               exportDir.string() + "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" +
               std::to_string(scale.Port() - 91) + "\r\nStatusPort=" + std::to_string(statusPort) +
               "\r\nConfigLinkAddress=127.0.0.1\r\nConfigLinkPort=" + std::to_string(linkPort_) +
               "\r\nConfigLinkLockTimeout=3\r\n[Devices]\r\nTotalNumber=1\r\nScale1=91\r\n");
  // Sends the one-byte request 2 to the status port and reads a four-byte word; on any failure it
  // records a failure and gives four zero bytes.
  auto stateWord = [&] {
    std::string error;
    auto monitor = platform::TcpConnection::Connect("127.0.0.1", statusPort, 2s, error);
    const uint8_t request = 2;
    std::vector<uint8_t> word(4);
    if (!monitor || !monitor->SendAll({&request, 1}, 2s) || !monitor->ReceiveExact(word, 2s)) {
      ADD_FAILURE() << "no state word: " << error;
    }
    return word;
  };
  std::string output;
  ASSERT_EQ(Link({"lock"}, output), 0) << output << Log();
  const auto locked = std::chrono::steady_clock::now();
  WriteFileBytes(exportDir / "all.txt", "A;123;2012345;12.50;0;0;3;Bread\r\n");
  // Read right after the lock, while the file waits behind it.
  EXPECT_EQ(stateWord(), (std::vector<uint8_t>{3, 1, 0, 0})) << "a file waits behind the lock";
  for (int i = 0; i < 300 && fs::exists(exportDir / "all.txt"); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(fs::exists(exportDir / "all.txt")) << Log();
  // The file went only after 3 s or more had passed since the lock, so the lapse of the lock, not
  // an earlier load, freed it.
  EXPECT_GE(std::chrono::steady_clock::now() - locked, 3s) << "loaded before the lock lapsed";
  EXPECT_FALSE(scale.Packets().empty()) << Log();
  // The file goes before the batch has ended: the word turns idle with its end.
  auto word = stateWord();
  // Waits up to 100 × 50 ms for the word to turn idle once the batch ends.
  for (int i = 0; i < 100 && word != std::vector<uint8_t>{2, 0, 0, 0}; ++i) {
    std::this_thread::sleep_for(50ms);
    word = stateWord();
  }
  EXPECT_EQ(word, (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_NE(Log().find("| 00 |Загрузки заблокированы конфигуратором на 3 с"), std::string::npos);
  EXPECT_NE(Log().find("| 00 |Блокировка загрузок конфигуратором истекла через 3 с"),
            std::string::npos)
      << Log();
}

TEST_F(ConfigLinkServiceTest, ARefusedBlockLeavesTheSettingsFileByteForByte) {
  StartService("[COMMON]\r\nDebugMode=4\r\nExportDir=" + (temp_ / "export").string() +
               "\r\n[SERVER_PARAMETERS]\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
               "\r\nConfigLinkAddress=127.0.0.1\r\nConfigLinkPort=" + std::to_string(linkPort_) +
               // Complete, so that the converter, which starts after the engine, writes nothing.
               "\r\n[TODIGI_CONVERTER]\r\nInterval=0\r\nIng25Instead14=1\r\nOneLineFont=0\r\n");
  // Read after the start, so the comparison below covers only what the refused blocks could
  // change.
  std::string before = ReadFileBytes(home_ / "ZEVRASMD.ini");
  // A link is refused on disk whatever it leads to; this one leads into the test's folder.
  fs::create_directories(temp_ / "logs");
  fs::create_directory_symlink(temp_ / "logs", temp_ / "logs-link");
  const std::string link = (temp_ / "logs-link").string();
  struct Case {
    std::string folders;
    std::string logged;
  };
  for (const Case& c : {
           Case{"ExportDir=/\nLogoDir=" + (temp_ / "logs").string(),
                "Конфигурация отклонена: ExportDir \"/\" is the root of the file system"},
           Case{"ExportDir=" + (temp_ / "in").string() + "\nLogoDir=" + link,
                "Конфигурация отклонена: LogoDir \"" + link + "\" is a symbolic link"},
       }) {
    WriteFileBytes(temp_ / "block.ini", "[Block]\n" + c.folders + "\nFileMask=.*\n");
    std::string output;
    // For each refused block the tool exits with 5, the settings file keeps its exact bytes, and
    // the log carries the reason.
    EXPECT_EQ(Link({"send", (temp_ / "block.ini").string()}, output), 5) << output;
    EXPECT_EQ(ReadFileBytes(home_ / "ZEVRASMD.ini"), before);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
  // Folders are checked before anything is written, so the link's target stays empty and the
  // second case's ExportDir is never created.
  EXPECT_TRUE(fs::is_empty(temp_ / "logs"));
  EXPECT_FALSE(fs::exists(temp_ / "in"));
}

TEST_F(ConfigLinkServiceTest, HelpGoesToTheStandardOutputAndSucceeds) {
  platform::ChildProcess::Options options;
  // Standard error is thrown away: only what goes to the standard output is kept.
  options.argv = {"/bin/sh", "-c", "\"$0\" --help 2>/dev/null", Program("zevra-link").string()};
  options.output = temp_ / "help.txt";
  std::string error;
  auto child = platform::ChildProcess::Start(options, error);
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->WaitForExit(30s), 0);
  // The help must begin with the usage line on the standard output.
  EXPECT_EQ(ReadFileBytes(temp_ / "help.txt").rfind("usage: zevra-link ", 0), 0u)
      << ReadFileBytes(temp_ / "help.txt");
}

}  // namespace
