#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <thread>

#include "common/CodePages.h"
#include "common/Cp1251.h"
#include "service/import/UploadRecordsReader.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/PluDatabase.h"
#include "service/scalelink/ScaleClient.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ScaleFtpServer.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using testing::ServiceLogCapture;
using testing::SimulatedScale;
using testsupport::W;

const std::string kPrefix = std::string(24, ' ') + "ScaleThread 127.0.0.91";

// A PLU line of ImportType 3 (two-group scales) and of ImportType 1.
std::string OneByOneLine(int plu, const std::string& name) {
  return "A;" + std::to_string(plu) + ";2000000;10.00;0;0;5;0;0;" + name + "\r\n";
}
std::string PluLine(int plu, const std::string& name) {
  return "A;" + std::to_string(plu) + ";2000000;10.00;0;0;3;" + name + "\r\n";
}

std::string Format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The records of the key file (41) as "record:number:kind:name:style:last byte".
Lines Keyboard(const std::vector<Bytes>& packets) {
  Lines records;
  for (const Bytes& p : packets) {
    if (p.size() < 84 || p[0] != 0xF1 || p[1] != 0x41) continue;
    auto bcd = [&p](size_t at) {
      int number = 0;
      for (size_t i = at; i < at + 4; ++i) number = number * 100 + (p[i] >> 4) * 10 + (p[i] & 15);
      return number;
    };
    std::string name(p.begin() + 14, p.begin() + 46);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    name = common::Cp1251ToUtf8(common::ConvertCyrillic(name, common::kCp866ToWin1251));
    records.push_back(
        Format("%d:%d:%02x:%s:%02x:%02x", bcd(2), bcd(8), p[12], name.c_str(), p[82], p[83]));
  }
  return records;
}

