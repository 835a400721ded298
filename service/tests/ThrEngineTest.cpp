/*
 * Runs whole batches of the loading engine against a temporary service home. Each test writes a
 * settings file and drops files into the export folder, then runs one batch to its end. The
 * loaders either answer at once with a code the test chose, or talk to a simulated scale over TCP.
 * The test then checks the result log, where each file ended up, the per-device results written
 * back into the settings, and the packets a simulated scale received. Tests that need several
 * batches rerun on the same home, so retry state and databases kept in files carry over from one
 * batch to the next.
 */
#include "service/ThrEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "common/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/tests/support/CraftedJpeg.h"
#include "service/keyboard/XmlKeyboardFile.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/ScaleClient.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The default content of a dropped file: one record line and one time line, each ending in CRLF.
// It is converted to Windows-1251 when written.
const std::string kPluFile = "A;1;Колбаса;100\r\nT;13.12.2026 10:00\r\n";

// A load that ends at once with the code the test gave its device.
class FakeLoad : public ScaleLoad {
 public:
  explicit FakeLoad(int32_t code) : code_(code) {}
  // Returns without waiting, so a batch that uses it finishes as soon as its bookkeeping does.
  int32_t WaitForResult() override { return code_; }

 private:
  int32_t code_;
};

// What the batch asked for, and the results the devices give.
struct Scales {
  // The data loader takes this lock while it reads a code and records an order.
  std::mutex lock;
  std::map<std::string, int32_t> codes;  // by address; 0 when not given
  std::vector<DataLoadOrder> orders;
  std::vector<PictureLoadOrder> pictureOrders;

  // A device with no code set succeeds, because 0 is the success code the tests expect to lead to
  // deletion.
  int32_t CodeOf(const std::string& address) {
    auto found = codes.find(address);
    return found == codes.end() ? 0 : found->second;
  }
  // Returns addresses in the order the loads were requested, so a comparison checks both which
  // devices were loaded and in what sequence.
  std::vector<std::string> LoadedAddresses() {
    std::vector<std::string> addresses;
    for (const auto& order : orders) addresses.push_back(order.target.address);
    return addresses;
  }
};

class BatchTest : public ::testing::Test {
 protected:
  // Every test starts from the default settings. Tests that need other settings overwrite the
  // whole file.
  void SetUp() override { WriteSettings(""); }

  void WriteSettings(const std::string& extraCommon, const std::string& importType = "1",
                     int socketPort = 2000) {
    // IPAdress is a prefix completed by the device number, and the port is SocketPort plus that
    // number. So device 91 is reached at port 2000 + 91 = 2091. Device 91 has type 0 and device 92
    // has type 9.
    WriteFileBytes(home_ / "ZEVRASMD.ini",
                   "[COMMON]\r\nIPAdress=127.0.0.\r\nImportType=" + importType +
                       "\r\nExportDir=" + exportDir_.string() +
                       "\r\nLogoDir=" + home_.Path().string() + "\r\n" + extraCommon +
                       "[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(socketPort) +
                       "\r\n"
                       "[Devices]\r\nTotalNumber=2\r\nScale1=91\r\nScale2=92\r\nLoadLables=1;1\r\n"
                       "[DeviceTypes]\r\nTotalNumber=2\r\nScale1=0\r\nScale2=9\r\n"
                       "[DeviceConstBC]\r\nTotalNumber=2\r\n");
    // The folder is recreated here because several tests remove the whole export folder between
    // cases.
    fs::create_directories(exportDir_);
  }

  // Runs one batch to its end; the devices end with the codes the test gave them.
  void RunBatch() {
    BatchLoaders loaders;
    // Each order is recorded and answered with the code the test set for its address, 0 when none
    // was set.
    loaders.data = [this](DataLoadOrder order) {
      std::lock_guard guard(scales_.lock);
      int32_t code = scales_.CodeOf(order.target.address);
      scales_.orders.push_back(std::move(order));
      return std::make_unique<FakeLoad>(code);
    };
    // Picture orders are recorded the same way, but without taking the lock.
    loaders.tcpPictures = [this](PictureLoadOrder order) {
      int32_t code = scales_.CodeOf(order.target.address);
      scales_.pictureOrders.push_back(std::move(order));
      return std::make_unique<FakeLoad>(code);
    };
    RunBatchWith(std::move(loaders));
  }

  // A fresh engine is built on each call and reads the home's files anew. Anything one batch
  // leaves for the next, such as retry pauses or kept files, therefore passes only through those
  // files.
  void RunBatchWith(BatchLoaders loaders) {
    runtime::TEngine engine(runtime::ServicePaths{home_.Path()}, {}, "1.0.0");
    // ASSERT returns only from this helper, so a failed engine start fails the test but lets the
    // calling test go on.
    ASSERT_TRUE(engine.Running()) << engine.Failure();
    TThrEngine batch(engine, std::move(loaders));
    // Blocks until every load of the batch has ended, so result lines and file moves are complete
    // before the test looks at them.
    batch.WaitUntilFinished();
    // The end-of-batch event must already be set once the batch reports it has finished.
    EXPECT_TRUE(engine.EndOfBatchEvent().IsSet());
  }

  void Drop(const std::string& name, const std::string& content = kPluFile) {
    // Written in Windows-1251, the encoding the service reads.
    WriteFileBytes(exportDir_ / name, common::Utf8ToCp1251(content));
  }

  // The result lines without date and time: address, code, file, text.
  std::vector<std::string> ResultLines() {
    std::vector<std::string> lines;
    // The log is written in Windows-1251 and is converted here so the tests can compare UTF-8
    // text.
    auto text = common::Cp1251ToUtf8(ReadFileBytes(home_ / "sclogo.csv"));
    // Each log line starts with a date field and a time field. The group captures the remaining
    // fields up to the CRLF, so a line without its CRLF is not matched at all.
    std::regex line(R"(\d\d\.\d\d\.\d{4},\d\d:\d\d:\d\d,([^\r]*)\r\n)");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
      lines.push_back((*it)[1]);
    }
    return lines;
  }

  // Where a dropped file is now: "deleted", "ExportDir", "kept", "Badfiles" or "unsent".
  std::string FateOf(const std::string& name, const std::string& content = kPluFile) {
    return FateOfBytes(name, common::Utf8ToCp1251(content));
  }
  // The same for a file of any bytes, such as a picture.
  std::string FateOfBytes(const std::string& name, const std::string& bytes) {
    std::vector<std::string> places;
    // Looks in the export folder and its Badfiles and unsent subfolders, for the name either as is
    // or behind a braced upper-case GUID. A GUID-prefixed copy still in the export folder is the
    // one kept for another attempt.
    for (const auto& [folder, place] : {std::pair{exportDir_, std::string("ExportDir")},
                                        {exportDir_ / "Badfiles", "Badfiles"},
                                        {exportDir_ / "unsent", "unsent"}}) {
      std::error_code error;
      // The error_code overload makes a missing folder yield no entries instead of throwing.
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        auto found = entry.path().filename().string();
        bool guid = std::regex_match(
            found,
            std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})" +
                       name));
        if (found != name && !guid) continue;
        // Wherever the file ended up, its bytes must be unchanged.
        EXPECT_EQ(ReadFileBytes(entry.path()), bytes) << found;
        places.push_back(place == "ExportDir" && guid ? "kept" : place);
      }
    }
    // A file found in two places at once fails the test. A file found nowhere counts as deleted.
    EXPECT_LE(places.size(), 1u) << name;
    return places.empty() ? "deleted" : places.front();
  }

  // As if every file kept for another attempt had rested its pause.
  void EndRetryPauses() { fs::remove(home_ / "zevrasmd.retries"); }

  // Reads the per-device result that the service stores back into its own settings file, under
  // DeviceResults. The fallback comes back when the key is absent, so tests pass the opposite of
  // the expected value: the check then passes only if the service really wrote a result.
  bool DeviceResult(const std::string& key, bool fallback) {
    return platform::IniFile(home_ / "ZEVRASMD.ini").ReadBool("DeviceResults", key, fallback);
  }

  testsupport::TempDir home_;
  // Relies on home_ being declared before this member, since members are initialized in
  // declaration order.
  fs::path exportDir_ = home_ / "export";
  Scales scales_;
};

