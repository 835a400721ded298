/*
 * Drives a TParamServer inside a real engine over loopback sockets. Start builds the engine with
 * the server and a held batch as its parts. Each test then talks to the server's port either
 * through the link client or byte by byte with Exchange. The batch gate lets a test keep a batch
 * running, so that the server's busy answers can be seen. The settings file, the log and any draft
 * files in the temporary home are read back to check what a session wrote or left alone, and the
 * last two suites call WhyRefused and PeerAllowed directly, without a server.
 */
#include "service/configlink/ParamServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "link/ConfigurationBlock.h"
#include "link/LinkClient.h"
#include "platform/System.h"
#include "service/configlink/BlockStore.h"
#include "service/runtime/Log.h"
#include "tools/testsupport/TestSupport.h"

namespace configlink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using linkformat::ConfigurationBlock;
using linkformat::LinkClient;
using linkformat::LinkOutcome;
using Bytes = std::vector<uint8_t>;

// Whether a draft of the settings file was left beside it.
bool DraftLeft(const fs::path& home) {
  // Store writes through a draft beside the settings file; a file named like the settings file
  // plus ".new" still in the home means a draft survived, which neither a stored nor a refused
  // block may leave.
  for (const auto& entry : fs::directory_iterator(home)) {
    if (entry.path().filename().string().starts_with("ZEVRASMD.ini.new")) return true;
  }
  return false;
}

// Batches that run until the test lets them end.
struct BatchGate {
  std::mutex lock;
  std::condition_variable changed;
  // Counts the batches the engine has created so far.
  int started = 0;
  // False by default, so a batch ends at once unless a test sets hold before the batch starts.
  bool hold = false;

  // Gives false when fewer than count batches have started within 5 s.
  bool WaitForStarted(int count) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 5s, [&] { return started >= count; });
  }
  // Clears hold under the lock and wakes every held batch thread, so each one can set the engine's
  // end-of-batch event.
  void Release() {
    std::lock_guard guard(lock);
    hold = false;
    changed.notify_all();
  }
};

