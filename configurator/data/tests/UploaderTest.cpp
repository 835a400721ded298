// The direct uploader against simulated scales on 127.30.0.N, port 2000 + N:
// its frame, the clock, the clearing of PLUs and the search.
#include "configurator/data/Uploader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <mutex>
#include <set>

#include "configurator/data/AddressForms.h"
#include "configurator/data/DirectFtp.h"
#include "configurator/data/OperationLink.h"
#include "configurator/data/ScaleSearch.h"
#include "configurator/data/SearchList.h"
#include "configurator/data/tests/UploaderFixture.h"
#include "platform/tests/support/FtpTestServer.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using namespace configurator::testing;

// 5 March 2024, 09:07: the packet of each clock form, the text record of the
// SM 120, each device answered 0 and the end 11.
TEST_F(UploaderTest, EveryModelGetsTheTimeInItsOwnForm) {
  struct Case {
    int octet;
    int type;
    Bytes packet;
  };
  const Case cases[] = {
      {21, 0, Hex("F1 4E 00 00 00 FF 00 05 03 24 00 00 09 07")},
      {22, 6, Hex("F1 4E 00 00 00 FF 00 0E 00 05 03 24 00 00 09 07")},
      {23, 1, Hex("F1 4E 00 00 00 FF 00 0E 00 05 03 24 00 00 09 07")},
      {26, 10,
       [] {
         Bytes text = Hex("F1 4E 00 00 00 01 00 18");
         for (uint8_t c : AsBytes("255,,24,3,5,9,07\r\n")) text.push_back(c);
         return text;
       }()},
      {25, 12,
       [] {
         Bytes text = Hex("F1 4E 00 00 00 01 00 18");
         for (uint8_t c : AsBytes("255,,24,3,5,9,07\r\n")) text.push_back(c);
         return text;
       }()},
  };
  std::vector<Reported> expected;
  for (const auto& c : cases) {
    AddDevice(c.octet, c.type);
    Scale(c.octet);
    expected.push_back({UploadCode::kDone, Ip(c.octet)});
  }
  expected.push_back({UploadCode::kFinished, ""});
  const Recorder all = Run(UploadCommand::kSyncTimeAll);
  EXPECT_EQ(all.reported, expected);
  EXPECT_EQ(all.started,
            (std::vector<std::string>{Ip(21) + " 1/5", Ip(22) + " 2/5", Ip(23) + " 3/5",
                                      Ip(26) + " 4/5", Ip(25) + " 5/5"}));
  for (const auto& c : cases) {
    EXPECT_EQ(PacketsOf(c.octet), std::vector<Bytes>{c.packet}) << "type " << c.type;
  }

  // The one device of command 14 gets the same packet again; the others nothing.
  const Recorder one = Run(UploadCommand::kSyncTimeDevice, Ip(22));
  EXPECT_EQ(one.reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(22)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(22), (std::vector<Bytes>{cases[1].packet, cases[1].packet}));
  EXPECT_EQ(PacketsOf(21).size(), 1u);
}

TEST_F(UploaderTest, ATargetInNoDeviceSendsNothingAndOnlyEnds) {
  AddDevice(31, 0);
  Scale(31);
  for (UploadCommand command : {UploadCommand::kSyncTimeDevice, UploadCommand::kClearGoods}) {
    const Recorder recorder = Run(command, "10.1.2.3");
    EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kFinished, ""}}));
    EXPECT_TRUE(recorder.started.empty());
  }
  EXPECT_TRUE(PacketsOf(31).empty());
  EXPECT_EQ(scales_[31]->Connections(), 0);
}

