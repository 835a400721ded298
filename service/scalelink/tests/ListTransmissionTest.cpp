/*
 * Tests how a scale link turns upload lists of PLU lines, deletions and time lines into scale
 * packets, file lines or transport calls, and how it reports refusals and dropped connections as
 * result codes and log lines. The free tests check the packet builders directly against hex bytes.
 * The fixture connects a simulated scale, builds a transport for TCP or FTP mode and a
 * ListTransmitter over it with a fixed clock, then reads back what the simulator received and what
 * the service logged. RecordingTransport stands in for the real transport where a test needs to
 * see the calls rather than the bytes.
 */
#include "service/scalelink/ListTransmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

using scalesim::ReplyMode;
using testing::Hex;
using testing::SimulatedScale;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;
using testsupport::W;

// Record number of a PLU packet as the scale reads it (4 BCD bytes).
int RecordNumber(const Bytes& packet) {
  int number = 0;
  // Each byte adds two decimal digits, high nibble as tens and low nibble as units, and the
  // running number shifts left by two digits first: bytes 00 99 99 97 give 0, 99, 9999, 999997.
  // The packet needs at least six bytes.
  for (size_t i = 2; i < 6; ++i) number = number * 100 + (packet[i] >> 4) * 10 + (packet[i] & 15);
  return number;
}