// Counts itself as started in its constructor, then on its own thread waits while the gate holds
// and only then sets the engine's end-of-batch event, which is how a test keeps a batch running.
class HeldBatch : public runtime::Batch {
 public:
  HeldBatch(runtime::TEngine& engine, BatchGate& gate) {
    {
      std::lock_guard guard(gate.lock);
      ++gate.started;
      gate.changed.notify_all();
    }
    thread_ = std::thread([&engine, &gate] {
      std::unique_lock guard(gate.lock);
      gate.changed.wait(guard, [&] { return !gate.hold; });
      guard.unlock();
      engine.EndOfBatchEvent().Set();
    });
  }
  // Joins the thread, so it never outlives the engine and gate it refers to.
  ~HeldBatch() override { WaitUntilFinished(); }
  void WaitUntilFinished() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// A full block with two devices; the second copies the first and then differs in address, number,
// type, pictures, labels, TCP/FTP mode, barcode format and the use-by and constant-barcode flags,
// so each per-device key shows two distinct values.
ConfigurationBlock TwoScales(const fs::path& home) {
  ConfigurationBlock block;
  block.configuratorVersion = {4, 0, 19};
  block.digitsRangeOn = true;
  block.digitsAmount = 300;
  block.alphaRangeOn = true;
  block.alphaGroups = {1, 5, 6, 33};
  block.sm5500ButtonNumberSize = 16;
  block.daysForLog = 7;
  block.daysForBad = 9;
  // With usePrefix false, this prefix is stored as "127.0.5." and FULLIPS lists each device's
  // whole address.
  block.ipPrefix = {127, 0, 5};
  block.usePrefix = false;
  block.exportDir = (home / "Export").string();
  block.logoDir = (home / "Logo").string();
  block.fileMask = "smimport*.dat";
  block.barPrefix = "23";
  linkformat::BlockDevice first;
  first.address = {127, 0, 5, 91};
  first.number = 91;
  first.type = 8;
  first.pictures = {3, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7};
  first.loadLabels = true;
  first.ingrFontSize = 2;
  first.messFontSize = 3;
  first.ingrRowCount = 9;
  first.loadSpecMess = 1;
  first.frozenProducts = 1;
  first.tcpFtpMode = 0;
  first.deviceTare = 4;
  first.barcodeFormat = 4;
  first.barcodeFormatPiece = 6;
  first.useByInDays = true;
  linkformat::BlockDevice second = first;
  second.address = {127, 0, 5, 92};
  second.number = 92;
  second.type = 2;
  second.pictures.fill(-1);
  second.loadLabels = false;
  second.tcpFtpMode = 1;
  second.barcodeFormat = 5;
  second.useByInDays = false;
  second.constBarcode = true;
  block.devices = {first, second};
  return block;
}

Bytes BlockBytes(const ConfigurationBlock& block) {
  Bytes bytes;
  std::string reason;
  // A block that cannot be encoded fails the calling test but still gives whatever bytes were
  // written.
  EXPECT_TRUE(linkformat::WriteConfigurationBlock(block, bytes, reason)) << reason;
  return bytes;
}

class ParamServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::LogWriter::Instance().Open(home_ / "zevrasmd.log", true);
    runtime::LogWriter::Instance().SetDebugMode(4);
  }
  void TearDown() override {
    engine_.reset();
    runtime::LogWriter::Instance().Close(true);
  }

  void Start(ParamServerOptions options = {}) {
    options.address = "127.0.0.1";
    // Port 0 lets the system pick a free port, which Port() reads back for the clients.
    options.port = 0;
    // Only the default 15 s is shortened, to 500 ms, so a silent or half-sent peer loses its
    // session quickly; a test that sets its own receiveTimeout keeps it.
    if (options.receiveTimeout == 15s) options.receiveTimeout = 500ms;
    runtime::EngineParts parts;
    // The engine builds the server through this part and owns it; server_ is a plain pointer that
    // stays valid only until engine_ is reset.
    parts.configurationLink = [this, options](runtime::TEngine& engine) {
      auto server = std::make_unique<TParamServer>(engine, options);
      server_ = server.get();
      return server;
    };
    parts.batch = [this](runtime::TEngine& engine) {
      return std::make_unique<HeldBatch>(engine, gate_);
    };
    // The engine version "1.2.3" is what DC2 answers, as the three bytes 1, 2, 3.
    engine_ = std::make_unique<runtime::TEngine>(runtime::ServicePaths{home_.Path()},
                                                 std::move(parts), "1.2.3");
    ASSERT_TRUE(engine_->Running()) << engine_->Failure();
    ASSERT_NE(server_->Port(), 0);
  }

  LinkClient Client() { return LinkClient("127.0.0.1", server_->Port(), 2s); }

  std::unique_ptr<platform::TcpConnection> Connect() {
    std::string error;
    auto connection = platform::TcpConnection::Connect("127.0.0.1", server_->Port(), 2s, error);
    EXPECT_TRUE(connection) << error;
    return connection;
  }

  // The bytes the server sends until it closes the session.
  static Bytes Exchange(platform::TcpConnection& connection, const Bytes& sent) {
    EXPECT_TRUE(connection.SendAll(sent, 2s));
    Bytes received;
    uint8_t buffer[64];
    for (;;) {
      long n = connection.Receive(buffer, 3s);
      if (n <= 0) break;
      received.insert(received.end(), buffer, buffer + n);
    }
    EXPECT_FALSE(connection.TimedOut()) << "the server kept the session open";
    return received;
  }

  std::string Ini() { return testsupport::ReadFileBytes(home_ / "ZEVRASMD.ini"); }
  std::string LogText() { return testsupport::ReadFileBytes(home_ / "zevrasmd.log"); }
  platform::IniFile IniFile() { return platform::IniFile(home_ / "ZEVRASMD.ini"); }

  testsupport::TempDir home_;
  BatchGate gate_;
  TParamServer* server_ = nullptr;
  std::unique_ptr<runtime::TEngine> engine_;
};