// A device that fails gets its code, and the next device is still served, all
// within the shortened waits.
TEST_F(UploaderTest, AFailedDeviceHasItsCodeAndTheNextIsStillLoaded) {
  struct Case {
    const char* what;
    std::optional<scalesim::ReplyMode> reply;  // none: no scale there
    UploadCode code;
    size_t packetsSent;  // by the failed device
  };
  const Case cases[] = {
      {"no ping answer", std::nullopt, UploadCode::kNoAnswer, 0},
      {"refused", scalesim::ReplyMode::kRefuse, UploadCode::kConnectionError, 0},
      {"answered 15 six times", scalesim::ReplyMode::kNak, UploadCode::kProtocolError, 6},
      {"silent", scalesim::ReplyMode::kSilent, UploadCode::kReceiveError, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FailingThenPlainScale(41, 0, c.reply);
    const auto started = Clock::now();
    const Recorder recorder = Run(UploadCommand::kSyncTimeAll);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(recorder.reported,
              (std::vector<Reported>{
                  {c.code, Ip(41)}, {UploadCode::kDone, Ip(42)}, {UploadCode::kFinished, ""}}));
    if (c.reply) {
      EXPECT_EQ(PacketsOf(41).size(), c.packetsSent);
    }
    EXPECT_EQ(PacketsOf(42).size(), 1u);
  }
}

// A scale that takes the record and closes, or answers with less than a byte:
// never counted as done, and the upload goes on.
TEST_F(UploaderTest, AScaleThatClosesIsNeverCountedAsDone) {
  scalesim::SimulatorOptions closing;
  closing.closeAfter = 0;
  AddDevice(43, 0);
  AddDevice(44, 10);
  Scale(43, closing);
  Scale(44, closing);
  const auto started = Clock::now();
  const Recorder recorder = Run(UploadCommand::kSyncTimeAll);
  EXPECT_LT(Clock::now() - started, 5s);
  ASSERT_EQ(recorder.reported.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    const UploadCode code = recorder.reported[i].code;
    EXPECT_TRUE(code == UploadCode::kSendError || code == UploadCode::kReceiveError)
        << static_cast<int>(code);
  }
  EXPECT_EQ(recorder.reported.back().code, UploadCode::kFinished);
}

TEST_F(UploaderTest, ClearingThePlusAcceptsAckOrE2AndGivesUpAfterThreeOtherReplies) {
  struct Case {
    scalesim::ReplyMode reply;
    UploadCode code;
    size_t packets;
  };
  const Case cases[] = {
      {scalesim::ReplyMode::kAck, UploadCode::kDone, 1},
      {scalesim::ReplyMode::kE2, UploadCode::kDone, 1},
      {scalesim::ReplyMode::kNak, UploadCode::kProtocolError, 3},
      {scalesim::ReplyMode::kSilent, UploadCode::kReceiveError, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    registry_.devices.clear();
    AddDevice(50, 0);
    AddDevice(51, 0);
    scalesim::SimulatorOptions options;
    options.reply = c.reply;
    Scale(51, options);
    const Recorder recorder = Run(UploadCommand::kClearGoods, Ip(51));
    EXPECT_EQ(recorder.reported,
              (std::vector<Reported>{{c.code, Ip(51)}, {UploadCode::kFinished, ""}}));
    EXPECT_EQ(PacketsOf(51), std::vector<Bytes>(c.packets, Hex("F2 25")));
  }
}

// The time file of an SM 120 or RM-5800 in FTP mode: its line, its name on
// the scale, a local name of the device's own, and the FTP side's outcome.
TEST_F(UploaderTest, InFtpModeTheTimeFileGoesToTheFtpSide) {
  auto ftp = std::make_shared<FakeFtp>();
  ftp->result = 1012;
  tools_.ftp = ftp;
  AddDevice(61, 10, 1);
  AddDevice(62, 12, 1);
  // A file an earlier run left for another device is not this device's.
  testsupport::WriteFileBytes(temp_ / "tmp" / "DAT0UALL.CSV", "stale");
  const Recorder recorder = Run(UploadCommand::kSyncTimeAll);
  const std::string line = "255,0,24,3,5,9,07,,\r\n";
  EXPECT_EQ(ftp->puts, (std::vector<FakeFtp::Call>{{Ip(61), 10, 13, "DAT0DALL.CSV", line},
                                                   {Ip(62), 12, 13, "DAT0UALL.CSV", line}}));
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kFtpTransfer, Ip(61)},
                                                      {UploadCode::kFtpTransfer, Ip(62)},
                                                      {UploadCode::kFinished, ""}}));

  tools_.ftp = nullptr;
  EXPECT_EQ(Run(UploadCommand::kSyncTimeDevice, Ip(62)).reported,
            (std::vector<Reported>{{UploadCode::kFtpError, Ip(62)}, {UploadCode::kFinished, ""}}));
}

// Command 10 on the scales that take records: the three rows (the empty one
// as a blank), their settings, then the shop name with the alignment font byte
// of the model.
TEST_F(UploaderTest, ScrollRowsTheirSettingsAndTheShopNameReachARecordScale) {
  ScrollRows& scroll = registry_.settings.scroll;
  scroll.rows = {"Sale!", "", "Offers"};
  scroll.types = {0, 0, 4};
  scroll.speeds = {2, 2, 1};
  ShopNames& shop = registry_.settings.shop;
  shop.lines[0] = "Shop";
  shop.fonts[0] = 3;
  shop.alignment = 1;
  struct Case {
    int octet;
    int type;
    Bytes shopName;
  };
  const Case cases[] = {{141, 0, Hex("F1 3D 00 00 00 01 00 0F 00 11 43 04 53 68 6F 70 0C")},
                        {142, 1, Hex("F1 3D 00 00 00 01 00 0F 00 11 03 04 53 68 6F 70 0C")}};
  for (const auto& c : cases) {
    AddDevice(c.octet, c.type);
    Scale(c.octet);
  }
  const Recorder recorder = Run(UploadCommand::kScrollAndShop);
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kDone, Ip(141)},
                                                      {UploadCode::kDone, Ip(142)},
                                                      {UploadCode::kFinished, ""}}));
  for (const auto& c : cases) {
    EXPECT_EQ(PacketsOf(c.octet),
              (std::vector<Bytes>{Hex("F1 3F 00 00 00 01 00 0D 05 53 61 6C 65 21 00"),
                                  Hex("F1 3F 00 00 00 02 00 09 01 20 00"),
                                  Hex("F1 3F 00 00 00 03 00 0E 06 4F 66 66 65 72 73 00"),
                                  Hex("F1 40 00 00 00 01 00 15 00 01 00 01 02 00 00 00 01 02 "
                                      "00 03 01 00 01"),
                                  c.shopName}))
        << "type " << c.type;
  }
}