// The group records and group keys of a keyboard of PluRange 0 or 1.
Lines TwoGroupFrame(int pluRange) {
  Lines frame{"10001:1:20:По алфавиту:04:0c",
              Format("10002:2:20:По номерам:04:%02x", pluRange == 0 ? 0x0B : 0x0D)};
  const char* letters[] = {"А-В", "Г-И", "К", "Л-Н", "О-П", "Р-С", "Т-Ф", "Х-Я"};
  for (int i = 1; i <= 8; ++i)
    frame.push_back(Format("%d:%d:20:%s:00:00", i, i + 2, letters[i - 1]));
  const int base = pluRange == 0 ? 0 : 500;
  for (int i = 1; i <= (pluRange == 0 ? 42 : 30); ++i) {
    frame.push_back(
        Format("%d:%d:20:%d-%d:00:00", 1000 + i, 30 + i, base + 10 * i - 9, base + 10 * i));
  }
  return frame;
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Rows of a database file read with the library itself, columns joined by "|".
Lines Rows(const fs::path& file, const std::string& sql) {
  sqlite3* database = nullptr;
  Lines rows;
  if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        database, sql.c_str(),
        [](void* out, int count, char** values, char**) {
          std::string row;
          for (int i = 0; i < count; ++i)
            row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
          static_cast<Lines*>(out)->push_back(row);
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(database);
  return rows;
}

class KeyboardModesTest : public ::testing::Test {
 protected:
  KeyboardModesTest() {
    for (const char* folder : {"home", "tmp", "export/Pictures/Common", "scale"}) {
      fs::create_directories(dir_ / folder);
    }
  }

  // An SM-5300 loaded one by one with its keyboard built from its PLUs.
  ScaleLoadArguments TwoGroupArguments(const std::string& importFile, int pluRange = 0) {
    ScaleLoadArguments a = Arguments(11, 3, importFile);
    a.device.options.pluRange = pluRange;
    return a;
  }

  // An RM-5800 loaded by FTP in range mode: А-В and К-М, 20 numbers per numeric group.
  ScaleLoadArguments RangeArguments(const std::string& importFile) {
    if (!ftp_) ftp_ = testing::StartScaleFtpServer(dir_ / "scale");
    ScaleLoadArguments a = Arguments(12, 1, importFile);
    a.device.options.tcpFtp = 1;
    a.batch.textToOem = true;
    a.engine.ports.scaleFtp = ftp_->Port();
    a.engine.modeRanges = {.alphaRangeOn = true,
                           .alphaGroupsCount = 2,
                           .toServerData = {1, 3, 11, 13},
                           .digitsRangeOn = true,
                           .digitsAmount = 20};
    return a;
  }

  ScaleLoadArguments Arguments(int type, int importType, const std::string& importFile) {
    if (!scale_) scale_ = std::make_unique<SimulatedScale>(options_);
    ScaleLoadArguments a;
    a.engine.importType = importType;
    a.batch.exportDir = (dir_ / "export").string();
    a.device.type = type;
    a.device.options.loadLabels = 1;
    a.address = SimulatedScale::kAddress;
    a.port = scale_->Port();
    importfile::ReadUploadRecordsText(W(importFile), {importType, ';'}, a.lists);
    a.home = dir_ / "home";
    a.temporaryDirectory = dir_ / "tmp";
    a.ftp.retryPause = 1ms;
    a.ftp.retryWindow = 20ms;
    a.ftp.groupFilePause = 1ms;
    a.reachable = testing::AlwaysReachable;
    a.timeouts = testing::ShortTimeouts();
    return a;
  }

  // The packets of one load.
  std::vector<Bytes> Load(ScaleLoadArguments arguments, int32_t expectedCode) {
    const size_t before = scale_->Packets().size();
    TScaleClnt load(std::move(arguments));
    EXPECT_EQ(load.WaitFor(), expectedCode);
    std::vector<Bytes> packets = scale_->Bytes();
    packets.erase(packets.begin(), packets.begin() + static_cast<long>(before));
    return packets;
  }

  fs::path DatabaseFile() const { return dir_ / "home" / "127.0.0.91.db"; }
  std::string OnScale(const std::string& file) const {
    return fs::exists(dir_ / "scale" / file) ? testsupport::ReadFileBytes(dir_ / "scale" / file)
                                             : "(none)";
  }
  bool Logged(const std::string& text) const { return log_.Contains(text); }
  // What a database that could not be read left in the home folder.
  std::vector<fs::path> KeptAside() const {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir_ / "home")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(DatabaseFile().filename().string() + ".")) kept.push_back(entry.path());
    }
    return kept;
  }

  testsupport::TempDir dir_;
  ServiceLogCapture log_;
  scalesim::SimulatorOptions options_;
  std::unique_ptr<SimulatedScale> scale_;
  std::unique_ptr<platform::testing::FtpTestServer> ftp_;
};

