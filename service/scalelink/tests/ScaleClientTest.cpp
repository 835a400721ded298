#include "service/scalelink/ScaleClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "platform/Socket.h"
#include "platform/System.h"
#include "service/import/UploadRecordsReader.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/Configurator.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ScaleFtpServer.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using testing::Hex;
using testing::ServiceLogCapture;
using testing::SimulatedScale;
using testsupport::W;

const std::string kPrefix = std::string(24, ' ') + "ScaleThread 127.0.0.91";

// A PLU, a deletion and a time line, as a back office writes them.
const std::string kListsFile =
    "A;123;2012345;12.50;0;0;3;" + W("Хлеб") + "\r\nD;77\r\nT;2024;01;15;10;30\r\n";
const std::string kKeysFile = W("K;0;5;0;Хлеб\r\nK;123;5;1;Хлеб белый;\r\n");

// The command and file of each packet, then its record number where it has one.
std::vector<Bytes> Heads(const std::vector<Bytes>& packets) {
  std::vector<Bytes> heads;
  for (const Bytes& packet : packets) {
    heads.emplace_back(packet.begin(), packet.begin() + std::min<size_t>(packet.size(), 2));
  }
  return heads;
}

std::vector<Bytes> Heads(const std::string& spaced) {
  std::vector<Bytes> heads;
  Bytes all = Hex(spaced);
  for (size_t i = 0; i + 1 < all.size(); i += 2) heads.push_back({all[i], all[i + 1]});
  return heads;
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class ScaleClientTest : public ::testing::Test {
 protected:
  ScaleClientTest() {
    for (const char* folder : {"home", "tmp", "export/Pictures/Common"}) {
      fs::create_directories(dir_ / folder);
    }
  }

  void StartScale(scalesim::SimulatorOptions options = {}) {
    scale_ = std::make_unique<SimulatedScale>(std::move(options));
  }
  void StartFtp() {
    ftp_ = testing::StartScaleFtpServer(dir_ / "scale");
    ASSERT_NE(ftp_, nullptr);
  }

  ScaleLoadArguments Arguments(int type, const std::string& importFile = kListsFile) {
    ScaleLoadArguments a;
    a.engine.importType = 1;
    a.batch.exportDir = (dir_ / "export").string();
    a.device.type = type;
    a.address = SimulatedScale::kAddress;
    a.port = scale_ ? scale_->Port() : 1;
    importfile::ReadUploadRecordsText(importFile, {1, ';'}, a.lists);
    a.home = dir_ / "home";
    a.temporaryDirectory = dir_ / "tmp";
    if (ftp_) a.engine.ports.scaleFtp = ftp_->Port();
    a.ftp.retryPause = 1ms;
    a.ftp.retryWindow = 20ms;
    a.ftp.groupFilePause = 1ms;
    a.reachable = testing::AlwaysReachable;
    a.timeouts = testing::ShortTimeouts();
    a.clock = [] { return platform::LocalDateTime{2026, 12, 13, 1, 2, 3, 4}; };
    a.configuratorWait = 3s;
    a.configuratorPoll = 5ms;
    return a;
  }

  static int32_t Run(ScaleLoadArguments arguments) {
    TScaleClnt load(std::move(arguments));
    return load.WaitFor();
  }

  // The stand-in configurator as "CZevraSimple" in the service's folder.
  void InstallConfigurator() {
    fs::copy_file(
        platform::ExecutableDirectory().parent_path() / "bin" / "zevra-configurator-standin",
        dir_ / "home" / kConfiguratorProgram);
  }

  bool Logged(const std::string& text) const { return log_.Contains(text); }

  // The log lies in the same test folder: the folder comes first.
  testsupport::TempDir dir_;
  ServiceLogCapture log_;
  std::unique_ptr<SimulatedScale> scale_;
  std::unique_ptr<platform::testing::FtpTestServer> ftp_;
};

// Every model loaded over TCP takes the PLU, the deletion and the time in this order.
TEST_F(ScaleClientTest, EveryTcpModelLoadsTheListsInOrder) {
  StartScale();
  for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13}) {
    size_t before = scale_->Packets().size();
    EXPECT_EQ(Run(Arguments(type)), 0) << "device type " << type;
    std::vector<Bytes> packets = scale_->Bytes();
    packets.erase(packets.begin(), packets.begin() + static_cast<long>(before));
    EXPECT_EQ(Heads(packets), Heads("F1 25 F3 25 F1 4E")) << "device type " << type;
  }
  EXPECT_EQ(scale_->Connections(), 12);
  EXPECT_TRUE(Logged(kPrefix + " finished"));
}