// With no scroll messages a record scale has both files cleared, then gets its
// shop name; the SM 120 over TCP gets no scroll texts and only the shop texts
// of lines that are not blank.
TEST_F(UploaderTest, NoScrollMessagesClearsTheScrollFilesBeforeTheShopName) {
  registry_.settings.scroll.noScrollMessages = true;
  ShopNames& shop = registry_.settings.shop;
  shop.lines[1] = "AB";
  shop.fonts = {9, 5, 9, 9, 9, 9, 9, 9};
  AddDevice(143, 0);
  Scale(143);
  AddDevice(144, 10);
  Scale(144);
  const Recorder recorder = Run(UploadCommand::kScrollAndShop);
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kDone, Ip(143)},
                                                      {UploadCode::kDone, Ip(143)},
                                                      {UploadCode::kDone, Ip(144)},
                                                      {UploadCode::kFinished, ""}}));
  // Line 1 is written as a blank, ended by 0D since line 2 follows.
  EXPECT_EQ(PacketsOf(143),
            (std::vector<Bytes>{Hex("F2 3F"), Hex("F2 40"),
                                Hex("F1 3D 00 00 00 01 00 11 00 11 09 01 20 0D 05 02 41 42 0C")}));
  Bytes first = Hex("F1 3D 00 00 01 01 00 0D");
  for (uint8_t c : AsBytes("1,1,2\r\n")) first.push_back(c);
  Bytes line2 = Hex("F1 3D 00 00 01 02 00 14");
  for (uint8_t c : AsBytes("1,2,0,5,\"AB\"\r\n")) line2.push_back(c);
  EXPECT_EQ(PacketsOf(144), (std::vector<Bytes>{first, line2}));
}