TEST_F(BatchTest, EveryResultCodeGivesItsFileFate) {
  struct Case {
    int32_t code;
    std::string extra;
    std::string fate;
  };
  // Code 0 deletes the file; 1, 2, 3 and 1011 keep it for another attempt; 10, 18, 19 and 21 send
  // it to Badfiles; and 20 sends it to unsent. The last two rows show that AllUnloadedToBad and
  // DelUnloadedFiles turn the kept outcome of code 3 into Badfiles or deletion.
  const Case cases[] = {
      {0, "", "deleted"},
      {3, "", "kept"},
      {1, "", "kept"},
      {2, "", "kept"},
      {10, "", "Badfiles"},
      {18, "", "Badfiles"},
      {19, "", "Badfiles"},
      {21, "", "Badfiles"},
      {20, "", "unsent"},
      {1011, "", "kept"},
      {3, "AllUnloadedToBad=1\r\n", "Badfiles"},
      {3, "DelUnloadedFiles=1\r\n", "deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " " + c.extra);
    // Each case starts with an empty export folder and an empty log, because FateOf and
    // ResultLines look at everything in them.
    fs::remove_all(exportDir_);
    fs::remove(home_ / "sclogo.csv");
    WriteSettings(c.extra);
    scales_.codes["127.0.0.91"] = c.code;
    Drop("plu091.dat");
    RunBatch();
    EXPECT_EQ(FateOf("plu091.dat"), c.fate);
    auto text = runtime::ResultText(c.code);
    EXPECT_EQ(ResultLines(), std::vector<std::string>{"127.0.0.91," + std::to_string(c.code) +
                                                      ",plu091.dat," + text});
    // Success records true for device 91 and any other code records false.
    EXPECT_EQ(DeviceResult("91", c.code != 0), c.code == 0);
  }
}

TEST_F(BatchTest, TheBatchGivesEveryFileTheFateOfItsCodesRow) {
  const std::map<runtime::FileFate, std::string> places = {
      {runtime::FileFate::kDeleted, "deleted"},
      {runtime::FileFate::kKeptForRetry, "kept"},
      {runtime::FileFate::kBadfiles, "Badfiles"},
      {runtime::FileFate::kUnsent, "unsent"}};
  // Walks every row of the service's own code table, so a new row is tested without adding a case
  // here.
  for (const auto& row : runtime::ResultCodes()) {
    SCOPED_TRACE(std::string(row.name));
    fs::remove_all(exportDir_);
    fs::remove(home_ / "sclogo.csv");
    WriteSettings("");
    scales_.codes["127.0.0.91"] = row.code;
    Drop("plu091.dat");
    RunBatch();
    EXPECT_EQ(FateOf("plu091.dat"), places.at(row.fate));
    // An unreadable file names no device.
    std::string address = row.code == runtime::kResultFileReadError ? "" : "127.0.0.91";
    // The text in the log line comes from the same row of the table.
    EXPECT_EQ(ResultLines(), std::vector<std::string>{address + "," + std::to_string(row.code) +
                                                      ",plu091.dat," + std::string(row.text)});
  }
}

// A data load of the real scale thread, on a scale that answers without a ping.
class ScaleThreadLoad : public ScaleLoad {
 public:
  // The load's arguments go straight to the scale client.
  explicit ScaleThreadLoad(scalelink::ScaleLoadArguments arguments) : load_(std::move(arguments)) {}
  // This constructor also takes picture file names and is used for TCP picture loads.
  ScaleThreadLoad(scalelink::ScaleLoadArguments arguments, std::vector<std::string> pictures)
      : load_(std::move(arguments), std::move(pictures)) {}
  // Blocks on the client until its load ends, then passes its code on.
  int32_t WaitForResult() override { return load_.WaitFor(); }

 private:
  scalelink::TScaleClnt load_;
};

// Batches whose data and TCP picture loads run on real scale threads, with the
// service's folder at home.
BatchLoaders ScaleThreadLoaders(const fs::path& home) {
  // Builds the arguments shared by both kinds of load from the order's target, engine settings and
  // batch settings. Every host counts as reachable, so no ping is sent. Timeouts are two seconds
  // and the pauses are one millisecond, so a failing exchange ends quickly.
  auto arguments = [home](DeviceTarget target, runtime::EngineSettings engine,
                          runtime::BatchSettings batch) {
    scalelink::ScaleLoadArguments a;
    a.engine = std::move(engine);
    a.batch = std::move(batch);
    a.device = std::move(target.device);
    a.address = std::move(target.address);
    // The port is narrowed to 16 bits. Ports in these tests stay far below that limit, for example
    // 32000 + 91.
    a.port = static_cast<uint16_t>(target.port);
    a.home = home;
    a.temporaryDirectory = home / "tmp";
    a.reachable = [](const std::string&) { return true; };
    a.timeouts = {.connect = 2s, .send = 2s, .receive = 2s, .retryPause = 1ms, .replyPause = 1ms};
    return a;
  };
  BatchLoaders loaders;
  // Data loads also carry the order's lists of files to send.
  loaders.data = [arguments](DataLoadOrder order) -> std::unique_ptr<ScaleLoad> {
    auto a = arguments(std::move(order.target), std::move(order.engine), std::move(order.batch));
    a.lists = std::move(order.lists);
    return std::make_unique<ScaleThreadLoad>(std::move(a));
  };
  loaders.tcpPictures = [arguments](PictureLoadOrder order) -> std::unique_ptr<ScaleLoad> {
    return std::make_unique<ScaleThreadLoad>(
        arguments(std::move(order.target), std::move(order.engine), std::move(order.batch)),
        std::move(order.pictures));
  };
  return loaders;
}

// What a simulated scale took: PLU records and deletions by PLU number, and a time.
struct Received {
  std::vector<int> plus;
  std::vector<int> deletions;
  bool time = false;
};

// Reads bytes 2 to 5 as packed BCD: two decimal digits per byte, high nibble first. For example,
// 00 00 00 12 gives 12, and 01 23 45 67 gives 1234567. The packet must hold at least six bytes.
int BcdNumber(const std::vector<uint8_t>& packet) {
  int number = 0;
  for (size_t i = 2; i < 6; ++i) number = number * 100 + (packet[i] >> 4) * 10 + (packet[i] & 15);
  return number;
}

Received ReceivedBy(const scalesim::ScaleSimulator& scale) {
  Received received;
  for (const auto& packet : scale.Packets()) {
    const auto& b = packet.bytes;
    // Only the first two bytes and the length decide which list a packet joins. A deletion is
    // exactly six bytes: two header bytes and a four-byte number.
    if (b.size() > 6 && b[0] == 0xF1 && b[1] == 0x25) received.plus.push_back(BcdNumber(b));
    if (b.size() == 6 && b[0] == 0xF3 && b[1] == 0x25) received.deletions.push_back(BcdNumber(b));
    if (b.size() > 2 && b[0] == 0xF1 && b[1] == 0x4E) received.time = true;
  }
  return received;
}

TEST_F(BatchTest, AWrongFormatLineAnywhereSendsTheFileToBadfilesAfterTheGoodLinesWent) {
  constexpr int kSocketPort = 32000;  // far from the shop's 2000 and from the other tests
  // ImportType 2 takes no time lines; every type takes the deletion.
  const std::string time = "D;9\r\nT;2026;12;13;10;00\r\n";
  const std::string type1 = "A;1;2012345;12.50;0;0;5;Колбаса\r\n";
  const std::string type1Second = "A;2;2012346;13.50;0;0;5;Сыр\r\n";
  const std::string type1Wrong = "A;3;1;1;1;1;1;1;1;1;1;1;1;1;1\r\n";  // 14 separators
  const std::string type1PriceTooHigh = "A;4;2012347;1000000.00;0;0;5;Дорого\r\n";
  const std::string type2 = "A;2012345;1;;;0;0;12.50;5;0;;0;Колбаса;Состав\r\n";
  const std::string type2Second = "A;2012346;2;;;0;0;13.50;5;0;;0;Сыр;Состав\r\n";
  const std::string type2Wrong = "A;2012347;3;;;0;0;12.50\r\n";  // 7 separators of the 10 needed
  const std::string type3 = "A;1;2012345;12.50;0;0;5;0;0;Колбаса\r\n";
  const std::string type3Second = "A;2;2012346;13.50;0;0;5;0;0;Сыр\r\n";
  const std::string deletion = "D;9\r\n";
  const std::string type3Short =
      "A;3;2012347;12.50\r\n";  // no shelf life: refused, no format check
  struct Case {
    std::string name;
    std::string importType;
    std::string content;
    int32_t code;
    std::string fate;
    std::vector<int> plus;
    bool time;
  };
  // In every case the lines the scale can take still reach it, and the deletion is always sent.
  // After that the file's code is decided. A line with the wrong field count anywhere gives code
  // 10 and sends the file to Badfiles. A type 3 line without a shelf life, or a price the scale
  // refuses, is skipped, and the file still counts as loaded. Under type 2, a file made only of
  // type 1 lines sends no records at all.
  const Case cases[] = {
      {"type 1, wrong line first",
       "1",
       type1Wrong + type1 + type1Second + time,
       10,
       "Badfiles",
       {1, 2},
       true},
      {"type 1, wrong line in the middle",
       "1",
       type1 + type1Wrong + type1Second + time,
       10,
       "Badfiles",
       {1, 2},
       true},
      {"type 1, wrong line last",
       "1",
       type1 + type1Second + type1Wrong + time,
       10,
       "Badfiles",
       {1, 2},
       true},
      {"type 2, wrong line first",
       "2",
       type2Wrong + type2 + type2Second + time,
       10,
       "Badfiles",
       {1, 2},
       false},
      {"type 2, wrong line in the middle",
       "2",
       type2 + type2Wrong + type2Second + time,
       10,
       "Badfiles",
       {1, 2},
       false},
      {"type 2, wrong line last",
       "2",
       type2 + type2Second + type2Wrong + time,
       10,
       "Badfiles",
       {1, 2},
       false},
      {"type 2, every line of type 1", "2", type1 + type1Second + time, 10, "Badfiles", {}, false},
      {"type 3, short line first",
       "3",
       type3Short + type3 + type3Second + deletion,
       0,
       "deleted",
       {1, 2},
       false},
      {"type 3, short line last",
       "3",
       type3 + type3Second + type3Short + deletion,
       0,
       "deleted",
       {1, 2},
       false},
      {"type 1, refused price",
       "1",
       type1 + type1PriceTooHigh + type1Second + time,
       0,
       "deleted",
       {1, 2},
       true},
      {"type 1, refused price last",
       "1",
       type1 + type1Second + type1PriceTooHigh + time,
       0,
       "deleted",
       {1, 2},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(exportDir_);
    fs::remove(home_ / "sclogo.csv");
    WriteSettings("", c.importType, kSocketPort);
    scalesim::SimulatorOptions options;
    // Device 91 is reached at the socket port plus 91, so the simulator must listen there.
    options.port = kSocketPort + 91;
    // A new simulator for each case, so its packet list holds only this batch's packets.
    scalesim::ScaleSimulator scale(options);
    std::string error;
    ASSERT_TRUE(scale.Start(error)) << error;
    Drop("plu091.dat", c.content);

    RunBatchWith(ScaleThreadLoaders(home_.Path()));

    EXPECT_EQ(ResultLines(),
              std::vector<std::string>{"127.0.0.91," + std::to_string(c.code) + ",plu091.dat," +
                                       runtime::ResultText(c.code)});
    EXPECT_EQ(FateOf("plu091.dat", c.content), c.fate);
    Received received = ReceivedBy(scale);
    EXPECT_EQ(received.plus, c.plus);
    // The deletion line reaches the scale whatever the import type and whatever happens to the
    // other lines.
    EXPECT_EQ(received.deletions, std::vector<int>{9});
    EXPECT_EQ(received.time, c.time);
  }
}

// Pictures first, then the label format group, each to the simulated scale;
// a bad text file fails the group, which stays under its names, and a picture
// the scale cannot take goes to unsent.
TEST_F(BatchTest, ALabelGroupAndAPictureReachTheScaleOverTcp) {
  constexpr int kSocketPort = 33000;  // apart from the other tests' ports
  // The format file and the text file are fixed contents. The second case cuts the text file to 30
  // characters.
  const std::string format = "000000010009000041";
  const std::string texts =
      "00000001000A00008F80"
      "00000002000A00004142";
  struct Case {
    const char* name;
    std::string texts;
    int bitsPerPixel;
    int32_t labelCode;
    int32_t pictureCode;
    std::string labelFate;
    std::string pictureFate;
    size_t packets;
  };
  // The second case also gives the picture 24 bits per pixel. That case expects 3001 for the
  // picture, which goes to unsent, and 2004 for both label files, which stay in the export folder
  // under their own names.
  const Case cases[] = {
      {"all good", texts, 1, 0, 0, "deleted", "deleted", 4},
      {"text file cut short", texts.substr(0, 30), 24, 2004, 3001, "ExportDir", "unsent", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(exportDir_);
    fs::remove(home_ / "sclogo.csv");
    WriteSettings("", "1", kSocketPort);
    scalesim::SimulatorOptions options;
    options.port = kSocketPort + 91;
    scalesim::ScaleSimulator scale(options);
    std::string error;
    ASSERT_TRUE(scale.Start(error)) << error;
    Drop("f34091.dat", format);
    Drop("f38091.dat", c.texts);
    const auto bmp = testsupport::BmpFile(128, 64, c.bitsPerPixel);
    WriteFileBytes(exportDir_ / "img7_091.bmp", std::string(bmp.begin(), bmp.end()));

    RunBatchWith(ScaleThreadLoaders(home_.Path()));

    std::vector<std::vector<uint8_t>> heads;
    // Only the first six bytes of each packet are compared, so every packet the scale received
    // must be at least that long.
    for (const auto& packet : scale.Packets()) {
      heads.emplace_back(packet.bytes.begin(), packet.bytes.begin() + 6);
    }
    const std::vector<std::vector<uint8_t>> sent = {{0xF1, 0x37, 0x00, 0x07, 0x00, 0x00},
                                                    {0xF1, 0x34, 0x00, 0x00, 0x00, 0x01},
                                                    {0xF1, 0x38, 0x00, 0x00, 0x00, 0x01},
                                                    {0xF1, 0x38, 0x00, 0x00, 0x00, 0x02}};
    // In the failing case, the picture's packet is missing and only the first packet of the label
    // group arrived.
    if (c.pictureCode == 0) {
      EXPECT_EQ(heads, sent);
      // The picture arrives as a single packet of 1033 bytes.
      EXPECT_EQ(scale.Packets()[0].bytes.size(), 1033u);
    } else {
      EXPECT_EQ(heads, std::vector<std::vector<uint8_t>>{sent[1]});
    }
    auto line = [](int32_t code, const std::string& name) {
      return "127.0.0.91," + std::to_string(code) + "," + name + "," + runtime::ResultText(code);
    };
    // The lines follow the phases: the picture's line first, then one line for each file of the
    // label group, both carrying the group's code.
    EXPECT_EQ(ResultLines(), (std::vector<std::string>{line(c.pictureCode, "img7_091.bmp"),
                                                       line(c.labelCode, "f34091.dat"),
                                                       line(c.labelCode, "f38091.dat")}));
    EXPECT_EQ(FateOf("f34091.dat", format), c.labelFate);
    EXPECT_EQ(FateOf("f38091.dat", c.texts), c.labelFate);
    EXPECT_EQ(FateOfBytes("img7_091.bmp", std::string(bmp.begin(), bmp.end())), c.pictureFate);
  }
}

TEST_F(BatchTest, UnreadableFilesAndUnknownDevicesAreMovedAside) {
  Drop("plu091.dat", "X;garbage\r\n");  // nothing to send: code 6
  Drop("plu095.dat");                   // no device 95: code 7
  // Dating this file an hour later puts its line second in the log.
  fs::last_write_time(exportDir_ / "plu095.dat", fs::file_time_type::clock::now() + 1h);
  RunBatch();
  EXPECT_EQ(FateOf("plu091.dat", "X;garbage\r\n"), "Badfiles");
  EXPECT_EQ(FateOf("plu095.dat"), "unsent");
  // Neither file produces an order: one has nothing to send and the other has no device.
  EXPECT_TRUE(scales_.orders.empty());
  auto lines = ResultLines();
  ASSERT_EQ(lines.size(), 2u);
  // rfind at position 0 checks that the line starts with the given text. Here the line starts at
  // the code field, because no address is written.
  EXPECT_EQ(lines[0].rfind(",6,plu091.dat,", 0), 0u) << lines[0];  // no address with code 6
  EXPECT_EQ(lines[1].rfind("127.0.0.95,7,plu095.dat,", 0), 0u) << lines[1];
}

// Links planted in the working folders lead nowhere: the result log is not
// appended through one and no file is moved through one.
TEST_F(BatchTest, ALinkInTheWorkingFoldersIsNeverFollowed) {
  // Collects the service's log messages for the checks at the end.
  scalelink::testing::ServiceLogCapture log;
  const fs::path outside = home_ / "outside";
  fs::create_directories(outside / "folder");
  WriteFileBytes(outside / "passwd", "root:x:0:0\n");
  // The result log and the Badfiles folder are symbolic links to a file and a folder outside the
  // working folders.
  fs::create_symlink(outside / "passwd", home_ / "sclogo.csv");
  fs::create_directory_symlink(outside / "folder", exportDir_ / "Badfiles");
  Drop("plu091.dat", "X;garbage\r\n");  // nothing to send: Badfiles
  RunBatch();
  EXPECT_EQ(ReadFileBytes(outside / "passwd"), "root:x:0:0\n");
  EXPECT_TRUE(fs::is_empty(outside / "folder"));
  // The file stays in the export folder, because moving it would have gone through the link.
  EXPECT_EQ(ReadFileBytes(exportDir_ / "plu091.dat"), "X;garbage\r\n");
  // Only the start of the message is fixed; the text after the colon is not checked.
  const std::string notAppended = "Не удалось записать в " + (home_ / "sclogo.csv").string() +
                                  " (a symbolic link, not followed): ";
  auto messages = log.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
    return message.starts_with(notAppended);
  })) << testing::PrintToString(messages);
  EXPECT_TRUE(log.Contains("Не удалось перенести " + (exportDir_ / "plu091.dat").string() + ": " +
                           (exportDir_ / "Badfiles").string() +
                           " is a symbolic link, not followed"));
}