// Import type 0 reads twelve packed digits and type 1 or 2 reads separated fields after a leading
// separator. Both keep only the last two digits of the year. An empty or separator-less line falls
// back to the clock, and type 3 yields all zeros.
TEST(ListRecordsTest, TimeLinesByImportType) {
  const platform::LocalDateTime now{2026, 12, 13, 1, 2, 3, 4};
  struct Case {
    const char* line;
    int importType;
    std::optional<std::array<int, 5>> time;
  };
  const Case cases[] = {
      {"202401151030", 0, std::array{24, 1, 15, 10, 30}},
      {"20240115103", 0, std::nullopt},  // 11 digits
      {"2024011510x0", 0, std::nullopt},
      {"", 0, std::array{26, 12, 13, 1, 2}},  // empty: now
      {";2024;01; 15 ;10;30", 1, std::array{24, 1, 15, 10, 30}},
      {";2024;01;15;10;30;99", 2, std::array{24, 1, 15, 10, 30}},
      {"202401151030", 1, std::array{26, 12, 13, 1, 2}},  // no separator: now
      {";x", 1, std::array{26, 12, 13, 1, 2}},            // one field: now
      {";2024;01;15", 1, std::nullopt},                   // fewer than five fields
      {";2024;01;15;ten;30", 1, std::nullopt},
      {";2024;01;15;10;30", 3, std::array{0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The same fixed clock serves every case, so each fallback is 26, 12, 13, 1, 2.
    auto time = DecodeTimeRecord(c.line, c.importType, ';', now);
    ASSERT_EQ(time.has_value(), c.time.has_value()) << c.line;
    if (time) {
      // Only year, month, day, hour and minute are compared; seconds and the clock's last field
      // play no part here.
      EXPECT_EQ((std::array{time->year, time->month, time->day, time->hour, time->minute}), *c.time)
          << c.line;
    }
  }
}

TEST(ListRecordsTest, TimePacketsAndText) {
  ScaleTime time{24, 1, 15, 10, 30};
  // Day, month, year, 00 00, hour, minute, each two BCD digits.
  EXPECT_EQ(TimePacket(time, TimeRecordKind::kBcd),
            Hex("F1 4E 00 00 00 FF 00 15 01 24 00 00 10 30"));
  // The bench carries a record length 000E before them.
  EXPECT_EQ(TimePacket(time, TimeRecordKind::kBcdWithLength),
            Hex("F1 4E 00 00 00 FF 00 0E 00 15 01 24 00 00 10 30"));
  // The text form has no leading zeros and leaves the second field empty, unlike the BCD packet.
  EXPECT_EQ(TimeText(time), "255,,24,1,15,10,30\r\n");
  // TimePacket yields nothing testable as true when a field needs more than two decimal digits.
  EXPECT_FALSE(TimePacket({24, 1, 15, 100, 30}, TimeRecordKind::kBcd)) << "hour 100 has no BCD";
}

TEST(ListRecordsTest, ThanksRecord) {
  // "Спасибо" (D1 EF E0 F1 E8 E1 EE): data 03 15, 21 dots, 0D 03, length 07, the
  // text, 0D 03 15, 21 dots, 0C = 58 bytes; record length 58 + 8 = 66 = 0042.
  const std::string dots = "2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E 2E";
  EXPECT_EQ(ThanksRecord(W("Спасибо")),
            Hex("F1 3A 00 00 00 01 00 42 00 00 03 15" + dots + "0D 03 07 D1 EF E0 F1 E8 E1 EE" +
                "0D 03 15" + dots + "0C"));
  // 300 characters: the first 253 and the last one, length byte FE.
  std::string long_text = std::string(299, 'a') + "z";
  // 299 'a' and a closing 'z' make 300 characters, more than fit, so the middle is dropped.
  Bytes record = ThanksRecord(long_text);
  // Eight header bytes, two zero bytes, 03 15, 21 dots and 0D 03 come before the length byte,
  // which puts it at 35; FE is 254, the number of text bytes kept.
  EXPECT_EQ(record[10 + 25], 0xFE);
  // Text starts at 36; byte 252 of it is still an 'a' and byte 253 is the final 'z'.
  EXPECT_EQ(record[10 + 26 + 252], 'a');
  EXPECT_EQ(record[10 + 26 + 253], 'z');
  // Ten leading bytes, 03 15, 21 dots, 0D 03, the length byte, 254 text bytes, 0D 03 15, 21 dots
  // and 0C give 315 bytes.
  EXPECT_EQ(record.size(), 10u + 2 + 21 + 2 + 1 + 254 + 3 + 21 + 1);
}

TEST(ListRecordsTest, FlexiBarcodePackets) {
  // The clear packet carries only the command and the table byte, no record.
  EXPECT_EQ(FlexiBarcodeClear(), Hex("F2 14 00 00"));
  // Record 1, length 0010, then 01 06 08 00 00 00 00 00 03 00 and one further 00.
  EXPECT_EQ(FlexiBarcodeDefinition(),
            Hex("F1 14 00 00 00 01 00 10 01 06 08 00 00 00 00 00 03 00 00"));
}

// A transport that keeps what the list steps handed it.
class RecordingTransport : public ScaleTransport {
 public:
  // Each override succeeds at once, so a step over this transport fails only through its own
  // checks.
  StepResult StartPlus() override {
    started = true;
    return StepResult::Done();
  }
  StepResult SendPlu(const PluRecordBuilder& builder, size_t, std::string_view) override {
    // Only the PLU number of each record is kept, in the order the steps hand them over.
    plus.push_back(builder.Record().pluNo);
    return StepResult::Done();
  }
  StepResult EndPlus(const std::optional<std::string>&, bool) override {
    return StepResult::Done();
  }
  StepResult DeletePlu(std::string_view digits) override {
    deletions.emplace_back(digits);
    return StepResult::Done();
  }
  StepResult DeleteAll() override { return StepResult::Done(); }
  StepResult SendTime(const std::optional<ScaleTime>& time) override {
    // A call without a time leaves no entry, so times counts only the times actually handed over.
    if (time) times.push_back(*time);
    return StepResult::Done();
  }
  StepResult LoadShopName(std::string_view, const ShopNameSettings&) override {
    return StepResult::Done();
  }
  StepResult Finish(bool) override { return StepResult::Done(); }
  bool started = false;
  std::vector<int> plus;
  std::vector<std::string> deletions;
  std::vector<ScaleTime> times;
};

class ListTransmissionTest : public ::testing::Test {
 protected:
  ListTransmissionTest() {
    // PLU and time lines in these tests start with the separator, as import type 1 expects; tests
    // that need packed digits set type 0 themselves.
    settings_.line.importType = 1;
    settings_.textToOem = true;
  }
  // Connects to a simulated scale and runs the steps against it.
  void Connect(scalesim::SimulatorOptions options = {}, bool ftpMode = false) {
    // Each call replaces the scale, connection, files, transport and steps, so a test may call it
    // once per case and start clean.
    scale_ = std::make_unique<SimulatedScale>(std::move(options));
    link_ = std::make_unique<ScaleConnection>(SimulatedScale::kAddress, scale_->Port(),
                                              settings_.Traits(), ftpMode, testing::AlwaysReachable,
                                              testing::ShortTimeouts());
    // A fatal assertion here ends only this helper, and the test goes on with whatever was built
    // before it.
    ASSERT_TRUE(link_->StartConnection());
    files_ = std::make_unique<CsvFileSet>(dir_.Path(), SimulatedScale::kAddress,
                                          *settings_.Traits().ftp);
    // ftpMode decides which transport MakeScaleTransport builds; the FTP test checks it is a
    // CsvFileTransport.
    transport_ = MakeScaleTransport(ftpMode, *link_, *files_, settings_, {});
    StepsOver(*transport_);
  }
  // The list steps over the given transport.
  void StepsOver(ScaleTransport& transport) {
    // The clock returns 13 December 2026, 01:02, which is the time the sync test expects in its
    // packet as 13 12 26 ... 01 02.
    steps_ = std::make_unique<ListTransmitter>(
        *link_, transport, settings_, listSettings_, lists_,
        [] { return platform::LocalDateTime{2026, 12, 13, 1, 2, 3, 4}; });
  }
  static scalesim::SimulatorOptions Replying(ReplyMode mode, int ackFirst = 0) {
    scalesim::SimulatorOptions options;
    options.reply = mode;
    // With ackFirst 2 and kE3, the memory test sees records 1 and 2 taken and record 3 draw the
    // refusal.
    options.ackFirst = ackFirst;
    return options;
  }
  void AddPlus(std::initializer_list<int> numbers) {
    for (int n : numbers) {
      // Every line has the same fields apart from its number, so tests differ only in which
      // numbers go out and in what order.
      lists_.PluLines.push_back(";" + std::to_string(n) + W(";2012345;12.50;0;0;3;Молоко"));
    }
  }
  std::vector<int> SentRecordNumbers() const {
    std::vector<int> numbers;
    for (const auto& packet : scale_->Bytes()) {
      // F1 25 marks a PLU record; deletions start F3 25 and clears F2 25, so neither is counted
      // here.
      if (packet.size() > 8 && packet[0] == 0xF1 && packet[1] == 0x25) {
        numbers.push_back(RecordNumber(packet));
      }
    }
    return numbers;
  }
  bool Logged(const std::string& text) const {
    // Matches only entries written by the scale thread for this scale's address.
    return log_.Contains("                        ScaleThread 127.0.0.91" + text);
  }

  // The log lies in the same test folder: the folder comes first.
  testsupport::TempDir dir_;
  testing::ServiceLogCapture log_;
  PluSettings settings_;
  ListSettings listSettings_;
  importfile::UploadRecords lists_;
  RecordingTransport recording_;
  std::unique_ptr<SimulatedScale> scale_;
  std::unique_ptr<ScaleConnection> link_;
  std::unique_ptr<CsvFileSet> files_;
  std::unique_ptr<ScaleTransport> transport_;
  // Members are destroyed in reverse order, so steps_ goes before the connection and transport it
  // refers to, while recording_ outlives it.
  std::unique_ptr<ListTransmitter> steps_;
};

TEST_F(ListTransmissionTest, PluListArrivesInOrder) {
  // The records go out in list order, not sorted, and 999997 is still accepted.
  AddPlus({5, 1, 999997, 42});
  Connect();
  StepResult result = steps_->TransmitPluList();
  EXPECT_TRUE(result);
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{5, 1, 999997, 42}));
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(steps_->Processed());
  EXPECT_TRUE(Logged(" TransmittPLUList Loop finished"));
}