// The SM 120 over TCP takes its PLUs as CSV text records and the time as text.
TEST_F(ScaleClientTest, Sm120OverTcpTakesCsvTextRecords) {
  StartScale();
  EXPECT_EQ(Run(Arguments(10)), 0);
  std::vector<Bytes> packets = scale_->Bytes();
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(Heads({packets.front(), packets.back()}), Heads("F1 25 F1 4E"));
  // The PLU record carries its CSV line as text after the 8-byte header.
  std::string text(packets.front().begin() + 8, packets.front().end());
  EXPECT_NE(text.find("123,"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// An SM-5300 with keys on: lists, shop name, then the keyboard, and the key
// pictures by FTP.
TEST_F(ScaleClientTest, Sm5300LoadsShopNameAndKeyboardAfterTheLists) {
  StartScale();
  StartFtp();
  ScaleLoadArguments a = Arguments(11, kListsFile + kKeysFile + "S;Shop;Street\r\n");
  a.device.options.loadLabels = 1;
  a.engine.loadShopName = true;
  EXPECT_EQ(Run(std::move(a)), 0);
  EXPECT_EQ(Heads(scale_->Bytes()),
            Heads("F1 25 F3 25 F1 4E F1 3D F2 41 F2 37 F2 A5 F2 DF F1 41 F1 41 F1 A5 F1 DF"));
  EXPECT_TRUE(Logged(kPrefix + " TransmitKEYList ... "));
  EXPECT_TRUE(Logged(kPrefix + " Loading shop name - ok"));
}

// The SM 120 and the RM-5800 loaded by FTP: CSV files in the temporary folder,
// the time file during the lists, then the CSV files in the model's order.
TEST_F(ScaleClientTest, FtpModelsGetTheirCsvFiles) {
  StartFtp();
  struct Case {
    int type;
    std::vector<std::string> files;  // in the order of arrival
    std::string pluStart;
  };
  const Case cases[] = {
      {10,
       {"DAT0DALL.CSV", "plu0dall.csv", "ing0dall.csv", "spm0uall.csv", "MGP0DALL.CSV",
        "SHP0DALL.CSV", "PLC0UALL.CSV"},
       "000123,"},
      {12,
       {"DAT0UALL.CSV", "plu0uall.csv", "ing0uall.csv", "spm0uall.csv", "PLC0UALL.CSV",
        "SHP0UALL.CSV", "MGP0UALL.CSV"},
       "123,"},
  };
  for (const auto& c : cases) {
    for (const auto& entry : fs::directory_iterator(dir_ / "scale")) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    ScaleLoadArguments a = Arguments(c.type, kListsFile + kKeysFile + "S;Shop;Street\r\n");
    a.device.options.tcpFtp = 1;
    a.engine.loadShopName = true;
    a.batch.textToOem = true;
    EXPECT_EQ(Run(std::move(a)), 0) << c.type;

    std::vector<std::pair<fs::file_time_type, std::string>> arrived;
    for (const auto& entry : fs::directory_iterator(dir_ / "scale")) {
      if (entry.is_regular_file()) {
        arrived.emplace_back(entry.last_write_time(), entry.path().filename().string());
      }
    }
    std::sort(arrived.begin(), arrived.end());
    std::vector<std::string> names;
    for (const auto& file : arrived) names.push_back(file.second);
    EXPECT_EQ(names, c.files) << c.type;

    std::string plu = testsupport::ReadFileBytes(dir_ / "scale" / c.files[1]);
    EXPECT_EQ(plu.rfind(c.pluStart, 0), 0u) << plu;
    EXPECT_EQ(plu.substr(plu.size() - 12), "00000077,1\r\n");
    // "255,,yy,m,d,h,mm": the time line of the file.
    EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale" / c.files[0]), "255,,24,1,15,10,30\r\n");
    // Хлеб белый in cp866.
    EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "scale" / "PLC0UALL.CSV"),
              "1,123,0,1,\x95\xAB\xA5\xA1 \xA1\xA5\xAB\xEB\xA9\r\n");
  }
}

// The time file goes by FTP during the list steps: when it cannot be sent, the
// load ends with the FTP code instead of passing for a success.
TEST_F(ScaleClientTest, FailedTimeFileUploadIsNoSuccess) {
  std::string error;
  auto closed = platform::TcpListener::Listen(SimulatedScale::kAddress, 0, error);
  ASSERT_TRUE(closed) << error;
  ScaleLoadArguments a = Arguments(12);
  a.device.options.tcpFtp = 1;
  a.engine.ports.scaleFtp = closed->Port();
  a.ftp.timeout = 300ms;
  closed.reset();  // nobody listens there any more
  EXPECT_EQ(Run(std::move(a)), runtime::kResultFtpSession);
  EXPECT_TRUE(
      Logged(kPrefix + " failed TransmittPLUList or TransmitDeletedList or  TransmitTime. exit"));
  // What the FTP side said stands beside it.
  auto lines = log_.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("02 |" + kPrefix + " ", 0) == 0 && line.find("connect") != std::string::npos;
  }));
}

