// CZevraSimple started with a scale's address, as the service starts it: no
// display, the service's home as its folder, $TMPDIR for its answer, and a
// simulated scale on 127.0.0.5.
#include <gtest/gtest.h>

#include <QString>
#include <thread>

#include "common/Version.h"
#include "platform/Bitmap.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

fs::path ConfiguratorProgram() {
  return fs::path(qEnvironmentVariable("ZEVRA_BIN_DIR").toStdString()) / "CZevraSimple";
}

// The two bytes that name what a packet does and the file it does it to.
std::vector<Bytes> Heads(const scalesim::ScaleSimulator& scale) {
  std::vector<Bytes> heads;
  for (const auto& packet : scale.Packets()) {
    heads.emplace_back(packet.bytes.begin(), packet.bytes.begin() + 2);
  }
  return heads;
}

class HiddenModeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temporary_);
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0.5"};
    options.port = 0;
    scale_ = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    ASSERT_TRUE(scale_->Start(error)) << error;
  }

  // What the service's home holds for the configurator: its settings with the
  // scale 127.0.0.5 (type 0, label slot 0, picture slot 1), scroll rows and a
  // shop name, and the label format of slot 0.
  void WriteConfiguratorFiles(const fs::path& folder) {
    WriteFileBytes(folder / "CZevraSimple.ini",
                   "[Main]\r\nUSEPREFIX=0\r\nSocketPort=" + std::to_string(scale_->Port() - 5) +
                       "\r\nScrollMessageRow1=Sale\r\nShopName1=Shop\r\n"
                       "[Device127.0.0.5]\r\nIP=127.0.0.5\r\nName=Scale 5\r\nDeviceType=0\r\n"
                       "PatternIndex=0\r\nPictIndex=-1;1;-1;-1;-1;-1;-1;-1;-1;-1;-1\r\n");
    const fs::path pattern = folder / "Pattern" / "PATTERN0";
    fs::create_directories(pattern);
    WriteFileBytes(pattern / "f34label.dat", "00000001000A01020304\r\n");
    WriteFileBytes(pattern / "f38label.dat", "00000001000800AA\r\n");
    // White, 8 by 2, one black pixel: one picture record.
    platform::Bitmap picture(8, 2, platform::PixelFormat::Rgb24);
    picture.Fill({255, 255, 255});
    picture.SetPixel(0, 0, {0, 0, 0});
    const auto bytes = platform::WriteBmp(picture);
    fs::create_directories(folder / "Pattern" / "PICT1");
    WriteFileBytes(folder / "Pattern" / "PICT1" / "Pict1.bmp",
                   std::string(bytes.begin(), bytes.end()));
  }

  // Runs the program in folder with the arguments, no display and $TMPDIR set;
  // its exit status within a minute.
  std::optional<int> RunProgram(const fs::path& folder, const std::vector<std::string>& arguments) {
    testsupport::ScopedEnvironmentVariable display("DISPLAY", std::nullopt);
    testsupport::ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    testsupport::ScopedEnvironmentVariable platformName("QT_QPA_PLATFORM", std::nullopt);
    platform::ChildProcess::Options options;
    options.argv = {(folder / "CZevraSimple").string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.workingDirectory = folder;
    options.environment = {{"TMPDIR", temporary_.string()}};
    options.output = temp_ / "output.txt";
    std::string error;
    auto program = platform::ChildProcess::Start(options, error);
    EXPECT_TRUE(program) << error;
    return program ? program->WaitForExit(60s) : std::nullopt;
  }

  // A home as the service's: the program a link to the one built.
  fs::path Home() {
    fs::path home = temp_ / "home";
    fs::create_directories(home);
    if (!fs::exists(home / "CZevraSimple"))
      fs::create_symlink(ConfiguratorProgram(), home / "CZevraSimple");
    return home;
  }

  testsupport::TempDir temp_;
  const fs::path temporary_ = temp_ / "tmp";
  std::unique_ptr<scalesim::ScaleSimulator> scale_;
};