TEST_F(BatchTest, AFileForAllDevicesLeavesACopyForEachFailedDevice) {
  // Device 92 fails with 3, while device 91 succeeds with the default 0.
  scales_.codes["127.0.0.92"] = 3;
  Drop("plu_all.dat");
  RunBatch();
  EXPECT_EQ(scales_.LoadedAddresses(), (std::vector<std::string>{"127.0.0.91", "127.0.0.92"}));
  // The port is SocketPort 2000 plus device number 91.
  EXPECT_EQ(scales_.orders[0].target.port, 2091);
  EXPECT_EQ(FateOf("plu_all.dat"), "deleted");
  // The file for all devices is deleted. Device 92, which failed, gets its own copy named after
  // its number; device 91, which was loaded, gets none.
  EXPECT_EQ(ReadFileBytes(exportDir_ / "92.txt"), common::Utf8ToCp1251(kPluFile));
  EXPECT_FALSE(fs::exists(exportDir_ / "91.txt"));
  auto lines = ResultLines();
  ASSERT_EQ(lines.size(), 2u);
  // Each line carries the address of its own device.
  EXPECT_EQ(lines[0].substr(0, 25), "127.0.0.91,0,plu_all.dat,");
  EXPECT_EQ(lines[1].substr(0, 25), "127.0.0.92,3,plu_all.dat,");
  EXPECT_TRUE(DeviceResult("91", false));
  EXPECT_FALSE(DeviceResult("92", true));

  // The next batch loads the copy into that device alone.
  scales_.orders.clear();
  scales_.codes.clear();
  RunBatch();
  EXPECT_EQ(scales_.LoadedAddresses(), std::vector<std::string>{"127.0.0.92"});
  EXPECT_EQ(FateOf("92.txt"), "deleted");
}

