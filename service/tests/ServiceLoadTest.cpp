// The real service loading simulated scales from files dropped into its export folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "common/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "platform/tests/support/CraftedJpeg.h"
#include "platform/tests/support/FtpTestServer.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::PluFile;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// By default the settings name two devices, 91 and 92. A scale is started only where a test needs
// one.
class ServiceLoadTest : public ::testing::Test {
 protected:
  void TearDown() override { StopService(); }

  std::unique_ptr<scalesim::ScaleSimulator> Scale(
      const std::string& address, scalesim::ReplyMode reply = scalesim::ReplyMode::kAck,
      std::optional<int> closeAfter = std::nullopt) {
    scalesim::SimulatorOptions options;
    options.addresses = {address};
    options.port =
        static_cast<uint16_t>(socketPort_ + std::stoi(address.substr(address.rfind('.') + 1)));
    options.reply = reply;
    options.closeAfter = closeAfter;
    auto scale = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    EXPECT_TRUE(scale->Start(error)) << error;
    return scale;
  }

  void StartService() {
    WriteSettings();
    // Starts the service program with "run --home" on the test's home. What it prints goes under
    // the temporary folder.
    service_ = service::testing::LaunchService({"run", "--home", home_.string()}, temp_.Path());
    ASSERT_TRUE(service_);
  }

  // The file is written only when none exists, so a test that wrote its own ZEVRASMD.ini (as
  // StartFtpScale does) keeps it. commonKeys_ must be set before the first call. ExportDir is
  // created each time.
  void WriteSettings() {
    fs::create_directories(exportDir_);
    if (!fs::exists(home_ / "ZEVRASMD.ini")) {
      WriteFileBytes(home_ / "ZEVRASMD.ini",
                     "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\n" +
                         commonKeys_ + "ExportDir=" + exportDir_.string() +
                         "\r\nLogoDir=" + home_.string() +
                         "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(socketPort_) +
                         "\r\nDebugMode=4\r\n"
                         "[Devices]\r\nTotalNumber=2\r\nScale1=91\r\nScale2=92\r\n"
                         "[DeviceTypes]\r\nTotalNumber=2\r\nScale1=0\r\nScale2=0\r\n"
                         "[DeviceConstBC]\r\nTotalNumber=2\r\n");
    }
  }

  // The service with ExportDir on a small file system of its own holding the files
  // of staged_; what ExportDir holds at the end is copied to left_.
  void StartServiceOnSmallDisk(const std::string& size) {
    WriteSettings();
    fs::create_directories(left_);
    // The first shell command mounts a tmpfs of the given size over ExportDir inside the service's
    // own mount namespace and copies the staged files onto it. The second command copies ExportDir
    // to left_ afterwards, because the tmpfs is visible only inside that namespace.
    service_ = service::testing::LaunchServiceInMountNamespace(
        "mount -t tmpfs -o size=" + size + " zevra-test " + exportDir_.string() + "; cp " +
            staged_.string() + "/* " + exportDir_.string(),
        "cp -a " + exportDir_.string() + "/. " + left_.string(), {"run", "--home", home_.string()},
        temp_.Path());
    ASSERT_TRUE(service_);
  }

  // The service with a file of ExportDir that it can read but neither delete nor
  // move: a mount point, read-only. ExportDir itself stays the service's to write,
  // as it must be for the service to start.
  void StartServiceWithAFileThatCannotBeDeleted(const fs::path& file) {
    WriteSettings();
    // The file is bind-mounted onto itself and then remounted read-only, so it can be read but not
    // removed or renamed. The after-command "true" does nothing.
    service_ = service::testing::LaunchServiceInMountNamespace(
        "mount --bind " + file.string() + " " + file.string() + "; mount -o remount,bind,ro " +
            file.string(),
        "true", {"run", "--home", home_.string()}, temp_.Path());
    ASSERT_TRUE(service_);
  }

  std::string LogText() {
    // Gives an empty string until the service has written a log.
    return fs::exists(home_ / "zevrasmd.log") ? ReadFileBytes(home_ / "zevrasmd.log") : "";
  }