TEST_F(ParamServerTest, AStoredBlockRewritesTheSettingsAndIsReadAtOnce) {
  Start();
  // Written after the start, a section that the block does not carry must survive the rewrite.
  platform::IniFile(home_ / "ZEVRASMD.ini").WriteString("DeviceResults", "91", "1");
  linkformat::VersionNumbers serviceVersion;
  auto client = Client();
  ASSERT_EQ(client.SendBlock(BlockBytes(TwoScales(home_.Path())), serviceVersion),
            LinkOutcome::kDone)
      << client.LastError();
  EXPECT_EQ(serviceVersion, (linkformat::VersionNumbers{1, 2, 3}));

  auto ini = IniFile();
  EXPECT_EQ(ini.ReadString("COMMON", "ExportDir", ""), (home_ / "Export").string());
  // The three-number prefix is stored with a trailing dot.
  EXPECT_EQ(ini.ReadString("COMMON", "IPAdress", ""), "127.0.5.");
  EXPECT_EQ(ini.ReadString("COMMON", "FileMask", ""), "smimport*.dat");
  // The device addresses are joined by ";" because usePrefix is false.
  EXPECT_EQ(ini.ReadString("Devices", "FULLIPS", ""), "127.0.5.91;127.0.5.92");
  // The eleven pictures of each device are joined by ";", and the devices by "|".
  EXPECT_EQ(ini.ReadString("Devices", "IMAGES", ""),
            "3;-1;-1;-1;-1;-1;-1;-1;-1;-1;7|-1;-1;-1;-1;-1;-1;-1;-1;-1;-1;-1");
  // loadLabels true and false give "1;0"; TcpFtp below follows the same pattern with 0 and 1.
  EXPECT_EQ(ini.ReadString("Devices", "LoadLables", ""), "1;0");
  EXPECT_EQ(ini.ReadString("Devices", "Scale2", ""), "92");
  EXPECT_EQ(ini.ReadString("DeviceTypes", "Scale2", ""), "2");
  EXPECT_EQ(ini.ReadString("DeviceBarcodeTypesPiece", "Scale1", ""), "6");
  EXPECT_EQ(ini.ReadString("DeviceConstBC", "Scale2", ""), "1");
  EXPECT_EQ(ini.ReadString("ScaleConfigs", "TcpFtp", ""), "0;1");
  EXPECT_EQ(ini.ReadString("ScaleConfigs", "DeviceTare", ""), "4;4");
  EXPECT_EQ(ini.ReadString("MODE_RANGES", "ToServerData", ""), "1;5;6;33");
  EXPECT_EQ(ini.ReadString("MODE_RANGES", "AlphaGroupsCount", ""), "2");
  EXPECT_EQ(ini.ReadString("DeviceResults", "91", ""), "1") << "other sections stay";
  EXPECT_FALSE(DraftLeft(home_.Path()));

  // The engine holds the new values: those ReadSettings reads and those taken at once.
  auto settings = engine_->Settings().Engine();
  EXPECT_EQ(settings.exportDir, (home_ / "Export").string());
  // The part of the mask "smimport*.dat" before the wildcard.
  EXPECT_EQ(settings.mask.prefix, "smimport");
  EXPECT_TRUE(fs::is_directory(home_ / "Logo"));
  EXPECT_EQ(settings.modeRanges.digitsAmount, 300);
  EXPECT_EQ(settings.modeRanges.toServerData, (std::vector<uint8_t>{1, 5, 6, 33}));
  EXPECT_EQ(settings.sm5500ButtonNumberSize, 16);
  EXPECT_EQ(engine_->Settings().DaysForBad(), 9);
  // The batch reads the devices as they were sent.
  auto devices = runtime::ReadDeviceList(ini, false, 5, 5);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].key, "127.0.5.92");
  EXPECT_EQ(devices[0].barcodeFormat, 4);
  EXPECT_EQ(devices[0].pictures[10], 7);
  EXPECT_EQ(devices[0].options.ingrRowCount, 9);

  auto results = testsupport::ReadFileBytes(home_ / "Logo" / "sclogo.csv");
  EXPECT_NE(results.find("|Config Updated|CZevraSimple ver 4.0.19\r\n"), std::string::npos)
      << results;
}

// With no optional fields, the block's own formats 7 and 8 apply to every device, and the use-by
// and constant-barcode flags are written as 0.
TEST_F(ParamServerTest, ABlockWithoutTheOptionalFieldsGivesTheCommonFormats) {
  Start();
  auto block = TwoScales(home_.Path());
  block.optionalFields = 0;
  block.barcodeFormat = 7;
  block.barcodeFormatPiece = 8;
  block.usePrefix = true;
  linkformat::VersionNumbers version;
  ASSERT_EQ(Client().SendBlock(BlockBytes(block), version), LinkOutcome::kDone);
  auto ini = IniFile();
  EXPECT_EQ(ini.ReadString("DeviceBarcodeTypes", "Scale2", ""), "7");
  EXPECT_EQ(ini.ReadString("DeviceBarcodeTypesPiece", "Scale1", ""), "8");
  EXPECT_EQ(ini.ReadString("DeviceUseByInDays", "Scale1", ""), "0");
  EXPECT_EQ(ini.ReadString("DeviceConstBC", "Scale2", ""), "0");
  // The default "x" tells an absent key from an empty one: with USEPREFIX on, the key is written,
  // and written empty.
  EXPECT_EQ(ini.ReadString("Devices", "FULLIPS", "x"), "") << "no addresses with USEPREFIX on";
}