TEST_F(ScaleClientTest, KeyCsvFileThatCannotBeCreatedEndsWithCode5000) {
  ScaleLoadArguments a = Arguments(12);
  a.device.options.tcpFtp = 1;
  a.temporaryDirectory = dir_ / "missing";
  EXPECT_EQ(Run(std::move(a)), 5000);
  EXPECT_TRUE(
      Logged("Не удалось создать файл " + (dir_ / "missing" / "127.0.0.91PLC0UALL.CSV").string()));
}

TEST_F(ScaleClientTest, UnreachableScaleEndsWithCode2AndOnlyTheFrameLines) {
  ScaleLoadArguments a = Arguments(0);
  a.reachable = [](const std::string&) { return false; };
  EXPECT_EQ(Run(std::move(a)), 2);
  EXPECT_EQ(log_.Messages(),
            (std::vector<std::string>{std::string(24, ' ') + "ScaleThread started 127.0.0.91",
                                      kPrefix + " start connection", kPrefix + " finished"}));
}

// The platform's reason stands beside the load's own lines, so that a scale that
// is switched off can be told from a wrong address or port.
TEST_F(ScaleClientTest, TheReasonOfAFailedExchangeIsLoggedAsAWarning) {
  struct Case {
    scalesim::ReplyMode reply;
    int32_t code;
    std::string reason;
  };
  const Case cases[] = {{scalesim::ReplyMode::kRefuse, 2, "connection refused"},
                        {scalesim::ReplyMode::kSilent, 1, "timed out"}};
  for (const auto& c : cases) {
    scalesim::SimulatorOptions options;
    options.reply = c.reply;
    StartScale(options);
    EXPECT_EQ(Run(Arguments(0)), c.code);
    auto lines = log_.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "02 |" + kPrefix + " " + c.reason), lines.end())
        << c.reason;
  }
}

TEST_F(ScaleClientTest, AnUnknownDeviceTypeIsLoadedAsThePlainScaleAndSaidOnce) {
  StartScale();
  EXPECT_EQ(Run(Arguments(14)), 0);
  EXPECT_EQ(Heads(scale_->Bytes()), Heads("F1 25 F3 25 F1 4E"));
  auto lines = log_.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "02 |" + kPrefix + " Неизвестный тип весов 14: загрузка как для типа 0"),
            1);
}

TEST_F(ScaleClientTest, DeleteFirstFlagClearsThePluFileFirst) {
  StartScale();
  ScaleLoadArguments a = Arguments(0);
  a.engine.deleteFirstFlag = true;
  EXPECT_EQ(Run(std::move(a)), 0);
  // The deleted list becomes "ALL": F2 25 instead of deleting PLU 77.
  EXPECT_EQ(Heads(scale_->Bytes()), Heads("F2 25 F1 25 F1 4E"));
  EXPECT_EQ(scale_->Bytes().front(), Hex("F2 25"));
}