  size_t CountInLog(const std::string& text) {
    auto log = LogText();
    size_t count = 0;
    // Counts every occurrence of text in the log, restarting one character past each match.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  void StopService() {
    // Does nothing when no service runs. Otherwise it asks the service to stop and expects exit
    // status 0 within a minute.
    if (!service_) return;
    service_->RequestStop();
    EXPECT_EQ(service_->WaitForExit(60s), 0);
    service_.reset();
  }

  std::vector<std::string> ResultLines() {
    std::vector<std::string> lines;
    // sclogo.csv is written in CP1251, so it is converted to UTF-8 before it is compared with the
    // UTF-8 literals in the tests.
    auto text = common::Cp1251ToUtf8(ReadFileBytes(home_ / "sclogo.csv"));
    // Each result line starts with a dd.mm.yyyy date and an hh:mm:ss time. The capture is the rest
    // of the line, up to CR or '|': the address, code, file names and text.
    std::regex line(R"(\d\d\.\d\d\.\d{4},\d\d:\d\d:\d\d,([^\r|]*)\r\n)");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
      lines.push_back((*it)[1]);
    }
    return lines;
  }

  // Polls every 100 ms until at least count result lines exist, or the limit passes.
  bool WaitForResultLines(size_t count, std::chrono::seconds limit = 60s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ResultLines().size() >= count) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // Waits until count batches have ended: a batch writes its result lines before
  // it deletes or renames its files.
  bool WaitForBatches(size_t count, std::chrono::seconds limit = 60s) {
    // Counts how many times the batch thread's finish message appears in the log.
    const std::string end = "Thread (TThrEngine) for process list of files finished";
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string log;
      if (fs::exists(home_ / "zevrasmd.log")) log = ReadFileBytes(home_ / "zevrasmd.log");
      size_t ended = 0;
      for (size_t at = log.find(end); at != std::string::npos; at = log.find(end, at + 1)) ++ended;
      if (ended >= count) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The files of a folder, with a GUID in front of a name shown as "{guid}".
  std::multiset<std::string> FilesIn(const fs::path& folder) {
    std::multiset<std::string> names;
    std::error_code error;
    // With the error_code overload, a missing folder gives an empty set instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_directory()) continue;
      // A name that starts with a brace, 36 characters and a closing brace becomes "{guid}" plus
      // the rest. For example, a kept copy of plu091.dat reads "{guid}plu091.dat". The multiset
      // keeps duplicates.
      names.insert(std::regex_replace(entry.path().filename().string(), std::regex(R"(^\{.{36}\})"),
                                      "{guid}"));
    }
    return names;
  }

  std::string OnlyFileIn(const fs::path& folder) {
    // Returns the first non-directory entry in the iterator's order, so it is meaningful only for
    // a folder holding a single file.
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_directory()) return ReadFileBytes(entry.path());
    }
    return {};
  }

  // An SM-5300 at 127.0.0.93 with a real FTP server, pictures on: the only device.
  std::unique_ptr<platform::testing::FtpTestServer> StartFtpScale() {
    // The FTP server serves ftpDisk_ to the user bench. The picture folder is created so that
    // uploads have somewhere to land. Port 0 lets the server take any free port, which is then
    // written as FtpPort.
    fs::create_directories(ftpDisk_ / "opt/pcscale/files/img/plu");
    auto server =
        platform::testing::FtpTestServer::Start("127.0.0.93", 0, {{"bench", "secret", ftpDisk_}});
    if (!server) return nullptr;
    fs::create_directories(exportDir_ / "Pictures");
    // This replaces the two-device settings, so WriteSettings keeps this file when StartService
    // runs later.
    WriteFileBytes(
        home_ / "ZEVRASMD.ini",
        "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nMonitorPictures=1\r\nExportDir=" +
            exportDir_.string() + "\r\nLogoDir=" + home_.string() +
            "\r\n[SERVER_PARAMETERS]\r\nFtpPort=" + std::to_string(server->Port()) +
            "\r\nDebugMode=4\r\nFtpUser5300=bench\r\nFtpPassword5300=secret\r\n"
            "[Devices]\r\nTotalNumber=1\r\nScale1=93\r\n"
            "[DeviceTypes]\r\nTotalNumber=1\r\nScale1=11\r\n[DeviceConstBC]\r\nTotalNumber=1\r\n");
    return server;
  }

  bool DeviceResult(const std::string& key) {
    // Reads the device's flag from [DeviceResults] of the service's settings. It is false when the
    // key is absent.
    return platform::IniFile(home_ / "ZEVRASMD.ini").ReadBool("DeviceResults", key, false);
  }

  // Declared first, because home_, the other paths and their initialisers depend on it.
  testsupport::TempDir temp_;
  std::string commonKeys_;  // more keys of [COMMON], each with its line end
  fs::path home_ = temp_ / "home";
  fs::path exportDir_ = home_ / "export";
  // A scale's port is SocketPort plus its number: 127.0.0.91 listens on a port
  // that was free a moment ago, so that tests running at the same time never
  // answer each other's service; nothing listens for 127.0.0.92 on the next one.
  int socketPort_ = service::testing::FreeTcpPort() - 91;
  // Null while no service runs. StopService and the tests reset it after the process has ended.
  std::unique_ptr<platform::ChildProcess> service_;
  fs::path staged_ = temp_ / "staged";
  fs::path left_ = temp_ / "left";
  fs::path ftpDisk_ = temp_ / "scale93";
};