TEST_F(ListTransmissionTest, EmptyListsAreProcessed) {
  Connect();
  EXPECT_TRUE(steps_->TransmitPluList());
  EXPECT_TRUE(steps_->TransmitDeletedList());
  EXPECT_TRUE(steps_->TransmitTime());
  EXPECT_TRUE(steps_->Processed());
  // With nothing to send and no time to sync, no packet reaches the scale.
  EXPECT_TRUE(scale_->Packets().empty());
  EXPECT_TRUE(Logged(" TransmittPLUList exit normaly - no PLUs"));
}

TEST_F(ListTransmissionTest, MemoryFullEndsTheListWithCode20) {
  AddPlus({1, 2, 3, 4, 5});
  Connect(Replying(ReplyMode::kE3, 2));
  StepResult result = steps_->TransmitPluList();
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 20);
  // Records 4 and 5 are never sent once the scale reports it is full.
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(Logged(" TransmittPLUList SCALE_NO_MEMORY. exit"));
}

TEST_F(ListTransmissionTest, E2ToAPluRecordIsAProtocolError) {
  AddPlus({1, 2});
  Connect(Replying(ReplyMode::kE2));
  StepResult result = steps_->TransmitPluList();
  EXPECT_FALSE(result);
  // An E2 reply to a PLU record counts as code 3; the log gives the reply as 226, E2 in decimal.
  EXPECT_EQ(result.code, 3);
  EXPECT_TRUE(Logged(" TransmittPLUList protocol error 226, exit"));
}