TEST_F(ScaleClientTest, ALabelLoadOfNoWholeGroupSendsNothing) {
  StartScale();
  for (size_t count : {1u, 4u}) {
    ScaleLoadArguments a = Arguments(0);
    a.lists.LabelFiles.assign(count, "f34a.dat");
    EXPECT_EQ(Run(std::move(a)), 2001) << count;
  }
  EXPECT_TRUE(scale_->Packets().empty());
  EXPECT_TRUE(Logged(kPrefix + " a label load needs two or three label files, not 1"));
  EXPECT_TRUE(Logged(kPrefix + " uploading labels finished and exit - we upload only labels"));
}

TEST_F(ScaleClientTest, APictureLoadOfANameWithoutNumberEndsWith3003) {
  StartScale();
  TScaleClnt load(Arguments(0), {"1.bmp"});
  EXPECT_EQ(load.WaitFor(), 3003);
  EXPECT_EQ(load.WaitFor(), 3003);
  EXPECT_TRUE(scale_->Packets().empty());
  EXPECT_TRUE(
      Logged(kPrefix + " uploading images 1 ... finished and exit - we upload only images"));
}

// An SM-5000 BS loaded one by one keeps its PLUs in a database of its own; even
// a load of the time alone clears the PLUs of a new database and builds the keyboard.
TEST_F(ScaleClientTest, TwoGroupModeOpensItsDatabaseAndBuildsTheKeyboard) {
  StartScale();
  ScaleLoadArguments a = Arguments(9);
  a.engine.importType = 3;
  a.device.options.loadLabels = 1;
  EXPECT_TRUE(TScaleClnt::DeriveModes(a).twoGroupMode);
  a.lists = {};
  a.lists.TimeLines = {";2024;01;15;10;30"};
  EXPECT_EQ(Run(std::move(a)), 0);
  std::vector<Bytes> heads = Heads(scale_->Bytes());
  ASSERT_GE(heads.size(), 4u);
  EXPECT_EQ(std::vector<Bytes>(heads.begin(), heads.begin() + 4), Heads("F2 25 F1 4E F2 41 F1 41"));
  EXPECT_TRUE(fs::exists(dir_ / "home" / "127.0.0.91.db"));
  EXPECT_TRUE(Logged(kPrefix + " Dravo2Group mode"));
  EXPECT_TRUE(Logged(kPrefix + " Mode of two group. Success"));
}

TEST_F(ScaleClientTest, ModeFlags) {
  struct Case {
    int type, importType;
    bool forceOff, alphaRanges;
    int tcpFtp;
    TScaleClnt::Modes modes;
  };
  const Case cases[] = {
      {9, 3, false, false, 0, {.twoGroupMode = true}},
      {11, 3, true, false, 0, {}},
      {11, 1, false, false, 0, {}},
      {8, 3, false, false, 0, {.oneByOneBench = true}},
      {10, 1, false, false, 1, {.csvMode = true, .ftpMode = true}},
      {12, 3, false, true, 0, {.csvMode = true, .rangeMode = true}},
      {12, 1, false, false, 0, {.csvMode = true}},
  };
  for (const auto& c : cases) {
    ScaleLoadArguments a;
    a.device.type = c.type;
    a.engine.importType = c.importType;
    a.batch.mode4600ForceOff = c.forceOff;
    a.engine.modeRanges.alphaRangeOn = c.alphaRanges;
    a.device.options.tcpFtp = c.tcpFtp;
    TScaleClnt::Modes m = TScaleClnt::DeriveModes(a);
    EXPECT_EQ(std::tie(m.csvMode, m.ftpMode, m.twoGroupMode, m.oneByOneBench, m.rangeMode),
              std::tie(c.modes.csvMode, c.modes.ftpMode, c.modes.twoGroupMode,
                       c.modes.oneByOneBench, c.modes.rangeMode))
        << c.type;
  }
}