// Three loads into one SM-5300: the keyboard always shows every PLU loaded so
// far; names change, deletions remove keys, and a new PluRange starts afresh.
TEST_F(KeyboardModesTest, TwoGroupKeyboardFollowsTheLoadsOfTheScale) {
  // First load: a new database clears the scale's PLUs before loading.
  std::vector<Bytes> packets =
      Load(TwoGroupArguments(OneByOneLine(5, "Яблоко Голден") + OneByOneLine(6, "Яблоко Гренни") +
                             OneByOneLine(7, "Ящик") + OneByOneLine(12, "Арбуз") +
                             OneByOneLine(13, "банан")),
           0);
  // The clearing, a key link and a record per PLU, then the key file.
  ASSERT_GE(packets.size(), 12u);
  EXPECT_EQ(packets[0], testing::Hex("F2 25"));
  EXPECT_EQ(packets[11], testing::Hex("F2 41"));
  EXPECT_EQ(Keyboard(packets),
            Concat(TwoGroupFrame(0),
                   {// А-В: a capital and a small letter
                    "2001:12:00::00:00", "2002:13:00::00:00",
                    // Х-Я: the apples share the sub-group 60 (80 on the scale)
                    "9001:80:20:Яблоко:00:14", "79001:5:00::00:00", "79002:6:00::00:00",
                    "9002:7:00::00:00",
                    // 1-10 and 11-20
                    "30001:5:00::00:00", "30002:6:00::00:00", "30003:7:00::00:00",
                    "31001:12:00::00:00", "31002:13:00::00:00"}));
  EXPECT_EQ(Rows(DatabaseFile(), "select value from settings where name='range'"), Lines{"0"});
  EXPECT_TRUE(Logged(kPrefix + " Режим 2-х групп. Очистка базы plu при смене диапазона - ок"));
  EXPECT_TRUE(Logged(kPrefix + " CreateTestGroupA_AA:Яблоко ParentGroupID:10 GroupID:60 "
                               "PluNumberInGroup1"));
  EXPECT_TRUE(Logged(kPrefix + " Mode of two group. Success"));

  // Second load: 7 renamed, 25 added, 12 deleted; the others stay on the keys.
  packets =
      Load(TwoGroupArguments(OneByOneLine(7, "Яйцо") + OneByOneLine(25, "Груша") + "D;12\r\n"), 0);
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0][0], 0xF1) << "the PLU file is kept";
  EXPECT_EQ(Rows(DatabaseFile(), "select plu, name from tplu order by plu"),
            (Lines{"5|Яблоко Голден", "6|Яблоко Гренни", "7|Яйцо", "13|банан", "25|Груша"}));
  EXPECT_EQ(
      Keyboard(packets),
      Concat(TwoGroupFrame(0), {"2001:13:00::00:00", "3001:25:00::00:00", "9001:80:20:Яблоко:00:14",
                                "79001:5:00::00:00", "79002:6:00::00:00", "9002:7:00::00:00",
                                "30001:5:00::00:00", "30002:6:00::00:00", "30003:7:00::00:00",
                                "31001:13:00::00:00", "32001:25:00::00:00"}));

  // Third load: PluRange 1 empties the database and the scale's PLU file.
  packets = Load(TwoGroupArguments(OneByOneLine(501, "Вишня"), 1), 0);
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0], testing::Hex("F2 25"));
  EXPECT_EQ(Rows(DatabaseFile(), "select * from tplu"), Lines{"1|Вишня|501"});
  EXPECT_EQ(Rows(DatabaseFile(), "select value from settings where name='range'"), Lines{"1"});
  EXPECT_EQ(Keyboard(packets),
            Concat(TwoGroupFrame(1), {"2001:501:00::00:00", "30001:501:00::00:00"}));
}

// PluRange 2 has number groups only; PluRange 3 with tare keys puts them on group 1.
TEST_F(KeyboardModesTest, TwoGroupKeyboardShapeByPluRange) {
  Lines candy;
  for (int i = 1; i <= 48; ++i) {
    const int low = i == 1 ? 1000 : 1000 + 10 * i - 9;
    candy.push_back(Format("%d:%d:20:%d-%d:00:00", 1000 + i, 30 + i, low, 1000 + 10 * i));
  }
  candy.push_back("30001:1000:00::00:00");
  EXPECT_EQ(Keyboard(Load(TwoGroupArguments(OneByOneLine(1000, "Конфеты"), 2), 0)), candy);

  ScaleLoadArguments bakery = TwoGroupArguments(OneByOneLine(1505, "Батон"), 3);
  bakery.batch.loadDravoTare = true;
  Lines expected{"10001:1:20:По номерам:04:0b", "10099:99:20:Тары(99):04:00"};
  for (int i = 1; i <= 25; ++i) {
    expected.push_back(Format("%d:%d:20:%d-%d:00:00", i, 30 + i, 1500 + 10 * i - 9, 1500 + 10 * i));
  }
  expected.push_back("30001:1505:00::00:00");
  for (const char* tare : {"98001:1:26:SMALL:00:00", "98002:2:26:MEDIUM:00:00",
                           "98003:3:26:LARGE:00:00", "98004:4:26:TEST:00:00"}) {
    expected.push_back(tare);
  }
  EXPECT_EQ(Keyboard(Load(std::move(bakery), 0)), expected);
}