TEST_F(ListTransmissionTest, ClosedConnectionIsAProtocolErrorOnAPlainScale) {
  AddPlus({1, 2, 3});
  scalesim::SimulatorOptions options;
  options.closeAfter = 1;
  Connect(options);
  StepResult result = steps_->TransmitPluList();
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 3);
  EXPECT_TRUE(Logged(" TransmittPLUList protocol error 0, exit"));
  // A plain scale does not reconnect after the drop, so the simulator saw one connection.
  EXPECT_EQ(scale_->Connections(), 1);
}

TEST_F(ListTransmissionTest, BenchReconnectsAndSendsTheRecordAgain) {
  settings_.deviceType = 8;
  AddPlus({1, 2, 3, 4, 5});
  scalesim::SimulatorOptions options;
  options.closeAfter = 2;  // every connection takes two records and drops the third
  Connect(options);
  StepResult result = steps_->TransmitPluList();
  EXPECT_TRUE(result);
  EXPECT_EQ(result.code, 0);
  std::vector<int> accepted;
  for (const auto& packet : scale_->Packets()) {
    // Only answered packets count here, because the dropped record is sent again and would appear
    // twice in SentRecordNumbers.
    if (packet.reply) accepted.push_back(RecordNumber(packet.bytes));
  }
  EXPECT_EQ(accepted, (std::vector<int>{1, 2, 3, 4, 5}));
  // Records 1 and 2 go over the first connection, 3 and 4 over the second and 5 over the third.
  EXPECT_EQ(scale_->Connections(), 3);
}

TEST_F(ListTransmissionTest, BenchSendsARecordAtMostThreeTimes) {
  settings_.deviceType = 8;
  AddPlus({7, 8});
  scalesim::SimulatorOptions options;
  options.closeAfter = 0;
  Connect(options);
  StepResult result = steps_->TransmitPluList();
  EXPECT_FALSE(result);
  // No record gets a reply, so 7 goes out three times and 8 is never tried.
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(result.code, 3);
  EXPECT_TRUE(Logged(" TransmittPLUList protocol error 0, exit"));
}

TEST_F(ListTransmissionTest, BenchWhoseReconnectionFailsEndsWithAConnectionError) {
  settings_.deviceType = 8;
  AddPlus({7, 8});
  scalesim::SimulatorOptions options;
  options.closeAfter = 0;
  Connect(options);
  bool first = true;
  // The scale answers the first ping only.
  link_ = std::make_unique<ScaleConnection>(
      SimulatedScale::kAddress, scale_->Port(), settings_.Traits(), false,
      [&first](const std::string&) { return std::exchange(first, false); },
      testing::ShortTimeouts());
  ASSERT_TRUE(link_->StartConnection());
  transport_ = MakeScaleTransport(false, *link_, *files_, settings_, {});
  ListTransmitter steps(*link_, *transport_, settings_, listSettings_, lists_);
  StepResult result = steps.TransmitPluList();
  EXPECT_FALSE(result);
  // Code 2 separates a failed reconnection from the protocol error 3 of the previous test.
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{7}));
}