TEST_F(ParamServerTest, SessionRules) {
  Start();
  struct Case {
    const char* name;
    Bytes sent;
    Bytes replies;
  };
  // Traced through Handle. BEL in state kNew gets NAK, and ENQ gets ACK before EOT ends the
  // session. DC2 answers 1, 2, 3 and moves to kVersionSent, after which ENQ ends the session with
  // no reply and DC1 gets NAK. An unknown byte ends the session with no reply, so the ENQ after it
  // is never read.
  for (const Case& c : {
           Case{"BEL without DC2", {0x07}, {0x15}},
           Case{"ENQ then EOT", {0x05, 0x04}, {0x06}},
           Case{"DC2 gives the version", {0x12, 0x04}, {1, 2, 3}},
           Case{"ENQ after DC2 ends the session", {0x12, 0x05}, {1, 2, 3}},
           Case{"DC1 after DC2 is refused", {0x12, 0x11}, {1, 2, 3, 0x15}},
           Case{"an unknown byte ends the session", {0x41, 0x05}, {}},
       }) {
    SCOPED_TRACE(c.name);
    auto connection = Connect();
    EXPECT_EQ(Exchange(*connection, c.sent), c.replies);
  }
}

TEST_F(ParamServerTest, ALockHoldsBackBatchesUntilTheUnlock) {
  Start();
  // A lock taken directly, not over the link, which DC1 must still release.
  engine_->Lock().Take(1h);
  auto connection = Connect();
  // DC1 works only as the first command of a session, in state kNew.
  EXPECT_EQ(Exchange(*connection, {0x11}), (Bytes{0x06})) << "DC1 first: ACK";
  EXPECT_FALSE(engine_->Lock().Held());

  // DLE in a new session takes the lock for the default lockLifetime of 600 s.
  ASSERT_EQ(Client().Lock(), LinkOutcome::kDone);
  EXPECT_TRUE(engine_->Lock().Held());
  engine_->StartExport();
  std::this_thread::sleep_for(100ms);
  // No HeldBatch was created within 100 ms of the start request.
  EXPECT_EQ(gate_.started, 0) << "a locked service starts no batch";
  EXPECT_TRUE(engine_->Lock().Held()) << "the lock outlives its session";

  ASSERT_EQ(Client().Unlock(), LinkOutcome::kDone);
  // A start request while a session is still open is dropped; the watcher asks again.
  for (int i = 0; i < 100 && server_->SessionOpen(); ++i) std::this_thread::sleep_for(10ms);
  engine_->StartExport();
  EXPECT_TRUE(gate_.WaitForStarted(1));
}

TEST_F(ParamServerTest, ALockTakenOverTheLinkLapsesAfterItsLifetime) {
  ParamServerOptions options;
  options.lockLifetime = 1s;
  Start(options);
  ASSERT_EQ(Client().Lock(), LinkOutcome::kDone);
  EXPECT_TRUE(engine_->Lock().Held());
  // Half a second past the 1 s lifetime set above.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(engine_->Lock().Held());
  engine_->StartExport();
  EXPECT_TRUE(gate_.WaitForStarted(1));
  EXPECT_NE(LogText().find("Блокировка загрузок конфигуратором истекла через 1 с"),
            std::string::npos)
      << LogText();
}