// A failed keyboard step ends the load with the failing send's code, or 26,
// so that the file is loaded again.
TEST_F(KeyboardModesTest, FailedTwoGroupKeyboardEndsWithTheCodeOfItsSend) {
  struct Case {
    scalesim::ReplyMode reply;
    int pluRange;
    int32_t code;
    std::string line;
  };
  const Case cases[] = {
      {scalesim::ReplyMode::kE2, 0, 3,
       kPrefix + " Режим двух групп. Ошибка загрузки группы По алфавиту"},
      {scalesim::ReplyMode::kSilent, 0, 1,
       std::string(24, ' ') + "Ошибка. Режим 2-х групп. Не удалось удалить 41 файл"},
      {scalesim::ReplyMode::kAck, 7, 26,
       kPrefix + " Ошибка. Режим 2-х групп. Внутренняя ошибка - ошибочный диапазон"},
  };
  for (const auto& c : cases) {
    fs::remove(DatabaseFile());
    // The clearing of the PLU file, the key link and the PLU are answered 06.
    options_.reply = c.reply;
    options_.ackFirst = 3;
    scale_ = std::make_unique<SimulatedScale>(options_);
    Load(TwoGroupArguments(OneByOneLine(5, "Яблоко"), c.pluRange), c.code);
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  EXPECT_TRUE(Logged(kPrefix + " Mode of two group. Failed. exit"));
}

// A database locked by another program waits for the next attempt: the data
// load goes on, the scale's keyboard stays as it is, the load ends with 26 and
// the file is left where it is.
TEST_F(KeyboardModesTest, LockedDatabaseKeepsTheKeyboardOfTheScale) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(DatabaseFile().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<Bytes> packets = Load(TwoGroupArguments(OneByOneLine(5, "Яблоко")), 26);
  sqlite3_close(holder);
  ASSERT_FALSE(packets.empty());
  EXPECT_NE(packets[0], testing::Hex("F2 25")) << "the PLU file is kept";
  for (const Bytes& packet : packets) EXPECT_NE(packet[1], 0x41) << "the keyboard is untouched";
  EXPECT_TRUE(Logged(kPrefix + " Ошибка. База plu " + DatabaseFile().string() +
                     " не открыта: database is locked"));
  EXPECT_TRUE(Logged(std::string(24, ' ') +
                     "Ошибка. Режим 2-х групп. База plu не открыта: клавиатура весов не изменена"));
  EXPECT_EQ(KeptAside(), std::vector<fs::path>{});
}

// A database that cannot be read is kept under a name with the time and made
// anew: the scale is cleared and loaded as on a first load, and the next load
// finds a sound database and moves nothing.
TEST_F(KeyboardModesTest, UnreadableDatabaseIsKeptAsideAndRebuilt) {
  struct Case {
    std::string name;
    std::function<void()> spoil;
    std::string reason;
  };
  const Case cases[] = {
      {"junk bytes", [&] { testsupport::WriteFileBytes(DatabaseFile(), std::string(4096, 'x')); },
       "file is not a database"},
      {"a folder", [&] { fs::create_directories(DatabaseFile() / "inner"); },
       "unable to open database file"},
      {"a real database with junk after its header",
       [&] {
         ASSERT_EQ(Rows(DatabaseFile(), "select 1"), Lines{"1"});
         std::string bytes = testsupport::ReadFileBytes(DatabaseFile());
         ASSERT_GT(bytes.size(), 100u);
         std::fill(bytes.begin() + 100, bytes.end(), '\x5A');
         testsupport::WriteFileBytes(DatabaseFile(), bytes);
       },
       "database disk image is malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& kept : KeptAside()) fs::remove_all(kept);
    fs::remove_all(DatabaseFile());
    if (c.name.starts_with("a real")) {
      Load(TwoGroupArguments(OneByOneLine(7, "Груша")), 0);
    }
    c.spoil();
    const bool folder = fs::is_directory(DatabaseFile());
    const std::string spoilt = folder ? "" : testsupport::ReadFileBytes(DatabaseFile());

    std::vector<Bytes> packets = Load(TwoGroupArguments(OneByOneLine(5, "Яблоко")), 0);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0], testing::Hex("F2 25")) << "the scale's PLUs are cleared";
    Lines keyboard = Keyboard(packets);
    EXPECT_NE(std::find(keyboard.begin(), keyboard.end(), "30001:5:00::00:00"), keyboard.end());
    EXPECT_EQ(Rows(DatabaseFile(), "select plu, name from tplu"), Lines{"5|Яблоко"});
    const std::vector<fs::path> kept = KeptAside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::is_directory(kept[0]), folder);
    if (!folder) {
      EXPECT_EQ(testsupport::ReadFileBytes(kept[0]), spoilt);
    }
    EXPECT_TRUE(Logged(kPrefix + " Ошибка. База plu " + DatabaseFile().string() +
                       " не открыта: " + c.reason));
    EXPECT_TRUE(Logged(kPrefix + " База plu " + DatabaseFile().string() + " сохранена как " +
                       kept[0].string() + " и создаётся заново"));

    packets = Load(TwoGroupArguments(OneByOneLine(6, "Ягода")), 0);
    ASSERT_FALSE(packets.empty());
    EXPECT_NE(packets[0], testing::Hex("F2 25")) << "the PLU file is kept";
    EXPECT_EQ(Rows(DatabaseFile(), "select plu from tplu order by plu"), (Lines{"5", "6"}));
    EXPECT_EQ(KeptAside().size(), 1u);
  }
}