TEST_F(ListTransmissionTest, SilentScaleEndsWithASocketErrorWithinTheTimeOut) {
  AddPlus({1});
  Connect(Replying(ReplyMode::kSilent));
  auto start = std::chrono::steady_clock::now();
  StepResult result = steps_->TransmitPluList();
  EXPECT_FALSE(result);
  // ShortTimeouts keeps the wait for a silent scale well under two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(Logged(" TransmittPLUList socket error. exit"));
  EXPECT_TRUE(Logged(" SOCKETERROR in TransmittPLUList(2)"));
}

TEST_F(ListTransmissionTest, RejectedLinesAreLoggedAndSkipped) {
  AddPlus({1});
  lists_.PluLines.push_back(";2;2012345;0;0;0;3;x");            // price 0: deleted instead
  lists_.PluLines.push_back(";3;1;1;1;1;1;1;1;1;1;1;1;1;1;1");  // 14 separators: wrong CSV
  AddPlus({4});
  lists_.PluLines.push_back(";999998;2012345;1;0;0;3;x");  // PLU out of range, last line
  Connect();
  EXPECT_TRUE(steps_->TransmitPluList()) << "a rejected last line does not fail the step";
  // Rejected lines are skipped without stopping the list: 2, 3 and 999998 go out as no PLU record.
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{1, 4}));
  EXPECT_TRUE(steps_->WrongCsvFormat());
  EXPECT_TRUE(Logged(" Ошибка  10 Строка:;3;1;1;1;1;1;1;1;1;1;1;1;1;1;1"));
  EXPECT_TRUE(Logged(" Ошибка преобразования PLU = 999998 из значения 999998"));
  // The zero-price PLU goes with the deleted list that follows.
  EXPECT_TRUE(steps_->TransmitDeletedList());
  // 00 00 00 02 is PLU 2 in BCD, the zero-price line passed on to the deletions.
  EXPECT_EQ(scale_->Bytes().back(), Hex("F3 25 00 00 00 02"));
}

// A file of bad lines costs the log its first refusals and one line with the
// number of the others, however many there are.
TEST_F(ListTransmissionTest, RefusedLinesOfAFileAreLoggedUpToTenThenCounted) {
  AddPlus({1});
  for (int i = 0; i < 2000; ++i) {
    // Numbers from 1000000 up are above the accepted PLU range, so every one of these 2000 lines
    // is refused.
    lists_.PluLines.push_back(";" + std::to_string(1000000 + i) + ";2012345;1;0;0;3;x");
  }
  AddPlus({4});
  Connect();
  EXPECT_TRUE(steps_->TransmitPluList());
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{1, 4}));
  auto lines = log_.Lines();
  auto count = [&lines](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  // Ten lines are logged in full, each with its conversion error as well.
  EXPECT_EQ(count(" Строка:;"), 10);
  EXPECT_EQ(count(" Ошибка преобразования PLU = "), 10);
  EXPECT_TRUE(Logged(" Ошибка  0 Строка:;1000009;2012345;1;0;0;3;x"));
  // 1990 is the 2000 refused lines less the ten logged ones.
  EXPECT_TRUE(Logged(" Строки с ошибками, не записанные в лог: 1990"));
}

TEST_F(ListTransmissionTest, TwoGroupModeStopsAtTheFirstRejectedLine) {
  settings_.deviceType = 9;
  settings_.twoGroupMode = true;
  settings_.loadLabels = true;
  settings_.pluRange = 1;  // frozen goods: 501 to 800
  AddPlus({501, 900, 502});
  Connect();
  StepResult result = steps_->TransmitPluList();
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 19);
  // Unlike the default mode, where rejected lines are skipped, 900 ends the list with code 19 and
  // 502 is never sent.
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{501}));
  EXPECT_TRUE(
      log_.Contains("                        Ошибка. Режим двух групп. Plu 900. Для весов "
                    "с заморозкой номера plu должны быть от 500 до 800"));
}