// An RM-5800 in FTP mode: the scroll files, then the shop name file with the
// scroll files written this time; without scroll messages only the shop name.
TEST_F(UploaderTest, AnFtpScalesScrollAndShopFilesGoToTheFtpSide) {
  auto ftp = std::make_shared<FakeFtp>();
  tools_.ftp = ftp;
  registry_.settings.scroll.rows = {"A", "B", "C"};
  registry_.settings.scroll.types = {1, 1, 9};
  registry_.settings.shop.lines[0] = "Shop";
  registry_.settings.shop.fonts[0] = 4;
  AddDevice(163, 12, 1);
  const std::string rows = "00000001000d1,,A,\r\n00000002000d2,,B,\r\n00000003000d3,,C,\r\n";
  const std::string settings = "0000000100231,0,0,1,1,0,0,2,1,0,0,3,1,0\r\n";
  const std::string shop = "1,1,2\r\n1,1,0,4,\"Shop\"\r\n";
  EXPECT_EQ(Run(UploadCommand::kScrollAndShop).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(163)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(ftp->puts, (std::vector<FakeFtp::Call>{{Ip(163), 12, 20, "SCM0UALL.CSV", rows},
                                                   {Ip(163), 12, 20, "SCS0UALL.CSV", settings},
                                                   {Ip(163), 12, 7, "SHP0UALL.CSV", shop},
                                                   {Ip(163), 12, 7, "SCM0UALL.CSV", rows},
                                                   {Ip(163), 12, 7, "SCS0UALL.CSV", settings}}));

  ftp->puts.clear();
  registry_.settings.scroll.noScrollMessages = true;
  ftp->result = 1012;
  EXPECT_EQ(
      Run(UploadCommand::kScrollAndShop).reported,
      (std::vector<Reported>{{UploadCode::kFtpTransfer, Ip(163)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(ftp->puts, (std::vector<FakeFtp::Call>{{Ip(163), 12, 7, "SHP0UALL.CSV", shop}}));
}

// The real FTP side against an FTP server on the scale's address: the files
// land in the login folder of the model's account; a refused put is 23.
TEST_F(UploaderTest, AnRm5800InFtpModeReceivesItsFilesFromTheFtpServer) {
  const std::filesystem::path disk = temp_ / "disk";
  std::filesystem::create_directories(disk);
  const media::FtpAccount account = registry_.settings.ftpLogins.files5800;
  auto server =
      platform::testing::FtpTestServer::Start(Ip(164), 0, {{account.user, account.password, disk}});
  ASSERT_NE(server, nullptr);
  registry_.settings.ftpPort = server->Port();
  registry_.settings.ftpTimeout = 5;
  registry_.settings.scroll.rows = {"A", "B", "C"};
  registry_.settings.shop.lines[0] = "Shop";
  tools_.ftp = std::make_shared<DirectFtp>(media::FtpRetryTiming{.pause = 10ms, .window = 50ms});
  AddDevice(164, 12, 1);
  EXPECT_EQ(Run(UploadCommand::kScrollAndShop).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(164)}, {UploadCode::kFinished, ""}}));
  EXPECT_EQ(testsupport::ReadFileBytes(disk / "SHP0UALL.CSV"), "1,1,2\r\n1,1,0,0,\"Shop\"\r\n");
  EXPECT_EQ(testsupport::ReadFileBytes(disk / "SCS0UALL.CSV"),
            "0000000100231,0,0,1,0,0,0,2,0,0,0,3,0,0\r\n");
  EXPECT_TRUE(std::filesystem::exists(disk / "SCM0UALL.CSV"));

  // A folder in the way of the shop name file: the scale refuses the put.
  std::filesystem::remove(disk / "SHP0UALL.CSV");
  std::filesystem::create_directories(disk / "SHP0UALL.CSV");
  EXPECT_EQ(
      Run(UploadCommand::kScrollAndShop).reported,
      (std::vector<Reported>{{UploadCode::kFtpTransfer, Ip(164)}, {UploadCode::kFinished, ""}}));
}

// In hidden mode a scale that cannot be reached ends the operation with 2
// before any shop name is sent.
TEST_F(UploaderTest, HiddenModeEndsCommand10AtTheFirstFailure) {
  AddDevice(145, 0);
  AddDevice(146, 0);
  Scale(146);
  unreachable_.insert(Ip(145));
  Recorder recorder;
  TUploader uploader({UploadCommand::kScrollAndShop, "", registry_, true}, tools_, recorder,
                     cancelled_);
  uploader.Execute();
  EXPECT_EQ(uploader.ReturnValue(), 2);
  EXPECT_EQ(recorder.reported,
            (std::vector<Reported>{{UploadCode::kNoAnswer, Ip(145)}, {UploadCode::kFinished, ""}}));
  EXPECT_TRUE(PacketsOf(146).empty());
}

// What hidden mode leaves for the service: an FTP failure is 19 whichever
// operation met it, and a failure the operation names no code for is the code
// reported, never success. Nothing is served after it.
TEST_F(UploaderTest, HiddenModeLeavesAFailureCodeForEveryFailure) {
  struct Case {
    const char* what;
    UploadCommand command;
    int type;
    int ftpMode;
    int ftpResult;
    bool noScrollMessages;
    int returnValue;
  };
  const Case cases[] = {
      {"time file refused", UploadCommand::kSyncTimeAll, 10, 1, 1012, false, 19},
      {"no FTP session", UploadCommand::kSyncTimeAll, 12, 1, 1009, false, 19},
      {"scroll files refused", UploadCommand::kScrollAndShop, 12, 1, 1008, false, 19},
      {"scroll files not cleared", UploadCommand::kScrollAndShop, 0, 0, 0, true, 5},
      {"scroll records not taken", UploadCommand::kScrollAndShop, 0, 0, 0, false, 3},
  };
  scalesim::SimulatorOptions refusing;
  refusing.reply = scalesim::ReplyMode::kNak;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registry_.devices.clear();
    scales_.clear();
    AddDevice(147, c.type, c.ftpMode);
    AddDevice(148, c.type, c.ftpMode);
    Scale(147, refusing);
    Scale(148);
    auto ftp = std::make_shared<FakeFtp>();
    ftp->result = c.ftpResult;
    tools_.ftp = ftp;
    registry_.settings.scroll.noScrollMessages = c.noScrollMessages;
    Recorder recorder;
    TUploader uploader({c.command, "", registry_, true}, tools_, recorder, cancelled_);
    uploader.Execute();
    EXPECT_EQ(uploader.ReturnValue(), c.returnValue);
    EXPECT_EQ(recorder.started, std::vector<std::string>{Ip(147) + " 1/2"});
    EXPECT_TRUE(PacketsOf(148).empty());
  }
}

// The frame's device loop: every device in registry order, but in hidden mode
// none after the first failure, and none after a cancel.
TEST_F(UploaderTest, TheDeviceLoopStopsAtTheFirstFailureInHiddenModeAndAfterACancel) {
  for (int octet : {1, 2, 3}) AddDevice(octet, 0);
  struct Case {
    bool hidden;
    bool cancelAfterFirst;
    std::vector<std::string> served;
  };
  const Case cases[] = {
      {false, false, {Ip(1), Ip(2), Ip(3)}},
      {true, false, {Ip(1)}},
      {false, true, {Ip(1)}},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    std::atomic<bool> cancelled = false;
    TUploader uploader({UploadCommand::kSyncTimeAll, "", registry_, c.hidden}, tools_, recorder,
                       cancelled);
    std::vector<std::string> served;
    uploader.ForEachDevice([](const DeviceFields&) { return true; },
                           [&](const DeviceFields& device) {
                             served.push_back(device.ip);
                             uploader.SetReturnValue(2);
                             if (c.cancelAfterFirst) cancelled = true;
                           });
    EXPECT_EQ(served, c.served) << c.hidden << c.cancelAfterFirst;
  }
}

// The old records of each marked picture slot are deleted one by one until the
// scale refuses one; the step itself never fails.
TEST_F(UploaderTest, OldPictureRecordsAreDeletedSlotBySlot) {
  AddDevice(91, 0);
  auto deletes = [](uint8_t bcdSlot, uint8_t count) {
    std::vector<Bytes> packets;
    for (uint8_t record = 0; record < count; ++record) {
      packets.push_back({0xF3, 0x37, 0x00, bcdSlot, 0x00, record});
    }
    return packets;
  };
  struct Case {
    scalesim::ReplyMode reply;
    std::vector<Bytes> packets;
  };
  std::vector<Bytes> all = deletes(0x01, 7);
  for (auto& packet : deletes(0x10, 7)) all.push_back(packet);
  const Case cases[] = {
      {scalesim::ReplyMode::kE2, all},
      {scalesim::ReplyMode::kNak, {Hex("F3 37 00 01 00 00"), Hex("F3 37 00 10 00 00")}},
  };
  for (const auto& c : cases) {
    scalesim::SimulatorOptions options;
    options.reply = c.reply;
    Scale(91, options);
    Recorder recorder;
    TUploader uploader({UploadCommand::kSyncTimeAll, "", registry_, false}, tools_, recorder,
                       cancelled_);
    uploader.SelectDevice(registry_.devices.front());
    ASSERT_TRUE(uploader.Connect(true));
    uploader.PictureSlotsToDelete()[1] = true;
    uploader.PictureSlotsToDelete()[10] = true;
    uploader.DeletePictureRecords();
    uploader.Disconnect();
    EXPECT_EQ(PacketsOf(91), c.packets);
    EXPECT_TRUE(recorder.reported.empty());
  }
}

TEST(UploaderAddressTest, TheAddressAndPortOfADevice) {
  struct Case {
    bool usePrefix;
    int socketPort;
    std::string ip;
    std::string address;
    int port;
  };
  const Case cases[] = {
      {true, 2000, "192.168.1.23", "10.0.0.23", 2023},
      {false, 2000, "192.168.1.23", "192.168.1.23", 2023},
      {false, 3000, "192.168.1.250", "192.168.1.250", 3250},
  };
  for (const auto& c : cases) {
    RegistrySnapshot registry;
    registry.settings.usePrefix = c.usePrefix;
    registry.settings.ipPrefix = "10.0.0";
    registry.settings.socketPort = c.socketPort;
    Recorder recorder;
    std::atomic<bool> cancelled = false;
    TUploader uploader({UploadCommand::kSyncTimeAll, "", registry, false}, {}, recorder, cancelled);
    DeviceFields device;
    device.ip = c.ip;
    uploader.SelectDevice(device);
    EXPECT_EQ(uploader.Address(), c.address) << c.ip;
    EXPECT_EQ(uploader.Port(), c.port) << c.ip;
  }
}

// The packets the frame builds from hex records, and the records it cuts.
TEST(UploaderPacketTest, RecordsAreCutAndBuiltIntoPacketsOfTheirDataFile) {
  RegistrySnapshot registry;
  Recorder recorder;
  std::atomic<bool> cancelled = false;
  TUploader uploader({UploadCommand::kSyncTimeAll, "", registry, false}, {}, recorder, cancelled);
  DeviceFields device;
  device.ip = "10.0.0.5";

  struct Case {
    int deviceType;
    RecordKind kind;
    std::string record;
    Bytes packet;
  };
  const Case cases[] = {
      {0, RecordKind::kLabelFormat, "000000010008ABCD", Hex("F1 34 00 00 00 01 00 08 AB CD")},
      {3, RecordKind::kLogo, "000000010007ab", Hex("F1 37 00 00 00 01 00 07 AB")},
      {0, RecordKind::kLogo, "000000010007AB", Hex("F1 36 00 00 00 01 00 07 AB")},
      {10, RecordKind::kPictures, "000000010006", Hex("F1 37 00 00 00 01 00 06")},
      {11, RecordKind::kPictures, "000000010006", Hex("F1 36 00 00 00 01 00 06")},
      {0, RecordKind::kShopName, "000000010006", Hex("F1 3D 00 00 00 01 00 06")},
      {11, RecordKind::kLabelTexts5300, "000000010006", Hex("F1 DB 00 00 00 01 00 06")},
      // Time records are their whole text, whatever their length field says.
      {0, RecordKind::kTimeAll, "000000FF00050324", Hex("F1 4E 00 00 00 FF 00 05 03 24")},
  };
  for (const auto& c : cases) {
    device.deviceType = c.deviceType;
    uploader.SelectDevice(device);
    uploader.SetRecordKind(c.kind);
    const size_t length = uploader.BuildPacket(c.record);
    EXPECT_EQ(Bytes(uploader.Packet().begin(), uploader.Packet().begin() + length), c.packet)
        << c.record;
  }
  EXPECT_TRUE(recorder.reported.empty());

  // A record shorter than its length field, or too short for one: 7 and no packet.
  uploader.SetRecordKind(RecordKind::kLabelFormat);
  for (const char* record : {"000000010008AB", "0000000100"}) {
    EXPECT_EQ(uploader.BuildPacket(record), 0u) << record;
  }
  EXPECT_EQ(recorder.reported.size(), 2u);
  EXPECT_EQ(recorder.reported.back().code, UploadCode::kInternalError);

  // Records without separators, the last one followed by CR LF; a length
  // below 6 is a record of its header alone.
  uploader.Records().clear();
  EXPECT_TRUE(uploader.CutHexRecords("000000010008ABCD000000020004000000030007EE\r\n"));
  EXPECT_EQ(uploader.Records(),
            (std::vector<std::string>{"000000010008ABCD", "000000020004", "000000030007EE"}));
  // A file of several lines: the line ends between records are passed over.
  uploader.Records().clear();
  EXPECT_TRUE(uploader.CutHexRecords("000000010008ABCD\r\n000000020004\n\r\n"));
  EXPECT_EQ(uploader.Records(), (std::vector<std::string>{"000000010008ABCD", "000000020004"}));
  uploader.Records().clear();
  EXPECT_FALSE(uploader.CutHexRecords("000000010008ABCD00000002000AABCD\r\n"));
  EXPECT_EQ(recorder.reported.back().code, UploadCode::kInternalError);
}

TEST(UploaderPacketTest, FtpResultsBecomeUploadCodes) {
  const std::pair<int, UploadCode> cases[] = {
      {0, UploadCode::kDone},          {1008, UploadCode::kFtpConnection},
      {1009, UploadCode::kFtpSession}, {1012, UploadCode::kFtpTransfer},
      {1011, UploadCode::kFtpError},   {-1, UploadCode::kFtpError},
  };
  for (const auto& [result, code] : cases) {
    EXPECT_EQ(TUploader::FtpResultToCode(result), code) << result;
  }
}

TEST(ScaleSearchTest, TheKindOfAScaleComesFromItsReply) {
  auto reply = [](size_t size, const std::map<size_t, uint8_t>& bytes) {
    Bytes out(size, 0x11);
    for (auto [at, value] : bytes) out.at(at) = value;
    return out;
  };
  struct Case {
    const char* what;
    Bytes reply;
    int kind;
  };
  const Case cases[] = {
      {"E2 first", Hex("E2"), 9},
      {"E2 first of many", reply(200, {{0, 0xE2}}), 9},
      {"both halves 0", reply(200, {{148, 0x10}, {149, 0x01}}), 1},
      {"low half of 148 set", reply(200, {{148, 0x01}, {149, 0x01}}), 0},
      {"high half of 149 set", reply(200, {{148, 0x10}, {149, 0x10}}), 0},
      // Bytes that did not come count as 0.
      {"reply ends before 148", reply(10, {}), 1},
      {"reply ends at 149", reply(149, {{148, 0x10}}), 1},
      {"reply ends at 149, 148 set", reply(149, {{148, 0x01}}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleKindOfReply(c.reply), c.kind) << c.what;
}

// Octets 10 to 12 where only 11 answers E2: one line, in the program folder.
TEST_F(UploaderTest, TheSearchListsTheScalesThatAnsweredInOrder) {
  registry_.settings.autoIpFrom = 10;
  registry_.settings.autoIpTo = 12;
  scalesim::SimulatorOptions e2;
  e2.searchReply = scalesim::SearchReply::kE2;
  Scale(11, e2);
  const Recorder recorder = Run(UploadCommand::kSearch);
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kFinished, ""}}));
  EXPECT_EQ(testsupport::ReadFileBytes(registry_.programFolder / kSearchListName),
            Ip(11) + ";9\r\n");
  EXPECT_EQ(PacketsOf(11), std::vector<Bytes>{Hex("F7 4F 00 00 00 00")});
  EXPECT_FALSE(std::filesystem::exists(kSearchListName));

  // Every kind, and those that do not answer left out: no ping answer, a
  // refusal, silence, a close.
  registry_.settings.autoIpFrom = 70;
  registry_.settings.autoIpTo = 110;
  scalesim::SimulatorOptions kind0, kind1, silent, closing, refusing;
  kind1.searchReply = scalesim::SearchReply::kKind1;
  silent.reply = scalesim::ReplyMode::kSilent;
  closing.closeAfter = 0;
  refusing.reply = scalesim::ReplyMode::kRefuse;
  Scale(108, e2);
  Scale(71, kind1);
  Scale(103, kind0);
  Scale(72, silent);
  Scale(73, closing);
  Scale(74, refusing);
  Scale(75);
  unreachable_.insert(Ip(75));
  const auto started = Clock::now();
  Run(UploadCommand::kSearch);
  EXPECT_LT(Clock::now() - started, 3s);
  EXPECT_EQ(testsupport::ReadFileBytes(registry_.programFolder / kSearchListName),
            Ip(71) + ";1\r\n" + Ip(103) + ";0\r\n" + Ip(108) + ";9\r\n");
  EXPECT_TRUE(PacketsOf(75).empty());
}