// In two-group mode every PLU record follows the key link of its plain key,
// whose key number is the PLU's own; no other load sends key links.
TEST_F(KeyboardModesTest, TwoGroupPluStepSendsTheKeyLinkOfEachPlu) {
  struct Case {
    std::string name;
    int importType;
    int loadLabels;
    std::vector<Bytes> heads;
  };
  const Bytes plu = testing::Hex("F1 25");
  const Case cases[] = {
      {"two-group mode",
       3,
       1,
       {testing::Hex("F2 25"), testing::Hex("F1 DF 00 00 00 05 00 0A 00 00 00 05"), plu,
        testing::Hex("F1 DF 00 00 04 20 00 0A 00 00 04 20"), plu}},
      {"LoadLables off", 3, 0, {plu, plu}},
      {"not one by one", 1, 1, {plu, plu}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(DatabaseFile());
    ScaleLoadArguments a = Arguments(11, c.importType, "");
    a.device.options.loadLabels = c.loadLabels;
    const std::string lines = c.importType == 3
                                  ? OneByOneLine(5, "Яблоко") + OneByOneLine(420, "Груша")
                                  : PluLine(5, "Яблоко") + PluLine(420, "Груша");
    importfile::ReadUploadRecordsText(W(lines), {c.importType, ';'}, a.lists);
    std::vector<Bytes> packets = Load(std::move(a), 0);
    // The PLU step and the clearing before it; a PLU record stands as its head.
    std::vector<Bytes> heads;
    for (const Bytes& p : packets) {
      if (p[1] != 0x25 && p[1] != 0xDF) break;
      heads.push_back(p[0] == 0xF1 && p[1] == 0x25 ? plu : p);
    }
    EXPECT_EQ(heads, c.heads);
  }
}

// A database named by the address without its dots, as files once were, goes
// to the one address that gives that name, with its journal; a name that two
// addresses give stays as it is.
TEST(ModeDatabaseNamesTest, AnOldFileGoesToItsOneAddress) {
  EXPECT_NE(PluDatabase::FileOf("home", "192.168.1.11"),
            PluDatabase::FileOf("home", "192.168.11.1"));
  struct Case {
    std::string name;
    std::vector<std::string> addresses;
    Lines before;
    Lines after;  // name=content; each file was written with its first name
    std::string line;
  };
  const Case cases[] = {
      {"one address",
       {"192.168.1.11", "192.168.1.12"},
       {"192168111.db", "192168111.db-journal"},
       {"192.168.1.11.db-journal=192168111.db-journal", "192.168.1.11.db=192168111.db"},
       "База plu @/192168111.db теперь @/192.168.1.11.db"},
      {"two addresses",
       {"192.168.11.1", "192.168.1.11", "192.168.1.12"},
       {"192168111.db"},
       {"192168111.db=192168111.db"},
       "База plu @/192168111.db оставлена как есть: её имя дают адреса 192.168.1.11, "
       "192.168.11.1"},
      {"the new name is taken",
       {"192.168.1.11"},
       {"192168111.db", "192.168.1.11.db"},
       {"192.168.1.11.db=192.168.1.11.db", "192168111.db=192168111.db"},
       ""},
      {"no such address", {"192.168.1.12"}, {"192168111.db"}, {"192168111.db=192168111.db"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceLogCapture log;
    testsupport::TempDir dir;
    for (const std::string& name : c.before) testsupport::WriteFileBytes(dir / name, name);
    PluDatabase::TakeOverOldFiles(dir.Path(), c.addresses);
    Lines after;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      after.push_back(entry.path().filename().string() + "=" +
                      testsupport::ReadFileBytes(entry.path()));
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, c.after);
    std::string line = c.line;
    for (size_t at; (at = line.find('@')) != std::string::npos;) {
      line.replace(at, 1, dir.Path().string());
    }
    Lines databaseLines;
    for (const std::string& message : log.Messages()) {
      if (message.find("База plu") != std::string::npos) databaseLines.push_back(message);
    }
    EXPECT_EQ(databaseLines, line.empty() ? Lines{} : Lines{line});
  }
}

// A key link the scale refuses ends the PLU step before the PLU's record, with
// the code of the refusal, so that the file is loaded again.
TEST_F(KeyboardModesTest, ARefusedKeyLinkEndsThePluStep) {
  options_.reply = scalesim::ReplyMode::kE2;
  options_.ackFirst = 1;  // the clearing of the PLU file
  std::vector<Bytes> packets =
      Load(TwoGroupArguments(OneByOneLine(5, "Яблоко")), runtime::kResultProtocolError);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1], testing::Hex("F1 DF 00 00 00 05 00 0A 00 00 00 05"));
  EXPECT_TRUE(Logged(kPrefix + " TransmittPLUList key link of plu 5 failed. exit"));
}