// The distinct PLU numbers of the PLU records a scale took.
size_t PlusReceived(const scalesim::ScaleSimulator& scale) {
  // PLU packets start with F1 25 and carry four more bytes, two decimal digits per byte, one in
  // each nibble. For example, 00 00 01 23 gives 123. The set counts each number once, however
  // often it was sent.
  std::set<int> plus;
  for (const auto& packet : scale.Packets()) {
    const auto& b = packet.bytes;
    if (b.size() <= 6 || b[0] != 0xF1 || b[1] != 0x25) continue;
    int number = 0;
    for (size_t i = 2; i < 6; ++i) number = number * 100 + (b[i] >> 4) * 10 + (b[i] & 15);
    plus.insert(number);
  }
  return plus.size();
}

// PLU records a scale took, one for each time a PLU was sent.
size_t PluRecordsReceived(const scalesim::ScaleSimulator& scale) {
  // Counts every PLU packet, repeats included, unlike PlusReceived.
  const auto packets = scale.Packets();
  return static_cast<size_t>(std::count_if(packets.begin(), packets.end(), [](const auto& p) {
    return p.bytes.size() > 6 && p.bytes[0] == 0xF1 && p.bytes[1] == 0x25;
  }));
}

// With DeltaLoads the service sends an unchanged file's PLU records once, and
// again when the scale's request file asks for a full load.
TEST_F(ServiceLoadTest, WithDeltaLoadsAnUnchangedFileGoesOnlyOnceUnlessAFullLoadIsAsked) {
  // Must be set before StartService, because WriteSettings puts commonKeys_ into [COMMON].
  commonKeys_ = "DeltaLoads=1\r\n";
  auto scale = Scale("127.0.0.91");
  StartService();
  std::vector<size_t> sent;
  for (size_t batch = 1; batch <= 3; ++batch) {
    // Before the third batch, a <address>.fullload request file asks for a full load.
    if (batch == 3) WriteFileBytes(home_ / "127.0.0.91.fullload", "");
    // Each batch's count is the difference between the counts before and after it.
    const size_t before = PluRecordsReceived(*scale);
    WriteFileBytes(exportDir_ / "plu091.dat", PluFile(200));
    ASSERT_TRUE(WaitForResultLines(batch));
    ASSERT_TRUE(WaitForBatches(batch));
    sent.push_back(PluRecordsReceived(*scale) - before);
  }
  // The first load sends all 200 records. The unchanged second file sends none. The requested full
  // load sends all 200 again.
  EXPECT_EQ(sent, (std::vector<size_t>{200, 0, 200}));
  EXPECT_EQ(ResultLines().back(), "127.0.0.91,0,plu091.dat,Успешная загрузка");
  // The record of what was loaded stays in home, and the request file has been used up.
  EXPECT_TRUE(fs::exists(home_ / "127.0.0.91.loaded.db"));
  EXPECT_FALSE(fs::exists(home_ / "127.0.0.91.fullload"));
}