TEST_F(BatchTest, TheCopyForADeviceMatchesTheFileMaskAndNeverOverwrites) {
  // With a FileMask set, the copy for a device is named to fit the mask.
  WriteSettings("FileMask=smimport*.dat\r\n");
  scales_.codes["127.0.0.91"] = 2;
  Drop("smimport_all.dat");
  Drop("smimport91.dat", "A;already here\r\n");
  // The single file is dated an hour later, so the file for all devices is taken first.
  fs::last_write_time(exportDir_ / "smimport91.dat", fs::file_time_type::clock::now() + 1h);
  RunBatch();
  // The single file came later and waits for device 91; the copy goes beside it.
  std::multiset<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(exportDir_)) {
    if (entry.is_directory()) continue;
    // GUID prefixes differ on every run, so each is replaced by a fixed token. The multiset lets
    // both files carry the same resulting name.
    auto name =
        std::regex_replace(entry.path().filename().string(), std::regex(R"(^\{.{36}\})"), "{guid}");
    files.emplace(name, common::Cp1251ToUtf8(ReadFileBytes(entry.path())));
  }
  EXPECT_EQ(files, (std::multiset<std::pair<std::string, std::string>>{
                       {"{guid}smimport91.dat", kPluFile},
                       {"{guid}smimport91.dat", "A;already here\r\n"}}));
}

TEST_F(BatchTest, TwoFilesForOneDeviceLoadOneNowAndTheOtherNextTime) {
  Drop("a091.dat");
  Drop("b091.dat");
  // The later date decides which file waits. One data file loads per device per batch under
  // ImportType 1, while the next test's ImportType 3 takes both.
  fs::last_write_time(exportDir_ / "b091.dat", fs::file_time_type::clock::now() + 1h);
  RunBatch();
  // Only one order was made, even though two files name device 91.
  EXPECT_EQ(scales_.orders.size(), 1u);
  EXPECT_EQ(FateOf("a091.dat"), "deleted");
  EXPECT_EQ(FateOf("b091.dat"), "kept");
  EXPECT_EQ(ResultLines().size(), 1u);
  RunBatch();
  EXPECT_EQ(scales_.orders.size(), 2u);
  EXPECT_EQ(FateOf("b091.dat"), "deleted");
}

TEST_F(BatchTest, LoadingOneByOneTakesBothFilesForOneDevice) {
  WriteSettings("", "3");
  Drop("a091.dat");
  Drop("b091.dat");
  RunBatch();
  EXPECT_EQ(scales_.orders.size(), 2u);
  EXPECT_EQ(FateOf("a091.dat"), "deleted");
  EXPECT_EQ(FateOf("b091.dat"), "deleted");
}

TEST_F(BatchTest, ADeviceLeftOutOfAFileForAllDevicesGetsItsCopy) {
  // The single file for device 91 is older, so device 91 loads it and is left out of the file for
  // all devices. Device 92 loads the file for all, and device 91's share is left as 91.txt for the
  // next batch.
  Drop("plu091.dat");
  Drop("plu_all.dat");
  fs::last_write_time(exportDir_ / "plu_all.dat", fs::file_time_type::clock::now() + 1h);
  RunBatch();
  EXPECT_EQ(scales_.LoadedAddresses(), (std::vector<std::string>{"127.0.0.91", "127.0.0.92"}));
  EXPECT_EQ(FateOf("plu_all.dat"), "deleted");
  EXPECT_EQ(ReadFileBytes(exportDir_ / "91.txt"), common::Utf8ToCp1251(kPluFile));
  EXPECT_EQ(ResultLines().size(), 2u);  // no line for the device left out
}

TEST_F(BatchTest, AKeptFileThatFailsAgainWritesNoSecondLine) {
  scales_.codes["127.0.0.91"] = 3;
  // A name already carrying a braced GUID counts as a file kept earlier, so it is neither renamed
  // again nor logged again on failure.
  const std::string kept = "{0A1B2C3D-0000-1111-2222-333344445555}plu091.dat";
  Drop(kept);
  RunBatch();
  EXPECT_TRUE(fs::exists(exportDir_ / kept));  // not renamed again
  // Its repeated failure writes no result line.
  EXPECT_TRUE(ResultLines().empty());
  // secondLoadText=1 makes a repeated failure write its line too. The pause is then cleared so the
  // file is due again.
  WriteSettings("secondLoadText=1\r\n");
  EndRetryPauses();
  RunBatch();
  EXPECT_EQ(ResultLines().size(), 1u);
}