TEST_F(HiddenModeProgramTest, LoadsTheScaleWithNoDisplayAndLeavesItsAnswer) {
  const fs::path home = Home();
  WriteConfiguratorFiles(home);
  WriteFileBytes(temporary_ / "127.0.0.5.q", "9\r\nPICTURES");  // an earlier run's

  EXPECT_EQ(RunProgram(home, {"127.0.0.5"}), 0) << ReadFileBytes(temp_ / "output.txt");
  EXPECT_EQ(ReadFileBytes(temporary_ / "127.0.0.5.q"), "0\r\nPICTURES")
      << ReadFileBytes(home / "CZevraSimple.log");
  const std::vector<Bytes> heads = Heads(*scale_);
  ASSERT_GE(heads.size(), 8u);
  EXPECT_EQ(std::vector<Bytes>(heads.begin(), heads.begin() + 8),
            (std::vector<Bytes>{{0xF1, 0x3F},
                                {0xF1, 0x3F},
                                {0xF1, 0x3F},
                                {0xF1, 0x40},
                                {0xF1, 0x3D},
                                {0xF2, 0x34},
                                {0xF1, 0x34},
                                {0xF1, 0x38}}));
  // The settings and the log are those of the folder it was started in, not
  // of the folder the link leads to.
  const std::string log = ReadFileBytes(home / "CZevraSimple.log");
  EXPECT_NE(log.find(std::string("| CZevraSimple ") + common::kVersionText +
                     " started in hide mode for ip 127.0.0.5\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("| all uploaded successfully 127.0.0.5\r\n"), std::string::npos) << log;
}

TEST_F(HiddenModeProgramTest, AnArgumentThatIsNoAddressEndsWithStatus2AndWritesNothing) {
  const fs::path home = Home();
  WriteFileBytes(temporary_ / "127.0.0.q", "old");
  EXPECT_EQ(RunProgram(home, {"127.0.0"}), 2);
  EXPECT_NE(ReadFileBytes(temp_ / "output.txt").find("no scale address"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(temporary_ / "127.0.0.q"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(temporary_), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(home / "CZevraSimple.ini"));
  EXPECT_EQ(scale_->Connections(), 0);
}

// With UseConfigurator on, the service has the configurator load the scale
// first: a PLU file for device 5 brings the shop name, the label format and
// the picture, then the PLU.
TEST_F(HiddenModeProgramTest, TheServiceRunsTheConfiguratorBeforeItsOwnLoad) {
  const fs::path home = Home();
  WriteConfiguratorFiles(home);
  const fs::path exportDir = home / "SCALEUPLOAD" / "ExportDir";
  fs::create_directories(exportDir);
  WriteFileBytes(home / "ZEVRASMD.ini",
                 "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nDebugMode=4\r\nImportType=1\r\n"
                 "UseConfigurator=1\r\nExportDir=" +
                     exportDir.string() + "\r\nLogoDir=" + (home / "SCALEUPLOAD").string() +
                     "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(scale_->Port() - 5) +
                     "\r\nStatusPort=" + std::to_string(service::testing::FreeTcpPort()) +
                     "\r\nConfigLinkPort=" + std::to_string(service::testing::FreeTcpPort()) +
                     "\r\n[Devices]\r\nTotalNumber=1\r\nScale1=5\r\n[DeviceTypes]\r\nScale1=0\r\n");
  // The configurator it starts inherits no display.
  testsupport::ScopedEnvironmentVariable display("DISPLAY", std::nullopt);
  testsupport::ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  testsupport::ScopedEnvironmentVariable platformName("QT_QPA_PLATFORM", std::nullopt);
  auto service = service::testing::RunningService::Start(home, temp_.Path());
  ASSERT_TRUE(service);

  WriteFileBytes(exportDir / "plu005.txt", "A;123;2012345;12.50;0;0;3;Bread\r\n");
  const fs::path resultLog = home / "SCALEUPLOAD" / "sclogo.csv";
  auto loaded = [&] {
    return fs::exists(resultLog) &&
           ReadFileBytes(resultLog).find("plu005.txt") != std::string::npos;
  };
  for (int i = 0; i < 1200 && !loaded(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(service->Stop(30s), 0);
  const std::string serviceLog = ReadFileBytes(home / "zevrasmd.log");
  ASSERT_TRUE(loaded()) << serviceLog;
  EXPECT_NE(ReadFileBytes(resultLog).find(",127.0.0.5,0,plu005.txt,"), std::string::npos)
      << ReadFileBytes(resultLog);

  const std::vector<Bytes> seven(7, Bytes{0xF3, 0x37});
  std::vector<Bytes> expected{{0xF1, 0x3F}, {0xF1, 0x3F}, {0xF1, 0x3F}, {0xF1, 0x40},
                              {0xF1, 0x3D}, {0xF2, 0x34}, {0xF1, 0x34}, {0xF1, 0x38}};
  expected.insert(expected.end(), seven.begin(), seven.end());
  expected.push_back({0xF1, 0x37});
  expected.push_back({0xF1, 0x25});
  EXPECT_EQ(Heads(*scale_), expected) << serviceLog << ReadFileBytes(home / "CZevraSimple.log");
  const fs::path answer =
      temp_ / "tmp" / ("zevrasmd-" + std::to_string(platform::CurrentUserId())) / "127.0.0.5.q";
  EXPECT_EQ(ReadFileBytes(answer), "0\r\nPICTURES");
}

}  // namespace