TEST_F(ListTransmissionTest, ThanksTextAndFlexiBarcodeFollowThePlus) {
  settings_.useThanksString = true;
  settings_.barcodeFormat = 33;
  listSettings_.thanksString = W("Спасибо");
  AddPlus({1});
  Connect();
  EXPECT_TRUE(steps_->TransmitPluList());
  // The simulator is waited on until it has all five packets before they are read.
  scale_->WaitForPackets(5);
  auto bytes = scale_->Bytes();
  ASSERT_EQ(bytes.size(), 5u);
  EXPECT_EQ(bytes[1], ThanksRecord(W("Спасибо")));
  EXPECT_EQ(bytes[2], Hex("F2 14 00 00"));
  // The definition's trailing 00 reaches the scale as a byte of its own.
  EXPECT_EQ(bytes[3], Hex("F1 14 00 00 00 01 00 10 01 06 08 00 00 00 00 00 03 00"));
  // The 18 bytes before it and this byte together make the 19-byte definition checked above.
  EXPECT_EQ(bytes[4], Hex("00"));
}

TEST_F(ListTransmissionTest, DeletedListPackets) {
  struct Case {
    std::vector<std::string> entries;
    std::vector<Bytes> packets;
  };
  const Case cases[] = {
      {{"000000000000123"}, {Hex("F3 25 00 00 01 23")}},
      {{";123;x"}, {Hex("F3 25 00 00 01 23")}},
      {{"all"}, {Hex("F2 25")}},
      // "ALL" turns every later entry into a clear as well; no number, no packet.
      {{"5", "ALL", "6", "abc"}, {Hex("F3 25 00 00 00 05"), Hex("F2 25"), Hex("F2 25")}},
  };
  for (const auto& c : cases) {
    lists_.DeletedList = c.entries;
    // E2 replies do not fail a deletion, unlike a PLU record; each case reconnects, so Bytes holds
    // that case's packets only.
    Connect(Replying(ReplyMode::kE2));
    EXPECT_TRUE(steps_->TransmitDeletedList());
    EXPECT_EQ(scale_->Bytes(), c.packets) << c.entries.front();
  }
}

TEST_F(ListTransmissionTest, DeletedListRefusedIsAProtocolError) {
  lists_.DeletedList = {"5", "6"};
  Connect(Replying(ReplyMode::kE3));
  StepResult result = steps_->TransmitDeletedList();
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, 3);
  // The refusal of the first deletion stops the list, so 6 is never sent; 227 in the log is E3.
  EXPECT_EQ(scale_->Packets().size(), 1u);
  EXPECT_TRUE(Logged(" TransmitDeletedList. socket error 2,error 1 hres=227"));
}

TEST_F(ListTransmissionTest, FileScalesWriteDeletionLines) {
  settings_.deviceType = 10;
  lists_.DeletedList = {"5", "ALL"};
  Connect();
  EXPECT_TRUE(steps_->TransmitDeletedList());
  // Deletions for device type 10 become eight-digit lines in the PLU file; the ALL entry adds no
  // line there.
  EXPECT_EQ(testsupport::ReadFileBytes(files_->PluFile()), "00000005,1\r\n");
  EXPECT_TRUE(steps_->DeleteAll());
  // DeleteAll succeeds here without sending any packet.
  EXPECT_TRUE(scale_->Packets().empty());
}

TEST_F(ListTransmissionTest, TimePackets) {
  struct Case {
    int deviceType;
    ReplyMode reply;
    bool result;
    int code;
    Bytes packet;
  };
  const Case cases[] = {
      {0, ReplyMode::kAck, true, 0, Hex("F1 4E 00 00 00 FF 00 15 01 24 00 00 10 30")},
      {9, ReplyMode::kE2, true, 0, Hex("F1 4E 00 00 00 FF 00 15 01 24 00 00 10 30")},
      {8, ReplyMode::kAck, true, 0, Hex("F1 4E 00 00 00 FF 00 0E 00 15 01 24 00 00 10 30")},
      {0, ReplyMode::kE3, false, 3, Hex("F1 4E 00 00 00 FF 00 15 01 24 00 00 10 30")},
  };
  settings_.line.importType = 0;
  for (const auto& c : cases) {
    settings_.deviceType = c.deviceType;
    lists_.TimeLines = {"202401151030"};
    Connect(Replying(c.reply));
    StepResult result = steps_->TransmitTime();
    EXPECT_EQ(result.done, c.result) << c.deviceType;
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(scale_->Bytes(), std::vector<Bytes>{c.packet});
  }
}