// The files of ExportDir whose names end with name, with or without a GUID in front.
std::vector<std::string> NamesEndingWith(const fs::path& folder, const std::string& name) {
  // Only the ending is matched, so both a bare name and a copy behind a GUID are found. A missing
  // folder yields none.
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    auto found = entry.path().filename().string();
    if (found.ends_with(name)) names.push_back(found);
  }
  return names;
}

// A file kept after a failed load rests VerInterval, then twice as long (at
// most RetryMaxPause), and goes to unsent with a result line after its last
// attempt; the pauses are the service's, not the batch's.
TEST_F(BatchTest, AKeptFileRestsBetweenAttemptsAndIsGivenUpAfterTheLast) {
  struct Case {
    std::string name;
    std::vector<std::string> files;  // one load
    size_t linesPerAttempt;          // a kept data file's later failures write none
  };
  const Case cases[] = {
      {"data file", {"plu091.dat"}, 0},
      {"label group", {"f34091.dat", "f38091.dat"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(exportDir_);
    fs::remove(home_ / "sclogo.csv");
    // Sets a one-second VerInterval, a one-second cap on the pause, and three attempts in all.
    WriteSettings("VerInterval=1\r\nRetryMaxPause=1\r\nRetryAttempts=3\r\n");
    scales_.codes["127.0.0.91"] = 2;
    for (const auto& name : c.files) Drop(name);
    std::vector<size_t> loads;
    // Six batches: at once, again at once, after 1.1 s, at once, then twice after 1.1 s. An
    // attempt runs only once its pause has passed, so the loads go 1, 0, 1, 0, 1, 0, and nothing
    // is left after the third attempt.
    for (auto wait : {0ms, 0ms, 1100ms, 0ms, 1100ms, 1100ms}) {
      std::this_thread::sleep_for(wait);
      scales_.orders.clear();
      RunBatch();
      loads.push_back(scales_.orders.size());
    }
    EXPECT_EQ(loads, (std::vector<size_t>{1, 0, 1, 0, 1, 0}));
    auto lines = ResultLines();
    // Each file writes a line at its first failure and another when it is given up. A label group
    // also writes linesPerAttempt lines for each of its two later attempts: 2 + 0 lines for the
    // data file, and 4 + 4 for the group.
    ASSERT_EQ(lines.size(), 2 * c.files.size() + 2 * c.linesPerAttempt);
    for (size_t i = 0; i < c.files.size(); ++i) {
      const auto& name = c.files[i];
      SCOPED_TRACE(name);
      EXPECT_TRUE(NamesEndingWith(exportDir_, name).empty());
      auto given = NamesEndingWith(exportDir_ / "unsent", name);
      ASSERT_EQ(given.size(), 1u);
      // The last word on the file names it as it was kept.
      EXPECT_EQ(lines[lines.size() - c.files.size() + i],
                "127.0.0.91,2," + given[0].substr(38) + ",Ошибка соединения");
    }
    // The retries file remains, but it is empty once no file waits.
    EXPECT_EQ(ReadFileBytes(home_ / "zevrasmd.retries"), "");
  }
}

TEST_F(BatchTest, LabelGroupsLoadOnceAndAreKeptUnderTheirNamesWhenTheyFail) {
  Drop("f34091.dat", "label 34");
  Drop("f38091.dat", "label 38");
  Drop("f35091.dat", "label 35");
  // An f35 file for device 92 has no partners in a group.
  Drop("f35092.dat", "lonely");
  Drop("plu091.dat");
  fs::last_write_time(exportDir_ / "plu091.dat", fs::file_time_type::clock::now() + 1h);
  scales_.codes["127.0.0.91"] = 2003;
  RunBatch();
  ASSERT_EQ(scales_.orders.size(), 1u);  // plu091.dat waits: device 91 has its label load
  // All three files of device 91's group go in one order.
  EXPECT_EQ(scales_.orders[0].lists.LabelFiles,
            (std::vector<std::string>{"f34091.dat", "f38091.dat", "f35091.dat"}));
  // A failed group keeps its plain names, with no GUID added.
  for (auto name : {"f34091.dat", "f38091.dat", "f35091.dat", "f35092.dat"}) {
    EXPECT_TRUE(fs::exists(exportDir_ / name)) << name;
  }
  // The lonely f35 file first (start phase), then both lines of the group (wait phase).
  auto lines = ResultLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 27), "127.0.0.92,2001,f35092.dat,");
  EXPECT_EQ(lines[1].substr(0, 27), "127.0.0.91,2003,f34091.dat,");
  EXPECT_EQ(lines[2].substr(0, 27), "127.0.0.91,2003,f38091.dat,");

  scales_.codes.clear();
  scales_.orders.clear();
  EndRetryPauses();
  RunBatch();
  ASSERT_EQ(scales_.orders.size(), 1u);
  for (auto name : {"f34091.dat", "f38091.dat", "f35091.dat"}) {
    EXPECT_FALSE(fs::exists(exportDir_ / name)) << name;
  }
  // A data file never inherits a label group.
  scales_.orders.clear();
  RunBatch();
  ASSERT_EQ(scales_.orders.size(), 1u);
  EXPECT_TRUE(scales_.orders[0].lists.LabelFiles.empty());
  EXPECT_EQ(FateOf("plu091.dat"), "deleted");
}

TEST_F(BatchTest, OldFilesAreDeletedUnreadWhenAskedTo) {
  WriteSettings("DeleteOld=1\r\n");
  Drop("old091.dat");
  // This file is more than a day old, so DeleteOld removes it without loading it.
  fs::last_write_time(exportDir_ / "old091.dat", fs::file_time_type::clock::now() - 25h);
  Drop("new092.dat");
  RunBatch();
  EXPECT_EQ(scales_.LoadedAddresses(), std::vector<std::string>{"127.0.0.92"});
  EXPECT_FALSE(fs::exists(exportDir_ / "old091.dat"));
}

TEST_F(BatchTest, TcpPicturesAreDeletedOnlyAfterTheirDeviceLoadedThem) {
  // Device 92 fails with 3001, and there is no device 95.
  scales_.codes["127.0.0.92"] = 3001;
  for (auto name : {"img1_091.bmp", "img1_092.bmp", "img1_095.bmp", "img2_091.bmp"})
    Drop(name, "BM");
  RunBatch();
  // Pictures are grouped per device: device 91's two pictures go in one order, and device 95 gets
  // no order.
  ASSERT_EQ(scales_.pictureOrders.size(), 2u);
  EXPECT_EQ(scales_.pictureOrders[0].pictures,
            (std::vector<std::string>{"img1_091.bmp", "img2_091.bmp"}));
  EXPECT_EQ(FateOf("img1_091.bmp", "BM"), "deleted");
  EXPECT_EQ(FateOf("img2_091.bmp", "BM"), "deleted");
  EXPECT_EQ(FateOf("img1_092.bmp", "BM"), "unsent");
  EXPECT_EQ(FateOf("img1_095.bmp", "BM"), "unsent");
  // One line per picture, including the one for the missing device.
  EXPECT_EQ(ResultLines().size(), 4u);
}