// The link runs the uploader on a thread of its own and hands its progress
// over as signals; a cancel ends it after the device being served.
class ServiceUploadTest : public UploaderTest {
 protected:
  // The scales here are slow on purpose: their replies must still count.
  ServiceUploadTest() { tools_.timeouts.receive = 3s; }

  int argc_ = 1;
  char name_[16] = "tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  ConfiguratorLog log_{temp_ / kLogFileName};
};

TEST_F(ServiceUploadTest, TheLinkSignalsEachDeviceAndTheEndAndStopsWhenCancelled) {
  AddDevice(81, 0);
  AddDevice(82, 0);
  AddDevice(83, 0);
  scalesim::SimulatorOptions slow;
  slow.latency = 300ms;
  for (int octet : {81, 82, 83}) Scale(octet, slow);
  ServiceOperationLink link(log_, tools_);
  QSignalSpy started(&link, &OperationLink::DeviceStarted);
  QSignalSpy results(&link, &OperationLink::UploadResult);

  link.StartUpload(UploadCommand::kSyncTimeAll, "", registry_);
  EXPECT_TRUE(link.Busy());
  EXPECT_EQ(link.LastCommand(), UploadCommand::kSyncTimeAll);
  QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
  link.Cancel();
  QTRY_VERIFY_WITH_TIMEOUT(!link.Busy(), 5000);
  ASSERT_EQ(results.count(), 2);
  EXPECT_EQ(results.at(0).at(0).value<UploadCode>(), UploadCode::kDone);
  EXPECT_EQ(results.at(0).at(1).value<quint32>(), NumberToInAddr(*IpToNumber(Ip(81))));
  EXPECT_EQ(results.at(1).at(0).value<UploadCode>(), UploadCode::kFinished);
  EXPECT_EQ(started.count(), 1);
  EXPECT_TRUE(PacketsOf(82).empty());

  // The next upload runs to its end.
  link.StartUpload(UploadCommand::kSyncTimeAll, "", registry_);
  QTRY_VERIFY_WITH_TIMEOUT(!link.Busy(), 10000);
  EXPECT_EQ(started.count(), 4);
  EXPECT_EQ(results.count(), 2 + 4);
  EXPECT_EQ(results.at(5).at(0).value<UploadCode>(), UploadCode::kFinished);
  EXPECT_EQ(PacketsOf(83).size(), 1u);
}