TEST_F(ServiceLoadTest, ADroppedFileIsLoadedIntoItsScaleAndDeleted) {
  auto scale = Scale("127.0.0.91");
  StartService();
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(20));
  ASSERT_TRUE(WaitForResultLines(1));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_EQ(ResultLines()[0], "127.0.0.91,0,plu091.dat,Успешная загрузка");
  // After the load, ExportDir holds no file, and 91's flag in [DeviceResults] is set.
  EXPECT_TRUE(FilesIn(exportDir_).empty());
  EXPECT_TRUE(DeviceResult("91"));
  EXPECT_GE(scale->Packets().size(), 20u);
}

TEST_F(ServiceLoadTest, AFailedLoadKeepsTheFileUnchangedForTheNextBatch) {
  // The refusing scale gives result code 2. The file is kept with a GUID in front of its name and
  // its bytes unchanged.
  auto refusing = Scale("127.0.0.91", scalesim::ReplyMode::kRefuse);
  StartService();
  auto content = PluFile(5);
  WriteFileBytes(exportDir_ / "plu091.dat", content);
  ASSERT_TRUE(WaitForResultLines(1));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_THAT(ResultLines()[0], StartsWith("127.0.0.91,2,plu091.dat,"));
  EXPECT_EQ(FilesIn(exportDir_), std::multiset<std::string>{"{guid}plu091.dat"});
  EXPECT_EQ(OnlyFileIn(exportDir_), content);
  EXPECT_FALSE(DeviceResult("91"));

  // The scale comes back: the kept file is loaded and deleted, without a second result line.
  refusing.reset();
  auto scale = Scale("127.0.0.91");
  // Polls up to about 20 seconds for the kept file to go.
  for (int i = 0; i < 100 && !FilesIn(exportDir_).empty(); ++i) std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(FilesIn(exportDir_).empty());
  EXPECT_TRUE(DeviceResult("91"));
  // Loading the kept copy adds no result line.
  EXPECT_EQ(ResultLines().size(), 1u);
}

TEST_F(ServiceLoadTest, AScaleThatClosesMidListKeepsTheFile) {
  // closeAfter is 3, and the result code must be anything but 0.
  auto scale = Scale("127.0.0.91", scalesim::ReplyMode::kAck, 3);
  StartService();
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(30));
  ASSERT_TRUE(WaitForResultLines(1));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_THAT(ResultLines()[0], Not(StartsWith("127.0.0.91,0,")));
  EXPECT_EQ(FilesIn(exportDir_), std::multiset<std::string>{"{guid}plu091.dat"});
  EXPECT_EQ(OnlyFileIn(exportDir_), PluFile(30));
}

TEST_F(ServiceLoadTest, AFullScaleSendsTheFileToUnsent) {
  // The memory-full reply gives code 20, and the file goes to unsent under a GUID name.
  auto scale = Scale("127.0.0.91", scalesim::ReplyMode::kE3);
  StartService();
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(5));
  ASSERT_TRUE(WaitForResultLines(1));
  EXPECT_THAT(ResultLines()[0], StartsWith("127.0.0.91,20,plu091.dat,"));
  EXPECT_EQ(FilesIn(exportDir_ / "unsent"), std::multiset<std::string>{"{guid}plu091.dat"});
}

// Nothing listens for 92, so that device fails with code 2. The lines are sorted because the two
// devices' results come in no fixed order.
TEST_F(ServiceLoadTest, AFileForAllDevicesLeavesACopyForTheDeviceThatFailed) {
  auto scale = Scale("127.0.0.91");
  StartService();  // nothing listens for 127.0.0.92
  WriteFileBytes(exportDir_ / "plu_all.dat", PluFile(5));
  ASSERT_TRUE(WaitForResultLines(2));
  auto lines = ResultLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_THAT(lines[0], StartsWith("127.0.0.91,0,plu_all.dat,"));
  EXPECT_THAT(lines[1], StartsWith("127.0.0.92,2,plu_all.dat,"));
  // The next batch tries the copy for device 92 alone and keeps it again.
  ASSERT_TRUE(WaitForResultLines(3));
  ASSERT_TRUE(WaitForBatches(2));
  // The copy kept for the failed device is named after its number, 92.txt, and fails again with
  // code 2.
  EXPECT_THAT(ResultLines()[2], StartsWith("127.0.0.92,2,92.txt,"));
  EXPECT_EQ(FilesIn(exportDir_), std::multiset<std::string>{"{guid}92.txt"});
  EXPECT_EQ(OnlyFileIn(exportDir_), PluFile(5));
}