// However many FTP scales there are, each picture is read and converted once;
// one that is no picture goes to Badfiles, the others wait for the next batch.
TEST_F(BatchTest, FtpPicturesAreConvertedOncePerBatchForAllScales) {
  scalelink::testing::ServiceLogCapture log;
  // These settings replace the fixture's own: MonitorPictures is on, there are three devices of
  // types 11, 0 and 12, and no SocketPort is set.
  WriteFileBytes(home_ / "ZEVRASMD.ini",
                 "[COMMON]\r\nIPAdress=127.0.0.\r\nMonitorPictures=1\r\nExportDir=" +
                     exportDir_.string() + "\r\nLogoDir=" + home_.Path().string() +
                     "\r\n[Devices]\r\nTotalNumber=3\r\nScale1=91\r\nScale2=92\r\nScale3=93\r\n"
                     "[DeviceTypes]\r\nTotalNumber=3\r\nScale1=11\r\nScale2=0\r\nScale3=12\r\n"
                     "[DeviceConstBC]\r\nTotalNumber=3\r\n");
  fs::create_directories(exportDir_ / "Pictures");
  // A real 24-bit bitmap, and a JPEG with 30000 scans that the converter refuses.
  fs::copy_file(testsupport::SourceFile("platform/tests/fixtures/pic24.bmp"),
                exportDir_ / "Pictures" / "Apple.bmp");
  WriteFileBytes(exportDir_ / "Pictures" / "scans.jpg", platform::testing::JpegWithScans(30000));
  BatchLoaders loaders;
  loaders.ftpPictures = [this](PictureLoadOrder order) {
    int32_t code = 0;
    // The load's code is the first nonzero code among the converted pictures.
    for (const auto& picture : *order.converted) code = code ? code : picture.Code();
    scales_.pictureOrders.push_back(std::move(order));
    return std::make_unique<FakeLoad>(code);
  };
  RunBatchWith(std::move(loaders));
  ASSERT_EQ(scales_.pictureOrders.size(), 2u);  // the SM-5300 and the RM-5800
  // Both orders hold the same converted list, and the pointers compare equal, so conversion ran
  // once for both scales.
  EXPECT_EQ(scales_.pictureOrders[0].converted, scales_.pictureOrders[1].converted);
  const auto& converted = *scales_.pictureOrders[0].converted;
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(converted[0].name, "Apple.bmp");
  EXPECT_FALSE(converted[0].jpeg.empty());
  EXPECT_EQ(converted[1].fault, media::PictureFault::kRefused);
  auto messages = log.Messages();
  // The refusal is logged once, not once per scale.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) {
                            return m.find("JPEG has more than 100 scans") != std::string::npos;
                          }),
            1);
  // Each scale gets one line that names every picture of its load, separated by commas.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{
                               "127.0.0.91,3001,Apple.bmp,scans.jpg,Ошибка обработки картинки",
                               "127.0.0.93,3001,Apple.bmp,scans.jpg,Ошибка обработки картинки"}));
  // The good picture stays in place for the next batch, while the refused one leaves Pictures for
  // Badfiles.
  EXPECT_TRUE(fs::exists(exportDir_ / "Pictures" / "Apple.bmp"));
  EXPECT_FALSE(fs::exists(exportDir_ / "Pictures" / "scans.jpg"));
  EXPECT_EQ(std::distance(fs::directory_iterator(exportDir_ / "Badfiles"), {}), 1);
}

TEST_F(BatchTest, AKeyboardFileForNoKnownDeviceGoesToUnsent) {
  Drop("kbd095.xml", "<x/>");
  RunBatch();
  EXPECT_EQ(FateOf("kbd095.xml", "<x/>"), "unsent");
  ASSERT_EQ(ResultLines().size(), 1u);
  // Code 7 means there is no such device.
  EXPECT_EQ(ResultLines()[0].substr(0, 23), "127.0.0.95,7,kbd095.xml");
}

// A keyboard layout load of the real reader and sender, with short waits.
class KeyboardTestLoad : public ScaleLoad {
 public:
  // Short timeouts keep the failing cases quick.
  explicit KeyboardTestLoad(const KeyboardLoadOrder& order)
      : load_({.address = order.target.address,
               .port = static_cast<uint16_t>(order.target.port),
               .deviceType = order.target.device.type,
               .timeouts = {.connect = 2s, .send = 2s, .receive = 300ms}},
              order.file) {}
  int32_t WaitForResult() override { return load_.WaitFor(); }

 private:
  keyboard::KeyboardLayoutLoad load_;
};

BatchLoaders KeyboardLoaders() {
  BatchLoaders loaders;
  loaders.keyboard = [](const KeyboardLoadOrder& order) -> std::unique_ptr<ScaleLoad> {
    return std::make_unique<KeyboardTestLoad>(order);
  };
  return loaders;
}

// As a back office writes it: Windows-1251, declared so.
const std::string kKeyboardLayout = R"(<?xml version="1.0" encoding="windows-1251"?>
<xml_archive>
  <keyboard name="Меню"/>
  <keyboard name="Главная"/>
  <keyboard name="StartPage">
    <key key_menu="true" key_menutarget="Фрукты">
      <layer_text><text>Фрукты</text></layer_text><layer_image file_name="fr.bmp"/>
    </key>
  </keyboard>
  <keyboard name="Фрукты">
    <key key_index="12">
      <layer_text><text>Яблоки</text></layer_text><layer_text><text>1 кг</text></layer_text>
      <layer_image file_name="a.bmp"/>
    </key>
  </keyboard>
  <keyboard name="B-V"><key key_index="13"><layer_text><text>Вишня</text></layer_text></key></keyboard>
</xml_archive>
)";

// The key records (file 41) a scale took, by their PLU or group number.
std::vector<int> KeyNumbers(const scalesim::ScaleSimulator& scale) {
  std::vector<int> numbers;
  for (const auto& packet : scale.Packets()) {
    const auto& b = packet.bytes;
    // A file-41 record longer than 12 bytes whose byte 12 is zero. The slice starting at byte 6
    // puts bytes 8 to 11 where BcdNumber reads, so the number comes from those bytes.
    if (b.size() > 12 && b[0] == 0xF1 && b[1] == 0x41 && b[12] == 0) {
      numbers.push_back(BcdNumber({b.begin() + 6, b.begin() + 12}));
    }
  }
  return numbers;
}

TEST_F(BatchTest, AKeyboardLayoutReachesTheScaleOfEachKind) {
  struct Case {
    std::string key;
    std::vector<int> keys;  // the standard scale takes the keys of the opened pages
  };
  // Device 91 is a plain scale; 92 an SM-5000 BS, whose layouts are the chain's.
  const Case cases[] = {{"91", {12}}, {"92", {13}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    scalesim::SimulatorOptions options;
    // The simulator answers only on this device's address. Port 0 lets it pick a free port.
    options.addresses = {"127.0.0." + c.key};
    options.port = 0;
    scalesim::ScaleSimulator scale(options);
    std::string error;
    ASSERT_TRUE(scale.Start(error)) << error;
    fs::remove(home_ / "sclogo.csv");
    // SocketPort is chosen so that adding the device number gives the simulator's port.
    WriteSettings("", "1", scale.Port() - std::stoi(c.key));
    const std::string name = "kbd0" + c.key + ".xml";
    Drop(name, kKeyboardLayout);
    RunBatchWith(KeyboardLoaders());
    EXPECT_EQ(ResultLines(),
              std::vector<std::string>{"127.0.0." + c.key + ",0," + name + ",Успешная загрузка"});
    EXPECT_EQ(FateOf(name, kKeyboardLayout), "deleted");
    // A keyboard result is stored under the device number with an "x" appended.
    EXPECT_TRUE(DeviceResult(c.key + "x", false));
    EXPECT_EQ(KeyNumbers(scale), c.keys);
  }
}

// A file that is no layout never reaches the scale and goes to Badfiles; a
// scale that cannot be reached keeps the file for another attempt.
TEST_F(BatchTest, ABadLayoutFileTouchesNoScale) {
  const std::string laughs =
      R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)"
      R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
      R"(<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>)"
      R"(<xml_archive>&lol3;</xml_archive>)";
  std::string big = kKeyboardLayout;
  // 13 is the length of "<xml_archive>", so 10 MB of spaces go just inside the root element.
  big.insert(big.find("<xml_archive>") + 13, std::string(10 * 1024 * 1024, ' '));
  struct Case {
    std::string name;
    std::string content;
    scalesim::ReplyMode reply;
    int32_t code;
    std::string fate;
  };
  // Refused contents get code 17, and the oversized file gets 6; all of these go to Badfiles. A
  // refused connection gives 15 and keeps the file. Connections stays 0 in every case.
  const Case cases[] = {
      {"not XML", "A;1;Колбаса;100\r\n", scalesim::ReplyMode::kAck, 17, "Badfiles"},
      {"wrong elements", "<layout><page name=\"StartPage\"/></layout>", scalesim::ReplyMode::kAck,
       17, "Badfiles"},
      {"billion laughs", laughs, scalesim::ReplyMode::kAck, 17, "Badfiles"},
      {"10 MB", big, scalesim::ReplyMode::kAck, 6, "Badfiles"},
      {"unreachable", kKeyboardLayout, scalesim::ReplyMode::kRefuse, 15, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0.91"};
    options.port = 0;
    options.reply = c.reply;
    scalesim::ScaleSimulator scale(options);
    std::string error;
    ASSERT_TRUE(scale.Start(error)) << error;
    fs::remove_all(exportDir_);
    fs::remove(home_ / "sclogo.csv");
    WriteSettings("", "1", scale.Port() - 91);
    Drop("kbd091.xml", c.content);
    RunBatchWith(KeyboardLoaders());
    EXPECT_EQ(ResultLines(),
              std::vector<std::string>{"127.0.0.91," + std::to_string(c.code) + ",kbd091.xml," +
                                       runtime::ResultText(c.code)});
    EXPECT_EQ(FateOf("kbd091.xml", c.content), c.fate);
    // Any failure records false for the device's keyboard.
    EXPECT_FALSE(DeviceResult("91x", true));
    EXPECT_EQ(scale.Connections(), 0);
  }
}

// A scale that refuses a key is connected, and its keyboard cleared, once an
// attempt, and only as often as the pauses allow.
TEST_F(BatchTest, AFailingLayoutIsClearedOnceAnAttemptAndThenGivenUp) {
  scalesim::SimulatorOptions options;
  options.addresses = {"127.0.0.91"};
  options.port = 0;
  // With the kE3 reply every load fails, and the log shows code 16.
  options.reply = scalesim::ReplyMode::kE3;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  WriteSettings("VerInterval=1\r\nRetryAttempts=2\r\n", "1", scale.Port() - 91);
  const std::string layout =
      R"(<xml_archive><keyboard name="StartPage"><key key_index="7"><layer_text><text>Хлеб)"
      R"(</text></layer_text><layer_image file_name="b.bmp"/></key></keyboard></xml_archive>)";
  Drop("kbd091.xml", layout);
  std::vector<int> connections;
  // Four batches: at once, at once, after 1.1 s, at once. Connections go 1, 1, 2, 2, so only a
  // batch after the pause connects, and after the second attempt the file is given up.
  for (auto wait : {0ms, 0ms, 1100ms, 0ms}) {
    std::this_thread::sleep_for(wait);
    RunBatchWith(KeyboardLoaders());
    connections.push_back(scale.Connections());
  }
  EXPECT_EQ(connections, (std::vector<int>{1, 1, 2, 2}));
  auto given = NamesEndingWith(exportDir_ / "unsent", "kbd091.xml");
  ASSERT_EQ(given.size(), 1u);
  const std::string failed = ",16,kbd091.xml," + runtime::ResultText(16);
  // The first failure's line, then the line written when the file is given up, naming it as kept.
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{"127.0.0.91" + failed,
                                                     "127.0.0.91,16," + given[0].substr(38) + "," +
                                                         runtime::ResultText(16)}));
}