TEST_F(ListTransmissionTest, SyncTimeSendsNowWhenNoTimeLineCame) {
  listSettings_.syncTimeWhenLoading = true;
  Connect();
  EXPECT_TRUE(steps_->TransmitTime());
  // 13 12 26 00 00 01 02 is the fixed clock's day, month, year, then hour 01 and minute 02.
  EXPECT_EQ(scale_->Bytes(), std::vector<Bytes>{Hex("F1 4E 00 00 00 FF 00 13 12 26 00 00 01 02")});
}

TEST_F(ListTransmissionTest, UndecodableTimeSendsNothing) {
  lists_.TimeLines = {";2024;01"};
  Connect();
  // With import type 1, ";2024;01" has fewer than five fields, so the step fails before sending.
  EXPECT_FALSE(steps_->TransmitTime());
  EXPECT_TRUE(scale_->Packets().empty());
  EXPECT_TRUE(Logged(" TransmitTime. Decode failed "));
}

TEST_F(ListTransmissionTest, Sm120TakesTheTimeAsTextOverTcpAndAsAFileByFtp) {
  settings_.deviceType = 10;
  settings_.line.importType = 0;
  lists_.TimeLines = {"202401151030"};
  Connect();
  EXPECT_TRUE(steps_->TransmitTime());
  // Record 1 of file 4E, length 20 characters + 6 = 26 = 001A, then the text.
  std::string text = "255,,24,1,15,10,30\r\n";
  // The length 001A counts the 20 text bytes plus six.
  Bytes expected = Hex("F1 4E 00 00 00 01 00 1A");
  expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(scale_->Bytes(), std::vector<Bytes>{expected});

  Connect({}, true);
  EXPECT_NE(dynamic_cast<CsvFileTransport*>(transport_.get()), nullptr);
  // The recording transport replaces the FTP one, so the time is seen as a call rather than as a
  // file.
  StepsOver(recording_);
  EXPECT_TRUE(steps_->TransmitTime());
  EXPECT_TRUE(scale_->Packets().empty()) << "no connection in FTP mode";
  ASSERT_EQ(recording_.times.size(), 1u);
  // Minute 30 shows the packed time line was decoded before being handed over.
  EXPECT_EQ(recording_.times[0].minute, 30);
}

TEST_F(ListTransmissionTest, Sm120TimeThatIsNotTakenFailsTheStep) {
  settings_.deviceType = 10;
  lists_.TimeLines = {""};
  Connect(Replying(ReplyMode::kE3));
  StepResult result = steps_->TransmitTime();
  EXPECT_FALSE(result);
  // The scale's E3 refusal of the text record fails the step with code 3.
  EXPECT_EQ(result.code, 3);
}

TEST_F(ListTransmissionTest, FtpModeWritesThePlusToTheCsvSide) {
  settings_.deviceType = 12;
  AddPlus({3, 4});
  Connect({}, true);
  StepsOver(recording_);
  EXPECT_TRUE(steps_->TransmitPluList());
  // StartPlus is called before the records in FTP mode.
  EXPECT_TRUE(recording_.started);
  EXPECT_EQ(recording_.plus, (std::vector<int>{3, 4}));
  // In FTP mode no packet goes over the connection.
  EXPECT_TRUE(scale_->Packets().empty());
}

TEST_F(ListTransmissionTest, Sm120OverTcpTakesItsCsvLinesAsRecordsAndThenTheirTexts) {
  settings_.deviceType = 10;
  AddPlus({3, 4});
  Connect();
  EXPECT_TRUE(steps_->TransmitPluList());
  EXPECT_EQ(SentRecordNumbers(), (std::vector<int>{3, 4}));
  // Each PLU's line, then the clearing records of its ingredient and message texts.
  std::vector<Bytes> heads;
  for (const Bytes& packet : scale_->Bytes()) heads.push_back({packet[0], packet[1]});
  // F1 3A and F1 3B follow each PLU record, as the existing comment above describes.
  EXPECT_EQ(heads, (std::vector<Bytes>{Hex("F1 25"), Hex("F1 3A"), Hex("F1 3B"), Hex("F1 25"),
                                       Hex("F1 3A"), Hex("F1 3B")}));
  // The PLU file is not created when device type 10 is loaded over TCP.
  EXPECT_FALSE(fs::exists(files_->PluFile())) << "over TCP no PLU goes into a file";
}

}  // namespace
}  // namespace scalelink