// Names are stored as they are: quotes, percent signs and semicolons change no statement.
TEST_F(KeyboardModesTest, NamesNeverChangeAStatement) {
  ServiceLogCapture log;
  ScaleLog scaleLog("127.0.0.91");
  {
    PluDatabase database(scaleLog);
    ASSERT_TRUE(database.OpenDatabase(DatabaseFile()));
    const std::string names[] = {"x\"); drop table tplu; --", "o'neil; delete from tplu", "100%",
                                 W("Сыр \"Российский\" 50%")};
    int plu = 1;
    for (const auto& name : names) EXPECT_TRUE(database.StorePlu(plu++, name)) << name;
    EXPECT_TRUE(database.StorePlu(2, "o'neil'; --"));  // a rename
    database.DeletePlu(3);
  }
  EXPECT_EQ(Rows(DatabaseFile(), "select plu, name from tplu order by plu"),
            (Lines{"1|x\"); drop table tplu; --", "2|o'neil'; --", "4|Сыр \"Российский\" 50%"}));

  // Through a load: the quoted names reach their letter group in name order.
  std::vector<Bytes> packets = Load(TwoGroupArguments(OneByOneLine(5, "Сыр \"Российский\" 50%") +
                                                      OneByOneLine(6, "Сок 'Яблочный'")),
                                    0);
  Lines keyboard = Keyboard(packets);
  EXPECT_NE(std::find(keyboard.begin(), keyboard.end(), "7001:6:00::00:00"), keyboard.end());
  EXPECT_NE(std::find(keyboard.begin(), keyboard.end(), "7002:5:00::00:00"), keyboard.end());
}