// Entities that point outside the file are never read: the text stays as written.
TEST_F(BatchTest, ALayoutReadsNothingFromOutsideItsFile) {
  testsupport::WriteFileBytes(home_ / "secret.txt", "SECRET");
  const std::string layout =
      R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY out SYSTEM "file://)" +
      (home_ / "secret.txt").string() +
      R"(">]><xml_archive><keyboard name="StartPage"><key key_index="7">)"
      R"(<layer_text><text>&out;</text></layer_text><layer_image file_name="&out;.bmp"/>)"
      R"(</key></keyboard></xml_archive>)";
  scalesim::SimulatorOptions options;
  options.addresses = {"127.0.0.91"};
  options.port = 0;
  scalesim::ScaleSimulator scale(options);
  std::string error;
  ASSERT_TRUE(scale.Start(error)) << error;
  WriteSettings("", "1", scale.Port() - 91);
  Drop("kbd091.xml", layout);
  RunBatchWith(KeyboardLoaders());
  // Deleted means the load succeeded.
  EXPECT_EQ(FateOf("kbd091.xml", layout), "deleted");
  std::string received;
  for (const auto& packet : scale.Packets())
    received.append(packet.bytes.begin(), packet.bytes.end());
  EXPECT_EQ(received.find("SECRET"), std::string::npos);
  // The entity reference reaches the scale as literal text inside the picture path.
  EXPECT_NE(received.find("/opt/pcscale/files/img/plu/&out;.bmp"), std::string::npos);
}

TEST_F(BatchTest, ALongNameIsShortenedForItsGuidAndKeepsItsDeviceAndExtension) {
  // The padding plus the 10-character name makes 225 characters. Adding a 38-character GUID would
  // give 263, above the 255 a name may take, so the name is shortened while keeping its device
  // number and extension.
  const std::string padding(215, 'x');
  Drop(padding + "plu095.dat");  // no device 95: moved to unsent
  Drop(padding + "plu091.dat");  // device 91 fails: kept for another attempt
  scales_.codes["127.0.0.91"] = 2;
  RunBatch();
  auto only = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    return names;
  };
  auto unsent = only(exportDir_ / "unsent");
  ASSERT_EQ(unsent.size(), 1u);
  EXPECT_EQ(unsent[0].size(), 255u);
  EXPECT_TRUE(unsent[0].ends_with("xxxplu095.dat")) << unsent[0];
  EXPECT_EQ(ReadFileBytes(exportDir_ / "unsent" / unsent[0]), common::Utf8ToCp1251(kPluFile));
  auto kept = only(exportDir_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].starts_with("{") && kept[0].ends_with("xxxplu091.dat")) << kept[0];
  EXPECT_EQ(ResultLines().size(), 2u);

  // The kept file still names its device: the next batch loads it there.
  scales_.codes.clear();
  EndRetryPauses();
  RunBatch();
  // The orders are not cleared, so the second 91 is the kept file loading again.
  EXPECT_EQ(scales_.LoadedAddresses(), (std::vector<std::string>{"127.0.0.91", "127.0.0.91"}));
  EXPECT_TRUE(only(exportDir_).empty());
}

TEST_F(BatchTest, AFileNameCannotForgeAResultLine) {
  // The name contains CR LF pairs and text shaped like a result line.
  const std::string name = "x095.dat\r\n13.12.2026,10:00:00,127.0.0.151,0,plu151.dat,OK\r\n.dat";
  WriteFileBytes(exportDir_ / name, common::Utf8ToCp1251(kPluFile));
  RunBatch();
  auto lines = ResultLines();
  ASSERT_EQ(lines.size(), 1u);
  // Each CR and LF of the name becomes "?" in the log, so the log still holds one line.
  EXPECT_EQ(lines[0],
            "127.0.0.95,7,x095.dat??13.12.2026,10:00:00,127.0.0.151,0,plu151.dat,OK??.dat,"
            "Весов с таким номером нет");
  // The file itself keeps its name: nothing of it is lost.
  EXPECT_EQ(FateOf(name), "unsent");
}

TEST_F(BatchTest, AFileAboveTheSizeBoundGoesToBadfilesUnread) {
  // A bound of 1; the content built below is just over 1024 × 1024 bytes, and it is refused.
  WriteSettings("MaxImportFileSize=1\r\n");
  std::string big;
  // One more copy than fits in 1024 × 1024 bytes.
  size_t copies = 1024 * 1024 / common::Utf8ToCp1251(kPluFile).size() + 1;
  for (size_t i = 0; i < copies; ++i) big += kPluFile;
  Drop("plu091.dat", big);
  Drop("plu092.dat");
  RunBatch();
  EXPECT_EQ(FateOf("plu091.dat", big), "Badfiles");
  EXPECT_EQ(FateOf("plu092.dat"), "deleted");
  EXPECT_EQ(scales_.LoadedAddresses(), std::vector<std::string>{"127.0.0.92"});
  auto lines = ResultLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind(",6,plu091.dat,", 0), 0u) << lines[0];
}

TEST_F(BatchTest, AFileWrittenAgainDuringItsLoadIsNotDeleted) {
  Drop("plu091.dat");
  const std::string more = kPluFile + "A;2;Ветчина;200\r\n";
  BatchLoaders loaders;
  loaders.data = [&](DataLoadOrder order) {
    scales_.orders.push_back(std::move(order));
    // Rewriting the file inside the loader changes it while its load runs.
    Drop("plu091.dat", more);  // the back office writes the file anew meanwhile
    return std::make_unique<FakeLoad>(runtime::kResultOk);
  };
  RunBatchWith(std::move(loaders));
  EXPECT_EQ(ResultLines().size(), 1u);
  // The new content waits for the next batch.
  EXPECT_EQ(FateOf("plu091.dat", more), "ExportDir");
}