// The silent scale takes packets without answering, so the batch stays in the middle of a load.
TEST_F(ServiceLoadTest, AServiceKilledDuringABatchLoadsTheFileAfterItsRestart) {
  auto silent = Scale("127.0.0.91", scalesim::ReplyMode::kSilent);
  StartService();
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(5));
  for (int i = 0; i < 100 && silent->Packets().empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_FALSE(silent->Packets().empty());  // the batch is waiting for the scale
  // When the process is killed mid-load, the file is left under its original name, with no GUID
  // and its bytes unchanged.
  service_->Kill();
  service_->WaitForExit(10s);
  service_.reset();
  EXPECT_EQ(FilesIn(exportDir_), std::multiset<std::string>{"plu091.dat"});
  EXPECT_EQ(ReadFileBytes(exportDir_ / "plu091.dat"), PluFile(5));

  // After a restart with an acknowledging scale, the file is loaded and deleted.
  silent.reset();
  auto scale = Scale("127.0.0.91");
  StartService();
  ASSERT_TRUE(WaitForResultLines(1));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_EQ(ResultLines()[0], "127.0.0.91,0,plu091.dat,Успешная загрузка");
  EXPECT_TRUE(FilesIn(exportDir_).empty());
}

TEST_F(ServiceLoadTest, PicturesGoByFtpToTheLinuxScalesAndLeaveTheFolderWhenAllLoaded) {
  auto server = StartFtpScale();
  ASSERT_TRUE(server);
  // The picture is put in ExportDir/Pictures before the service starts.
  fs::copy_file(testsupport::SourceFile("platform/tests/fixtures/pic24.bmp"),
                exportDir_ / "Pictures" / "apple.bmp");
  StartService();
  ASSERT_TRUE(WaitForResultLines(1));
  EXPECT_EQ(ResultLines()[0], "127.0.0.93,0,apple.bmp,Успешная загрузка");
  EXPECT_TRUE(FilesIn(exportDir_ / "Pictures").empty());
  // An SM-5300 takes its PLU pictures as "plu" + name, converted to JPEG.
  EXPECT_EQ(ReadFileBytes(ftpDisk_ / "opt/pcscale/files/img/plu/pluapple.bmp").substr(0, 2),
            "\xFF\xD8");
  // The FTP password must not appear anywhere in the log.
  EXPECT_EQ(ReadFileBytes(home_ / "zevrasmd.log").find("secret"), std::string::npos);
}

// Each picture is read under the name it has and sent under its name in lower
// case; one that is no picture fails the load, goes to Badfiles, and the others
// go with the next batch: nothing is lost, nothing reported loaded that was not.
TEST_F(ServiceLoadTest, PicturesWithCapitalsArriveAndAFaultyOneIsNeverReportedLoaded) {
  // Three valid JPEGs have names with capitals, and a fourth is crafted with 30000 scans.
  auto server = StartFtpScale();
  ASSERT_TRUE(server);
  for (const char* name : {"Photo.JPG", "UPPER.jpg", "lower.jpg"}) {
    fs::copy_file(testsupport::SourceFile("platform/tests/fixtures/red-top-left-300x300.jpg"),
                  exportDir_ / "Pictures" / name);
  }
  WriteFileBytes(exportDir_ / "Pictures" / "scans.jpg", platform::testing::JpegWithScans(30000));
  StartService();
  ASSERT_TRUE(WaitForResultLines(2));
  ASSERT_TRUE(WaitForBatches(2));
  // The first batch fails with code 3001 and lists all four pictures. The second loads the three
  // good ones.
  EXPECT_EQ(ResultLines()[0],
            "127.0.0.93,3001,Photo.JPG,UPPER.jpg,lower.jpg,scans.jpg,Ошибка обработки картинки");
  EXPECT_EQ(ResultLines()[1], "127.0.0.93,0,Photo.JPG,UPPER.jpg,lower.jpg,Успешная загрузка");
  // The scan limit is logged once, for the one picture that hit it.
  EXPECT_EQ(CountInLog("JPEG has more than 100 scans"), 1u);
  EXPECT_TRUE(FilesIn(exportDir_ / "Pictures").empty());
  // Only the faulty picture goes to Badfiles, under a GUID name.
  EXPECT_EQ(FilesIn(exportDir_ / "Badfiles"), std::multiset<std::string>{"{guid}scans.jpg"});
  // Each picture is stored as "plu" plus its name in lower case, for example Photo.JPG becomes
  // pluphoto.jpg.
  for (const char* sent : {"pluphoto.jpg", "pluupper.jpg", "plulower.jpg"}) {
    EXPECT_EQ(ReadFileBytes(ftpDisk_ / "opt/pcscale/files/img/plu" / sent).substr(0, 2), "\xFF\xD8")
        << sent;
  }
}