// The RM-5800 gets its range groups and keys in the CSV files of its load,
// except for the PLUs that the key lines placed; "ALL" empties its database.
TEST_F(KeyboardModesTest, RangeModeWritesGroupsAndKeysOfEveryLoadedPlu) {
  EXPECT_EQ(Load(RangeArguments(PluLine(25, "Банан") + PluLine(3, "арбуз") + PluLine(130, "Лимон") +
                                PluLine(123, "Батон") + PluLine(500, "Зебра") +
                                "K;0;5;0;Хлеб\r\nK;123;5;1;Хлеб белый;\r\n"),
                 0),
            std::vector<Bytes>{});
  std::string groups = "5,,97,0,Хлеб\r\n1,,97,0,А-В\r\n2,,97,0,К-М\r\n";
  for (int k = 1; k <= 24; ++k) groups += Format("%d,,97,0,%d-%d\r\n", 6 + k, 20 * k - 19, 20 * k);
  EXPECT_EQ(OnScale("MGP0UALL.CSV"), common::AnsiToOem(W(groups)));
  EXPECT_EQ(OnScale("PLC0UALL.CSV"),
            common::AnsiToOem(W("5,123,0,1,Хлеб белый\r\n"
                                "1,25,0,25,Банан\r\n1,3,0,3,арбуз\r\n2,130,0,130,Лимон\r\n"
                                "7,3,0,3,арбуз\r\n8,25,0,25,Банан\r\n13,130,0,130,Лимон\r\n")));
  EXPECT_TRUE(Logged(kPrefix + " MODE_RANGES"));
  EXPECT_TRUE(Logged(kPrefix + "  Success"));

  Load(RangeArguments("D;ALL\r\n" + PluLine(40, "Вишня")), 0);
  EXPECT_EQ(Rows(DatabaseFile(), "select plu, name from tplu"), Lines{"40|Вишня"});
  EXPECT_EQ(OnScale("PLC0UALL.CSV"),
            common::AnsiToOem(W("1,40,0,40,Вишня\r\n8,40,0,40,Вишня\r\n")));
}

// A range database that could not be read is made anew, and the load deletes
// the scale's PLU file as an "ALL" does: the keys then match the scale's PLUs.
TEST_F(KeyboardModesTest, RangeModeRebuiltDatabaseReplacesThePluFile) {
  Load(RangeArguments(PluLine(25, "Банан")), 0);
  testsupport::WriteFileBytes(DatabaseFile(), std::string(4096, 'x'));
  Load(RangeArguments(PluLine(40, "Вишня")), 0);
  EXPECT_EQ(Rows(DatabaseFile(), "select plu, name from tplu"), Lines{"40|Вишня"});
  EXPECT_EQ(KeptAside().size(), 1u);
  EXPECT_EQ(OnScale("PLC0UALL.CSV"),
            common::AnsiToOem(W("1,40,0,40,Вишня\r\n8,40,0,40,Вишня\r\n")));
  const Lines messages = log_.Messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& message) {
                            return message.ends_with("5800.Deleting plu file (by command ALL)");
                          }),
            1);
}

// Letter ranges the configurator may not send end the load with 26 before any
// file goes to the scale, even when only the numeric groups are on.
TEST_F(KeyboardModesTest, RangeModeRefusesBadLetterRanges) {
  struct Case {
    std::string name;
    int count;
    std::vector<uint8_t> bytes;
    bool alphaOn;
    std::string line;
  };
  const std::string wrong = "Ошибка! Ошибочные данные от сервера в режиме 'Режим1'";
  const Case cases[] = {
      {"no groups, numbers only",
       0,
       {},
       false,
       "Предупреждение! Количество алфавитных групп нулевое в режиме 'Режим1'"},
      {"position 31", 1, {1, 31}, true, wrong},
      {"position 0", 1, {0, 3}, true, wrong},
      {"too short a list", 2, {1, 3}, true, wrong},
      {"last before first", 1, {5, 3}, true, wrong},
      {"seven groups", 7, std::vector<uint8_t>(14, 1), true, wrong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "scale" / "PLC0UALL.CSV");
    ScaleLoadArguments a = RangeArguments(PluLine(25, "Банан"));
    a.engine.modeRanges.alphaGroupsCount = c.count;
    a.engine.modeRanges.toServerData = c.bytes;
    a.engine.modeRanges.alphaRangeOn = c.alphaOn;
    Load(std::move(a), runtime::kResultModeKeyboard);
    EXPECT_TRUE(Logged(kPrefix + " " + c.line));
    EXPECT_EQ(OnScale("PLC0UALL.CSV"), "(none)");
  }
  EXPECT_TRUE(Logged(kPrefix + " Error! Mode1: checking AlphaGroupsFailed"));
  EXPECT_TRUE(
      Logged(std::string(24, ' ') + "Ошибка. Режим MODE_RANGES Не удалось загрузить группы"));
}

}  // namespace
}  // namespace scalelink