TEST_F(ScaleClientTest, AddressesThatAreNotDottedIpv4AreRefused) {
  InstallConfigurator();
  for (const char* address : {"../../etc/x", "127.0.0.91 -x", "127.0.0.091", "scale1"}) {
    ScaleLoadArguments a = Arguments(12);
    a.address = address;
    a.batch.useConfigurator = true;
    EXPECT_EQ(Run(std::move(a)), 2) << address;
    EXPECT_TRUE(Logged(std::string(24, ' ') + "ScaleThread " + address +
                       " is not a dotted IPv4 address; the load does not start"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "home" / "standin-call.txt"));
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(ScaleClientTest, ExceptionInAStepStillEndsTheLoadAndClosesEverything) {
  StartScale();
  const size_t descriptors = OpenDescriptors();
  ScaleLoadArguments a = Arguments(0);
  a.clock = []() -> platform::LocalDateTime { throw std::runtime_error("clock broken"); };
  a.lists.TimeLines = {""};  // now: the clock is asked
  EXPECT_EQ(Run(std::move(a)), 4);
  EXPECT_EQ(Heads(scale_->Bytes()), Heads("F1 25 F3 25"));
  EXPECT_TRUE(Logged(kPrefix + " Error:clock broken"));
  EXPECT_FALSE(Logged(kPrefix + " finished"));
  // The simulated scale closes its end of the connection on its own thread.
  for (int wait = 0; wait < 100 && OpenDescriptors() != descriptors; ++wait) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// The configurator's answer file decides whether the load goes on.
TEST_F(ScaleClientTest, ConfiguratorResults) {
  InstallConfigurator();
  StartScale();
  struct Case {
    const char* answer;  // nullptr: the configurator writes nothing
    int32_t code;
  };
  const Case cases[] = {
      {"3\r\nL\r\n", 20003}, {"5\r\nM\r\n", 10005}, {"7\nP", 30007},
      {"9\r\nX\r\n", 9},     {"0\r\n", 0},          {nullptr, 0},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "home" / "standin-answer.txt");
    if (c.answer) testsupport::WriteFileBytes(dir_ / "home" / "standin-answer.txt", c.answer);
    // A file of an earlier run must not count.
    testsupport::WriteFileBytes(dir_ / "tmp" / "127.0.0.91.q", "3\r\nL\r\n");
    ScaleLoadArguments a = Arguments(0);
    a.batch.useConfigurator = true;
    if (!c.answer) a.configuratorWait = 300ms;
    size_t before = scale_->Packets().size();
    EXPECT_EQ(Run(std::move(a)), c.code) << (c.answer ? c.answer : "none");
    // The load goes on only when the configurator succeeded or said nothing.
    EXPECT_EQ(scale_->Packets().size() > before, c.code == 0) << (c.answer ? c.answer : "none");
  }
  // Called with the address alone, in the service's folder, with its temporary folder.
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "home" / "standin-call.txt"),
            "127.0.0.91\n" + (dir_ / "tmp").string() + "\n");
  EXPECT_TRUE(Logged("'UseConfigurator' is on (uploading marketname, label, pictures)"));
  EXPECT_TRUE(Logged(
      "Uploading of market's name, label, pictures by configurator  failed on device127.0.0.91"));
  EXPECT_TRUE(
      Logged("Market name, label, pictures were uploded  by configurator succesfully on device "
             "127.0.0.91"));
  EXPECT_TRUE(Logged(kPrefix + " no result file " + (dir_ / "tmp" / "127.0.0.91.q").string() +
                     " from the configurator within 300 ms; the load goes on"));
}

TEST_F(ScaleClientTest, MissingConfiguratorEndsWithCode22) {
  StartScale();
  ScaleLoadArguments a = Arguments(0);
  a.batch.useConfigurator = true;
  EXPECT_EQ(Run(std::move(a)), 22);
  EXPECT_TRUE(scale_->Packets().empty());
  EXPECT_TRUE(Logged(
      "Configurator CZevraSimple.exe has not found (used when UseConfigurator parameter is on "));
}

TEST(ConfiguratorRunTest, ResultFileTexts) {
  struct Case {
    const char* text;
    int32_t code;
  };
  const Case cases[] = {{"0", 0},          {"0\r\nL", 0},     {"3\r\nL", 20003},
                        {"12\nM", 10012},  {"1\r\nP", 30001}, {"4", 4},
                        {"x\r\nL", 19999}, {"", -1},          {" 2 \r\nLabel", 20002}};
  for (const auto& c : cases) EXPECT_EQ(ConfiguratorRun::ResultOfFile(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace scalelink