// Each scale with a file of its own, at a low limit of open descriptors: every
// file is loaded and its result line written; none is sent to Badfiles for want
// of a descriptor.
TEST_F(ServiceLoadTest, ManyScalesAtALowDescriptorLimitLoseNoFileAndNoResultLine) {
  struct Case {
    int limit;
    int scales;
  };
  // There are 255 scales at a limit of 1024 descriptors, and 24 scales at a limit of 32.
  for (const Case c : {Case{1024, 255}, Case{32, 24}}) {
    SCOPED_TRACE(std::to_string(c.scales) + " scales at " + std::to_string(c.limit));
    // exportDir_ lies inside home_, so this clears the previous case's files, log and result
    // lines.
    fs::remove_all(home_);
    fs::create_directories(exportDir_);
    // The vector is local to the loop, so each case's simulators are destroyed before the next
    // case starts.
    std::vector<std::unique_ptr<scalesim::ScaleSimulator>> scales;
    std::string devices = "[Devices]\r\nTotalNumber=" + std::to_string(c.scales) + "\r\n";
    std::string types = "[DeviceTypes]\r\nTotalNumber=" + std::to_string(c.scales) + "\r\n";
    for (int n = 1; n <= c.scales; ++n) {
      scales.push_back(Scale("127.0.0." + std::to_string(n)));
      devices += "Scale" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
      types += "Scale" + std::to_string(n) + "=0\r\n";
      char name[32];
      // %03d gives the three-digit device number in the name. For example, scale 7 gets
      // plu007.dat.
      std::snprintf(name, sizeof name, "plu%03d.dat", n);
      WriteFileBytes(exportDir_ / name, PluFile(50));
    }
    WriteFileBytes(home_ / "ZEVRASMD.ini",
                   "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\nExportDir=" +
                       exportDir_.string() + "\r\nLogoDir=" + home_.string() +
                       "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(socketPort_) +
                       "\r\nDebugMode=4\r\n" + devices + types +
                       "[DeviceConstBC]\r\nTotalNumber=" + std::to_string(c.scales) + "\r\n");
    service_ = service::testing::LaunchServiceWithDescriptorLimit(
        c.limit, {"run", "--home", home_.string()}, temp_.Path());
    ASSERT_TRUE(service_);
    // All the files are present before the service starts, and a single batch takes them all. It
    // may take up to 180 seconds.
    ASSERT_TRUE(WaitForBatches(1, 180s));
    StopService();
    auto lines = ResultLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(c.scales));
    // Each line must carry result code 0.
    for (const auto& line : lines) EXPECT_THAT(line, ::testing::HasSubstr(",0,")) << line;
    EXPECT_TRUE(FilesIn(exportDir_).empty());
    EXPECT_TRUE(FilesIn(exportDir_ / "Badfiles").empty());
  }
}

}  // namespace