// The record number of a packet to a data file: bytes 2 to 5 in BCD.
int RecordNumberOf(const Bytes& packet) {
  int number = 0;
  for (size_t i = 2; i < 6 && i < packet.size(); ++i) {
    number = number * 100 + (packet[i] >> 4) * 10 + (packet[i] & 0x0F);
  }
  return number;
}

// A key packet: the record's first 12 bytes as given, then 32 zero bytes.
Bytes KeyPacket(const std::string& head) {
  Bytes packet = Hex(head);
  packet.resize(packet.size() + 32, 0x00);
  return packet;
}

// Command 5: each device with a stored layout gets the keys of its own, in its
// model's record numbers; the SM 120 as text records; a device without a
// stored layout gets nothing, not even a connection.
TEST_F(UploaderTest, EachDeviceWithAStoredLayoutGetsItsKeys) {
  TDigiLayout thirtyTwo(2, false);
  thirtyTwo.id = 1;
  thirtyTwo.keys.GetOrAddKey(1).code = 123;
  TDigiLayout bound(0, false);
  bound.id = 2;
  bound.bindkey = 1;
  registry_.layouts = {thirtyTwo, bound};
  struct Case {
    int octet;
    int type;
    int layout;
  };
  const Case cases[] = {{201, 0, 1},  {202, 6, 1},  {203, 0, 2},
                        {204, 10, 1}, {205, 0, -1}, {206, 0, 9}};
  for (const Case& c : cases) {
    AddDevice(c.octet, c.type);
    registry_.devices.back().layoutNumber = c.layout;
    Scale(c.octet);
  }
  const Recorder recorder = Run(UploadCommand::kKeyboardLayouts);
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kDone, Ip(201)},
                                                      {UploadCode::kDone, Ip(202)},
                                                      {UploadCode::kDone, Ip(203)},
                                                      {UploadCode::kDone, Ip(204)},
                                                      {UploadCode::kFinished, ""}}));
  EXPECT_EQ(recorder.started.back(), Ip(204) + " 4/4");

  const std::vector<Bytes> type0 = PacketsOf(201);
  ASSERT_EQ(type0.size(), 32u);
  for (size_t i = 0; i < type0.size(); ++i) {
    EXPECT_EQ(RecordNumberOf(type0[i]), static_cast<int>(i) + 1);
  }
  EXPECT_EQ(type0[0], KeyPacket("F1 41 00 00 00 01 00 2C 00 00 01 23 00 00"));
  EXPECT_EQ(type0[1], KeyPacket("F1 41 00 00 00 02 00 2C 00 00 00 00 00 00"));
  EXPECT_EQ(type0[30], KeyPacket("F1 41 00 00 00 31 00 2C 00 00 00 10 01 00"));
  EXPECT_EQ(type0[31], KeyPacket("F1 41 00 00 00 32 00 2C 00 00 00 11 01 00"));

  const std::vector<Bytes> sm100 = PacketsOf(202);
  std::vector<int> records;
  for (const Bytes& packet : sm100) records.push_back(RecordNumberOf(packet));
  EXPECT_EQ(records,
            (std::vector<int>{13, 14, 15, 16, 17, 18, 9,  10, 26, 27, 28, 29, 11, 12, 19, 20,
                              38, 39, 21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36, 37, 40}));
  EXPECT_EQ(sm100[0], KeyPacket("F1 41 00 00 00 13 00 2C 00 00 01 23 00 00"));

  const std::vector<Bytes> operatorKey = PacketsOf(203);
  ASSERT_EQ(operatorKey.size(), 56u);
  EXPECT_EQ(operatorKey[53], KeyPacket("F1 41 00 00 00 54 00 2C 00 00 00 4B 01 00"));

  const std::vector<Bytes> sm120 = PacketsOf(204);
  ASSERT_EQ(sm120.size(), 32u);
  Bytes first = Hex("F1 41 00 00 00 01 00 14");
  for (uint8_t c : AsBytes("0,1,0,123,0,\r\n")) first.push_back(c);
  EXPECT_EQ(sm120[0], first);
  Bytes last = Hex("F1 41 00 00 00 32 00 14");
  for (uint8_t c : AsBytes("0,32,0,17,1,\r\n")) last.push_back(c);
  EXPECT_EQ(sm120[31], last);

  EXPECT_EQ(scales_[205]->Connections(), 0);
  EXPECT_EQ(scales_[206]->Connections(), 0);
}