// A simulated SM-5000 BS at 127.0.0.92, loaded one by one, and the plain keys
// it received since the last look.
class TwoGroupScale {
 public:
  TwoGroupScale() {
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0.92"};
    options.port = 0;
    scale_ = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    EXPECT_TRUE(scale_->Start(error)) << error;
  }
  int Port() const { return scale_->Port(); }

  // The PLU numbers of the plain keys since the last call; true when the PLU
  // file was cleared first.
  bool Loaded(std::vector<int>& keys) {
    std::vector<scalesim::ReceivedPacket> packets = scale_->Packets();
    // cleared is true only when the first packet not yet seen is exactly the two bytes F2 25.
    bool cleared =
        seen_ < packets.size() && packets[seen_].bytes == std::vector<uint8_t>{0xF2, 0x25};
    for (; seen_ < packets.size(); ++seen_) {
      const auto& b = packets[seen_].bytes;
      if (b.size() > 12 && b[0] == 0xF1 && b[1] == 0x41 && b[12] == 0) {
        // The key's number stands where a PLU record has its own.
        keys.push_back(BcdNumber({b.begin() + 6, b.begin() + 12}));
      }
    }
    return cleared;
  }

 private:
  std::unique_ptr<scalesim::ScaleSimulator> scale_;
  // Counts the packets already looked at, so each call reports only newer ones.
  size_t seen_ = 0;
};

// A two-group scale remembers the PLUs of earlier batches in a database in the
// service's folder: each batch's keyboard holds them all.
TEST_F(BatchTest, ATwoGroupKeyboardHoldsThePlusOfEarlierBatches) {
  TwoGroupScale scale;
  WriteSettings("", "3", scale.Port() - 92);

  Drop("plu092.dat", "A;5;2000000;10.00;0;0;5;0;0;Яблоко\r\n");
  RunBatchWith(ScaleThreadLoaders(home_.Path()));
  std::vector<int> keys;
  EXPECT_TRUE(scale.Loaded(keys));
  // Each PLU key arrives twice, once for each group.
  EXPECT_EQ(keys, (std::vector<int>{5, 5}));
  // The database is named after the device's address.
  EXPECT_TRUE(fs::exists(home_ / "127.0.0.92.db"));

  Drop("plu092.dat", "A;6;2000000;10.00;0;0;5;0;0;Ягода\r\n");
  RunBatchWith(ScaleThreadLoaders(home_.Path()));
  keys.clear();
  EXPECT_FALSE(scale.Loaded(keys));
  // The letter group Х-Я, then the numbers 1-10.
  EXPECT_EQ(keys, (std::vector<int>{5, 6, 5, 6}));
  EXPECT_EQ(ResultLines(), (std::vector<std::string>{"127.0.0.92,0,plu092.dat,Успешная загрузка",
                                                     "127.0.0.92,0,plu092.dat,Успешная загрузка"}));
}

// A database under the name files once had, the address without its dots, is
// taken over by the one device that gives that name: the keyboard keeps its
// PLUs and the scale is not cleared.
TEST_F(BatchTest, ATwoGroupDatabaseUnderItsOldNameIsTakenOver) {
  TwoGroupScale scale;
  WriteSettings("", "3", scale.Port() - 92);
  Drop("plu092.dat", "A;5;2000000;10.00;0;0;5;0;0;Яблоко\r\n");
  RunBatchWith(ScaleThreadLoaders(home_.Path()));
  std::vector<int> keys;
  scale.Loaded(keys);
  // The rename gives the database the address without its dots.
  fs::rename(home_ / "127.0.0.92.db", home_ / "1270092.db");

  Drop("plu092.dat", "A;6;2000000;10.00;0;0;5;0;0;Ягода\r\n");
  RunBatchWith(ScaleThreadLoaders(home_.Path()));
  keys.clear();
  EXPECT_FALSE(scale.Loaded(keys));
  EXPECT_EQ(keys, (std::vector<int>{5, 6, 5, 6}));
  EXPECT_TRUE(fs::exists(home_ / "127.0.0.92.db"));
  EXPECT_FALSE(fs::exists(home_ / "1270092.db"));
}

// A load that holds every descriptor the process may still open while it runs,
// as a batch of many scales does at a low limit.
class DescriptorHog : public ScaleLoad {
 public:
  // Opens /dev/null until fopen fails, taking every free descriptor. The "e" mode asks glibc for
  // close-on-exec.
  DescriptorHog() {
    while (std::FILE* file = std::fopen("/dev/null", "re")) held_.push_back(file);
  }
  // Frees the descriptors here too, in case the result is never awaited.
  ~DescriptorHog() override { Release(); }
  // Frees the descriptors before returning, so the rest of the batch can open files again.
  int32_t WaitForResult() override {
    Release();
    return runtime::kResultOk;
  }

 private:
  void Release() {
    for (std::FILE* file : held_) std::fclose(file);
    held_.clear();
  }
  std::vector<std::FILE*> held_;
};

// Running out of descriptors says nothing about a file: it waits for the next
// batch untouched, and the loads that ran still write their result lines.
TEST_F(BatchTest, AFileThatCannotBeOpenedForWantOfDescriptorsIsLeftForTheNextBatch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' own checks open descriptors (a pipe to probe memory): with
  // none left they report calls that are sound.
  GTEST_SKIP() << "needs every descriptor, which a sanitizer's runtime may need too";
#endif
  Drop("plu091.dat");
  Drop("plu092.dat");
  // plu091 is an hour older, so it is loaded first, and its load holds every descriptor while the
  // batch moves on to plu092.
  fs::last_write_time(exportDir_ / "plu091.dat",
                      fs::last_write_time(exportDir_ / "plu092.dat") - 1h);
  BatchLoaders loaders;
  loaders.data = [&](DataLoadOrder order) {
    scales_.orders.push_back(std::move(order));
    return std::make_unique<DescriptorHog>();
  };
  RunBatchWith(std::move(loaders));
  EXPECT_EQ(scales_.LoadedAddresses(), std::vector<std::string>{"127.0.0.91"});
  EXPECT_EQ(ResultLines(), std::vector<std::string>{"127.0.0.91,0,plu091.dat,Успешная загрузка"});
  EXPECT_EQ(FateOf("plu091.dat"), "deleted");
  // plu092 could not be opened, so it stays untouched and writes no line.
  EXPECT_EQ(FateOf("plu092.dat"), "ExportDir");
}

// Loads beyond the bound start only once an earlier one has ended.
TEST_F(BatchTest, NoMoreLoadsRunAtOnceThanTheDescriptorsAllow) {
  // The bound grows with the descriptor limit and never falls below one.
  EXPECT_EQ(LoadsAtOnce(32), 1u);
  EXPECT_EQ(LoadsAtOnce(1024), 240u);  // 255 scales: 240 at once, then the rest
  EXPECT_EQ(LoadsAtOnce(65536), 16368u);

  // A load that counts how many run while it does.
  struct CountingLoad : ScaleLoad {
    // Counts up when created and down once when awaited. ended_ stops a second wait from counting
    // down twice.
    CountingLoad(int& running, int& most) : running_(running) { most = std::max(most, ++running); }
    int32_t WaitForResult() override {
      if (!ended_) --running_;
      ended_ = true;
      return runtime::kResultOk;
    }
    int& running_;
    bool ended_ = false;
  };
  int running = 0;
  int most = 0;
  Drop("plu_all.dat");
  Drop("plu091.dat");
  BatchLoaders loaders;
  loaders.data = [&](const DataLoadOrder&) {
    return std::make_unique<CountingLoad>(running, most);
  };
  // With a bound of one, a load may be created only after the previous one was awaited, so most
  // stays at 1.
  loaders.loadsAtOnce = 1;
  RunBatchWith(std::move(loaders));
  EXPECT_EQ(most, 1);
  // One line for each device of the file for all devices. The single file for device 91 waits for
  // a later batch.
  EXPECT_EQ(ResultLines().size(), 2u);  // both devices of the file for all
}

}  // namespace
}  // namespace service