TEST_F(ServiceLoadTest, AFileStillBeingWrittenIsTakenWholeOnceItsWriterClosedIt) {
  auto scale = Scale("127.0.0.91");
  StartService();
  auto content = PluFile(40);
  // The file is split at the first occurrence of "A;21;".
  size_t half = content.find("A;21;");
  {
    std::ofstream writer(exportDir_ / "plu091.dat", std::ios::binary);
    writer << content.substr(0, half) << std::flush;
    // Several intervals pass while the writer pauses with the file open.
    std::this_thread::sleep_for(3500ms);
    EXPECT_TRUE(ResultLines().empty());
    EXPECT_EQ(ReadFileBytes(exportDir_ / "plu091.dat"), content.substr(0, half));
    writer << content.substr(half) << std::flush;
  }
  ASSERT_TRUE(WaitForResultLines(1, 30s));
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_EQ(ResultLines(), std::vector<std::string>{"127.0.0.91,0,plu091.dat,Успешная загрузка"});
  // All 40 distinct PLUs arrived, so the whole file was loaded, not the half that existed at
  // first.
  EXPECT_EQ(PlusReceived(*scale), 40u);
  EXPECT_TRUE(FilesIn(exportDir_).empty());
}

TEST_F(ServiceLoadTest, ACopiedFileAndAFileHeldOpenForReadingAreTakenWhole) {
  auto scale = Scale("127.0.0.91");
  auto other = Scale("127.0.0.92");
  // The 900-PLU file is made outside ExportDir and copied in with cp while the service runs.
  WriteFileBytes(temp_ / "plu092.dat", PluFile(900));
  fs::create_directories(exportDir_);
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(30));
  // The reader keeps plu091.dat open for reading for the whole test.
  std::ifstream reader(exportDir_ / "plu091.dat", std::ios::binary);
  StartService();
  std::string error;
  // The only option set is argv. The other three members of the options are left empty.
  auto copy = platform::ChildProcess::Start(
      {{"/bin/cp", (temp_ / "plu092.dat").string(), (exportDir_ / "plu092.dat").string()},
       {},
       {},
       {}},
      error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(copy->WaitForExit(30s), 0);
  ASSERT_TRUE(WaitForResultLines(2, 60s)) << LogText().substr(0, 20000);
  ASSERT_TRUE(WaitForBatches(1));
  auto lines = ResultLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"127.0.0.91,0,plu091.dat,Успешная загрузка",
                                             "127.0.0.92,0,plu092.dat,Успешная загрузка"}));
  EXPECT_EQ(PlusReceived(*scale), 30u);
  // Both scales received every PLU of their files.
  EXPECT_EQ(PlusReceived(*other), 900u);
  EXPECT_TRUE(FilesIn(exportDir_).empty());
}

TEST_F(ServiceLoadTest, SpecialFilesAreMovedAsideOnceAndNeverHangTheService) {
  auto scale = Scale("127.0.0.91");
  fs::create_directories(exportDir_);
  // ExportDir gets a FIFO, a symlink to /dev/zero and a dangling symlink, none of them a regular
  // file.
  ASSERT_EQ(std::system(("mkfifo " + (exportDir_ / "plu091.dat").string()).c_str()), 0);
  fs::create_symlink("/dev/zero", exportDir_ / "plu092.dat");
  fs::create_symlink(temp_ / "nowhere", exportDir_ / "plu093.dat");
  StartService();
  ASSERT_TRUE(WaitForResultLines(3, 20s));
  // A regular file for 91 is dropped after the three special entries have been refused.
  WriteFileBytes(exportDir_ / "plu091.txt", PluFile(5));
  ASSERT_TRUE(WaitForResultLines(4, 20s));
  // Several more intervals: the refused entries are not taken again.
  std::this_thread::sleep_for(3s);
  auto lines = ResultLines();
  std::sort(lines.begin(), lines.end());
  // Each special entry gets code 6 with an empty address. The regular file loads with code 0.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                ",6,plu091.dat,Ошибка чтения файла", ",6,plu092.dat,Ошибка чтения файла",
                ",6,plu093.dat,Ошибка чтения файла", "127.0.0.91,0,plu091.txt,Успешная загрузка"}));
  EXPECT_EQ(
      FilesIn(exportDir_ / "Badfiles"),
      (std::multiset<std::string>{"{guid}plu091.dat", "{guid}plu092.dat", "{guid}plu093.dat"}));
  EXPECT_TRUE(FilesIn(exportDir_).empty());
  // Peak memory below 200 MiB shows that /dev/zero was not read without end.
  EXPECT_LT(service_->PeakResidentBytes(), 200u * 1024 * 1024);
  service_->RequestStop();
  EXPECT_EQ(service_->WaitForExit(20s), 0);
  service_.reset();
}