// A peer that keeps its session busy must not hold the loads, or other clients, for ever.
TEST_F(ParamServerTest, ASessionEndsAfterItsTotalTimeAndOthersAreToldTheServiceIsBusy) {
  ParamServerOptions options;
  // A receive time-out longer than the 3 s session limit leaves only the total limit able to end a
  // session that the chatter keeps busy with a DC2 every 100 ms.
  options.receiveTimeout = 5s;
  options.sessionLimit = 3s;
  Start(options);
  const auto start = std::chrono::steady_clock::now();
  auto busy = Connect();
  // How long the server kept answering a peer that asks every 100 ms.
  std::chrono::steady_clock::duration held{};
  // Stops when the server no longer answers, which is at the session limit, or after 10 s at the
  // latest; held records when that happened.
  std::thread chatter([&] {
    const uint8_t dc2 = 0x12;
    uint8_t version[3];
    while (std::chrono::steady_clock::now() - start < 10s && busy->SendAll({&dc2, 1}, 1s) &&
           busy->ReceiveExact(version, 2s)) {
      std::this_thread::sleep_for(100ms);
    }
    held = std::chrono::steady_clock::now() - start;
  });
  for (int i = 0; i < 100 && !server_->SessionOpen(); ++i) std::this_thread::sleep_for(10ms);

  // Clients that come meanwhile get BS within the short wait, whatever they ask; a
  // crowd of them is answered just as fast.
  std::vector<std::unique_ptr<platform::TcpConnection>> others;
  // Twelve connect at once. The accept thread queues the first four (kMostWaiting) for 1 s
  // (kLongestWait) and sends BS to the other eight at once. The queued four get BS from
  // TurnAwayOverdue when their second runs out, since the server thread is still serving the
  // chatter.
  for (int i = 0; i < 12; ++i) others.push_back(Connect());
  for (size_t i = 0; i < others.size(); ++i) {
    SCOPED_TRACE(i);
    const auto asked = std::chrono::steady_clock::now();
    // DLE and ENQ alternate; both get the same BS, because TurnAway answers without reading the
    // command.
    EXPECT_EQ(Exchange(*others[i], {i % 2 ? uint8_t{0x10} : uint8_t{0x05}}), (Bytes{0x08}));
    // 2.5 s lies above the 1 s wait plus a 200 ms accept poll, and below the client's own 3 s
    // receive time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2500ms) << "BS, not the client's time-out";
  }
  // The link client's lock also arrives during the chatter's session, so it is turned away and no
  // lock is taken.
  EXPECT_EQ(Client().Lock(), LinkOutcome::kBusy);
  EXPECT_FALSE(engine_->Lock().Held());

  chatter.join();
  // Reply sends nothing once sessionEnds_ has passed, and ReceiveUntil caps every deadline at it,
  // so the chatter is cut off at 3 s; the upper bound leaves room for its 100 ms pace and 2 s
  // receive.
  EXPECT_GE(held, 3s);
  EXPECT_LT(held, 4500ms);
  EXPECT_NE(LogText().find("| 02 |Сеанс конфигурации с 127.0.0.1 закрыт: он длился дольше 3 с"),
            std::string::npos)
      << LogText();
  // The next client is served as usual.
  linkformat::VersionNumbers version;
  EXPECT_EQ(Client().Status(version), LinkOutcome::kDone);
}