// A key whose code cannot be sent is an internal error: that device gets
// nothing, the next is still loaded.
TEST_F(UploaderTest, AKeyCodeThatDoesNotFitFailsItsDeviceWith7) {
  TDigiLayout tooLong(2, false);
  tooLong.id = 1;
  tooLong.keys.GetOrAddKey(4).code = 1234567;
  TDigiLayout fine(2, false);
  fine.id = 2;
  registry_.layouts = {tooLong, fine};
  AddDevice(207, 0);
  registry_.devices.back().layoutNumber = 1;
  Scale(207);
  AddDevice(208, 0);
  registry_.devices.back().layoutNumber = 2;
  Scale(208);
  const Recorder recorder = Run(UploadCommand::kKeyboardLayouts);
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kInternalError, Ip(207)},
                                                      {UploadCode::kDone, Ip(208)},
                                                      {UploadCode::kFinished, ""}}));
  EXPECT_TRUE(PacketsOf(207).empty());
  EXPECT_EQ(PacketsOf(208).size(), 32u);
}

// Command 11: every operator to every device, as records 150000 + ID of file 44.
TEST_F(UploaderTest, EveryDeviceGetsEveryOperator) {
  registry_.operators = {
      {.id = 1, .name = testsupport::W("Петров"), .pwd = "123456", .minplu = 1, .maxplu = 500},
      {.id = 2, .name = "AB", .pwd = "7", .minplu = 10, .maxplu = 999999}};
  AddDevice(211, 0);
  Scale(211);
  AddDevice(212, 10);
  Scale(212);
  const Recorder recorder = Run(UploadCommand::kOperators);
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kDone, Ip(211)},
                                                      {UploadCode::kDone, Ip(212)},
                                                      {UploadCode::kFinished, ""}}));
  const std::vector<Bytes> expected{
      Hex("F1 44 00 15 00 01 00 2A 8F A5 E2 E0 AE A2 20 20 20 20 20 20 20 20 20 20 "
          "00 06 00 00 00 00 00 12 34 56 00 00 00 00 00 01 00 00 05 00"),
      Hex("F1 44 00 15 00 02 00 2A 41 42 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
          "00 06 00 00 00 00 00 00 00 07 00 00 00 00 00 10 00 99 99 99")};
  EXPECT_EQ(PacketsOf(211), expected);
  EXPECT_EQ(PacketsOf(212), expected);

  // No operators: every device is done at once.
  registry_.operators.clear();
  EXPECT_EQ(Run(UploadCommand::kOperators).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(211)},
                                   {UploadCode::kDone, Ip(212)},
                                   {UploadCode::kFinished, ""}}));
  EXPECT_EQ(PacketsOf(211).size(), 2u);
}