TEST_F(ServiceLoadTest, AFullDiskKeepsTheImportFileAndLeavesNoPartialCopy) {
  if (!service::testing::MountNamespacesPermitted()) {
    GTEST_SKIP() << "this user may not mount a small file system in a namespace of its own";
  }
  // Both scales are offline: the first copy fits on the 64 KiB disk, the second cannot.
  fs::create_directories(staged_);
  // 64 KiB is 65536 bytes. The content must be more than 21845 bytes (a third) and less than 28672
  // bytes (half minus 4096). Then the import file and one copy fit on the disk, but a second copy
  // does not.
  auto content = PluFile(700);
  ASSERT_GT(content.size(), 64u * 1024 / 3);
  ASSERT_LT(content.size(), 64u * 1024 / 2 - 4096);
  WriteFileBytes(staged_ / "plu_all.dat", content);
  StartServiceOnSmallDisk("64k");
  ASSERT_TRUE(WaitForResultLines(2, 30s));
  ASSERT_TRUE(WaitForBatches(1));
  StopService();
  // After the stop, ExportDir holds the import file alone, with its bytes unchanged.
  EXPECT_EQ(FilesIn(left_), std::multiset<std::string>{"plu_all.dat"});
  EXPECT_EQ(ReadFileBytes(left_ / "plu_all.dat"), content);
  // 91.txt was written and taken back: the import file alone holds the load.
  EXPECT_EQ(CountInLog("Не удалось создать копию " + (exportDir_ / "91.txt").string()), 0u);
  EXPECT_THAT(LogText(), ::testing::HasSubstr("| 01 |Не удалось создать копию " +
                                              (exportDir_ / "92.txt").string()));
}

// Read-only even for root: files there could be loaded but never moved nor deleted.
TEST_F(ServiceLoadTest, AnExportDirTheServiceCannotWriteStopsTheStart) {
  if (!service::testing::MountNamespacesPermitted()) {
    GTEST_SKIP() << "this user may not make ExportDir read-only in a namespace of its own";
  }
  fs::create_directories(exportDir_);
  WriteSettings();
  auto folder = exportDir_.string();
  // ExportDir is bind-mounted onto itself and remounted read-only, so the service's start must end
  // with exit status 1.
  service_ = service::testing::LaunchServiceInMountNamespace(
      "mount --bind " + folder + " " + folder + "; mount -o remount,bind,ro " + folder, "true",
      {"run", "--home", home_.string()}, temp_.Path());
  ASSERT_TRUE(service_);
  EXPECT_EQ(service_->WaitForExit(20s), 1);
  service_.reset();
  EXPECT_THAT(LogText(), ::testing::HasSubstr("| 01 |Сервис не запущен: ExportDir \"" + folder +
                                              "\" is not writable by the service"));
}

TEST_F(ServiceLoadTest, AFileThatCannotBeDeletedIsLoadedOnceAndTheFailureLoggedOnce) {
  if (!service::testing::MountNamespacesPermitted()) {
    GTEST_SKIP() << "this user may not mount over a file in a namespace of its own";
  }
  auto scale = Scale("127.0.0.91");
  fs::create_directories(exportDir_);
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(5));
  StartServiceWithAFileThatCannotBeDeleted(exportDir_ / "plu091.dat");
  ASSERT_TRUE(WaitForResultLines(1, 30s));
  // Four batches pass, which gives the service repeated chances to take the undeletable file
  // again.
  ASSERT_TRUE(WaitForBatches(4, 30s));
  StopService();
  // The file was loaded once, and its deletion failure is logged once. It stays under its own
  // name.
  EXPECT_EQ(ResultLines(), std::vector<std::string>{"127.0.0.91,0,plu091.dat,Успешная загрузка"});
  EXPECT_EQ(CountInLog("Не удалось удалить"), 1u);
  EXPECT_EQ(FilesIn(exportDir_), std::multiset<std::string>{"plu091.dat"});
}