// The silent peer holds the session for up to 10 s, and the second peer waits in the queue.
// Resetting the engine stops the server, and ReceiveUntil and the 200 ms accept poll both notice
// the stop within kStopCheck, so the stop takes well under the receive time-out.
TEST_F(ParamServerTest, TheServiceStopsAtOnceWithASessionOpenAndClientsWaiting) {
  ParamServerOptions options;
  options.receiveTimeout = 10s;
  Start(options);
  auto silent = Connect();
  for (int i = 0; i < 100 && !server_->SessionOpen(); ++i) std::this_thread::sleep_for(10ms);
  auto waiting = Connect();
  std::this_thread::sleep_for(100ms);
  const auto asked = std::chrono::steady_clock::now();
  engine_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

TEST_F(ParamServerTest, ABusyServiceAnswersBS) {
  Start();
  // Set before the start request, so the batch keeps running until Release.
  gate_.hold = true;
  engine_->StartExport();
  ASSERT_TRUE(gate_.WaitForStarted(1));
  auto enq = Connect();
  // ENQ during a batch gets BS and ends the session, so the DC2 after it is never answered.
  EXPECT_EQ(Exchange(*enq, {0x05, 0x12}), (Bytes{0x08})) << "BS, and the session is closed";
  auto dle = Connect();
  EXPECT_EQ(Exchange(*dle, {0x10}), (Bytes{0x08}));
  EXPECT_FALSE(engine_->Lock().Held());
  // A block that skips ENQ is refused while the batch runs.
  auto block = Connect();
  Bytes sent{0x12};
  auto bytes = BlockBytes(TwoScales(home_.Path()));
  sent.insert(sent.end(), bytes.begin(), bytes.end());
  std::string before = Ini();
  // DC2 still answers the version, but ReceiveAndStoreBlock refuses any block while a batch runs,
  // so BEL gets NAK.
  EXPECT_EQ(Exchange(*block, sent), (Bytes{1, 2, 3, 0x15}));
  EXPECT_EQ(Ini(), before);
  // Lets the held batch end, so the engine can stop in TearDown.
  gate_.Release();
}

TEST_F(ParamServerTest, EveryRefusedBlockLeavesTheSettingsFileAsItWas) {
  Start();
  const fs::path home = home_.Path();
  auto good = BlockBytes(TwoScales(home));
  auto withBlock = [&](auto change) {
    auto block = TwoScales(home);
    change(block);
    return BlockBytes(block);
  };
  // Missing its last 10 bytes, the block stays incomplete until the 500 ms receive time-out, and
  // ReceiveUntil gives -1, which is logged as a block that did not come whole.
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes malformed = good;
  // One byte past a complete block makes the reader report the block as malformed.
  malformed.push_back(0x04);
  Bytes tooLong = good;
  tooLong.insert(tooLong.end() - 30, 1500, 'x');
  testsupport::WriteFileBytes(home / "plain-file", "x");
  fs::create_directories(home / "logs");
  fs::create_directory_symlink(home / "logs", home / "logs-link");
  struct Case {
    const char* name;
    Bytes block;
    std::string logged;
  };
  // The case where a folder cannot be made passes every check on names and on disk, so Store
  // writes it. ReadSettings then fails, and Restore puts the earlier bytes back, which the restore
  // line in the log shows.
  std::vector<Case> cases = {
      Case{"bytes after the end", malformed, "bytes follow the end"},
      Case{"texts past 1400 bytes", tooLong, "1400"},
      Case{"silent after half a block", truncated, "did not come whole"},
      Case{"the root as ExportDir", withBlock([](auto& b) { b.exportDir = "/"; }), "root"},
      Case{"a relative LogoDir", withBlock([](auto& b) { b.logoDir = "Logo"; }),
           "not an absolute path"},
      Case{"a Windows path", withBlock([](auto& b) { b.logoDir = "C:\\SCALEUPLOAD"; }),
           "not an absolute path"},
      Case{"climbing up", withBlock([&](auto& b) { b.exportDir = (home / ".." / "x").string(); }),
           "\"..\""},
      Case{"a control character", withBlock([&](auto& b) { b.exportDir += "\t"; }),
           "control characters"},
      Case{"a mask naming a folder", withBlock([](auto& b) { b.fileMask = "../*.dat"; }),
           "FileMask"},
      Case{"a folder that cannot be made",
           withBlock([&](auto& b) { b.exportDir = (home / "plain-file" / "x").string(); }),
           "прежние настройки восстановлены"},
      Case{"a link as LogoDir",
           withBlock([&](auto& b) { b.logoDir = (home / "logs-link").string(); }),
           "LogoDir \"" + (home / "logs-link").string() + "\" is a symbolic link"},
  };
  // Only root can hand a folder to another user id with chown, so the case is skipped for other
  // users.
  if (platform::CurrentUserId() == 0) {
    fs::create_directories(home / "others");
    ASSERT_EQ(std::system(("chown 65534 " + (home / "others").string()).c_str()), 0);
    cases.push_back({"a folder of another user",
                     withBlock([&](auto& b) { b.exportDir = (home / "others").string(); }),
                     "ExportDir \"" + (home / "others").string() + "\" belongs to another user"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = Ini();
    auto connection = Connect();
    // DC2 first puts the session in kVersionSent, so the reply is the version followed by NAK for
    // the refused block.
    Bytes sent{0x12};
    sent.insert(sent.end(), c.block.begin(), c.block.end());
    EXPECT_EQ(Exchange(*connection, sent), (Bytes{1, 2, 3, 0x15}));
    EXPECT_EQ(Ini(), before);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    EXPECT_FALSE(DraftLeft(home));
  }
  // The settings held are those of the file.
  EXPECT_NE(engine_->Settings().Engine().exportDir, (home / "plain-file" / "x").string());
}

TEST_F(ParamServerTest, APeerThatLeavesMidBlockOrSaysNothingLosesItsSession) {
  Start();
  std::string before = Ini();
  auto good = BlockBytes(TwoScales(home_.Path()));
  {
    auto connection = Connect();
    Bytes half{0x12};
    // DC2 plus the first 40 bytes of the block; reading the version back shows the server is
    // inside the block before the close.
    half.insert(half.end(), good.begin(), good.begin() + 40);
    ASSERT_TRUE(connection->SendAll(half, 2s));
    uint8_t version[3];
    ASSERT_TRUE(connection->ReceiveExact(version, 2s));
  }  // closed in the middle of the block
  auto silent = Connect();
  uint8_t byte = 0;
  // The silent peer is closed once the 500 ms receive time-out runs out, so Receive gives 0 well
  // within 3 s.
  EXPECT_EQ(silent->Receive({&byte, 1}, 3s), 0) << "closed after the receive time-out";
  // The flag is cleared just after the connection is closed.
  for (int i = 0; i < 100 && server_->SessionOpen(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(server_->SessionOpen());
  EXPECT_EQ(Ini(), before);
  EXPECT_NE(LogText().find("left in the middle of the block"), std::string::npos) << LogText();
  // The server serves the next peer.
  linkformat::VersionNumbers version;
  EXPECT_EQ(Client().Status(version), LinkOutcome::kDone);
}

// A flood of refused peers writes one line and, at the end of the burst, their number.
TEST_F(ParamServerTest, PeersNotAllowedAreClosedAtAcceptAndLoggedOncePerBurst) {
  ParamServerOptions options;
  options.allowedPeers = "127.0.0.2; 10.";
  Start(options);
  constexpr int kPeers = 300;
  for (int i = 0; i < kPeers; ++i) {
    auto connection = Connect();
    uint8_t byte = 0x05;
    connection->SendAll({&byte, 1}, 2s);
    // Each peer is closed at accept without an answer, so Receive gives 0 or an error.
    EXPECT_LE(connection->Receive({&byte, 1}, 3s), 0);
  }
  // The server is stopped first, so nothing more is logged while the lines are counted.
  engine_.reset();
  auto count = [log = LogText()](const std::string& text) {
    size_t found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("| 01 |Подключение к серверу конфигурации с адреса 127.0.0.1 отклонено\r\n"), 1u)
      << LogText();
  // The first refusal has its own line; the other 299 are counted in the single line that closes
  // the burst.
  EXPECT_EQ(count("| 01 |Подключения к серверу конфигурации отклонены: ещё " +
                  std::to_string(kPeers - 1) + " за "),
            1u)
      << LogText();
}

// Judged by the names alone, so that no test ever lets a service near them.
TEST(WhyRefused, FoldersOfTheSystemAreRefusedNamingTheKey) {
  struct Case {
    const char* exportDir;
    const char* logoDir;
    const char* why;
  };
  for (const Case& c : {
           Case{"/etc", "/srv/zevra", "ExportDir \"/etc\" is a system folder"},
           Case{"/srv/zevra/in", "/etc/", "LogoDir \"/etc/\" is a system folder"},
           Case{"/srv/zevra/in", "\\usr\\share", "LogoDir \"\\usr\\share\" is a system folder"},
           Case{"/var/lib", "/srv/zevra", "ExportDir \"/var/lib\" is a folder the system shares"},
           Case{"/home", "/srv/zevra", "ExportDir \"/home\" is a folder the system shares"},
           Case{"/srv/zevra/in", "/srv/zevra", ""},
       }) {
    ConfigurationBlock block;
    block.exportDir = c.exportDir;
    block.logoDir = c.logoDir;
    block.fileMask = "*.*";
    auto why = WhyRefused(block);
    // Only the start of the reason is compared, since the reason may go on after it.
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << why;
    // A reason must be empty exactly when the case expects none.
    EXPECT_EQ(why.empty(), *c.why == '\0') << why;
  }
}

TEST(PeerAllowed, AddressesAndBeginnings) {
  struct Case {
    const char* peer;
    const char* allowed;
    bool result;
  };
  // "127." matches by beginning but not "1270.0.0.1", an entry without a trailing dot must match
  // whole, and an empty peer or an empty list never matches.
  for (Case c : {Case{"127.0.0.1", "127.", true}, Case{"127.0.0.9", "127.0.0.1", false},
                 Case{"127.0.0.1", "10.0.0.2;127.0.0.1", true}, Case{"1270.0.0.1", "127.", false},
                 Case{"127.0.0.1", "", false}, Case{"", "127.", false},
                 Case{"192.168.0.5", " 192.168.0. ", true}}) {
    EXPECT_EQ(PeerAllowed(c.peer, c.allowed), c.result) << c.peer << " in " << c.allowed;
  }
}

}  // namespace
}  // namespace configlink