// One operator without a decimal password stops the list for every device,
// named in the log by its ID alone; no password reaches the log.
TEST_F(UploaderTest, AnOperatorWithoutADecimalPasswordFailsEveryDeviceWith7) {
  registry_.operators = {{.id = 1, .name = "A", .pwd = "98765"},
                         {.id = 2, .name = "B", .pwd = "4x"}};
  AddDevice(213, 0);
  Scale(213);
  AddDevice(214, 0);
  Scale(214);
  ConfiguratorLog log(temp_ / kLogFileName);
  Recorder recorder;
  TUploader({UploadCommand::kOperators, {}, registry_, false}, tools_, recorder, cancelled_, &log)
      .Execute();
  EXPECT_EQ(recorder.reported, (std::vector<Reported>{{UploadCode::kInternalError, Ip(213)},
                                                      {UploadCode::kInternalError, Ip(214)},
                                                      {UploadCode::kFinished, ""}}));
  EXPECT_TRUE(PacketsOf(213).empty());
  EXPECT_TRUE(PacketsOf(214).empty());
  const std::string logged = testsupport::ReadFileBytes(log.Path());
  EXPECT_NE(logged.find("operator 2"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("98765"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("4x"), std::string::npos) << logged;
}

// Without the prefix mode the operators go to the device's own address, not
// to the prefix's scale of the same number.
TEST_F(UploaderTest, WithoutThePrefixModeOperatorsGoToTheDevicesOwnAddress) {
  registry_.settings.usePrefix = false;
  registry_.settings.ipPrefix = "127.31.0";
  registry_.operators = {{.id = 5, .name = "A", .pwd = "1"}};
  AddDevice(215, 0);
  Scale(215);
  EXPECT_EQ(Run(UploadCommand::kOperators).reported,
            (std::vector<Reported>{{UploadCode::kDone, Ip(215)}, {UploadCode::kFinished, ""}}));
  ASSERT_EQ(PacketsOf(215).size(), 1u);
  EXPECT_EQ(RecordNumberOf(PacketsOf(215)[0]), 150005);
}

}  // namespace
}  // namespace configurator
