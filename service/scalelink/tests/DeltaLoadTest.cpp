#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "service/import/UploadRecordsReader.h"
#include "service/scalelink/DeltaLoad.h"
#include "service/scalelink/ScaleClient.h"
#include "service/scalelink/SqliteDatabase.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Numbers = std::vector<int>;
using testing::ServiceLogCapture;
using testing::SimulatedScale;

const std::string kPrefix = std::string(24, ' ') + "ScaleThread 127.0.0.91";
const platform::LocalDateTime kToday{2026, 12, 13, 1, 2, 3, 4};

// PLUs first to last, each with the price price(plu), and a time line.
std::string PluFile(int first, int last, const std::function<std::string(int)>& price) {
  std::string text;
  for (int plu = first; plu <= last; ++plu) {
    text += "A;" + std::to_string(plu) + ";2" + std::to_string(100000 + plu) + ";" + price(plu) +
            ";0;0;5;Item " + std::to_string(plu) + "\r\n";
  }
  return text + "T;2024;01;15;10;30\r\n";
}

std::string PluFile(int count) {
  return PluFile(1, count, [](int) { return "12.50"; });
}

// The PLU numbers of the records and the deletions among the packets, which
// carry them as eight decimal digits in four bytes after the command and the file.
int PluOf(const Bytes& packet) {
  int plu = 0;
  for (size_t i = 2; i < 6; ++i) plu = plu * 100 + (packet[i] >> 4) * 10 + (packet[i] & 0x0F);
  return plu;
}
Numbers Plus(const std::vector<Bytes>& packets, uint8_t command) {
  Numbers plus;
  for (const Bytes& packet : packets) {
    if (packet.size() >= 6 && packet[0] == command && packet[1] == 0x25) {
      plus.push_back(PluOf(packet));
    }
  }
  return plus;
}
Numbers Records(const std::vector<Bytes>& packets) {
  return Plus(packets, 0xF1);
}
Numbers Deletions(const std::vector<Bytes>& packets) {
  return Plus(packets, 0xF3);
}
bool Clears(const std::vector<Bytes>& packets) {
  return std::count(packets.begin(), packets.end(), Bytes{0xF2, 0x25}) > 0;
}
Numbers Range(int first, int last) {
  Numbers numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

class DeltaLoadTest : public ::testing::Test {
 protected:
  DeltaLoadTest() {
    for (const char* folder : {"home", "tmp", "export"}) fs::create_directories(dir_ / folder);
  }

  ScaleLoadArguments Arguments(const std::string& file) const {
    ScaleLoadArguments a;
    a.engine.importType = 1;
    a.batch.exportDir = (dir_ / "export").string();
    a.batch.deltaLoads = true;
    a.address = SimulatedScale::kAddress;
    a.port = scale_.Port();
    importfile::ReadUploadRecordsText(file, {1, ';'}, a.lists);
    a.home = dir_ / "home";
    a.temporaryDirectory = dir_ / "tmp";
    a.reachable = testing::AlwaysReachable;
    a.timeouts = testing::ShortTimeouts();
    a.clock = [] { return kToday; };
    return a;
  }

  // The packets of one load into the scale, which must end with code.
  std::vector<Bytes> Load(const ScaleLoadArguments& arguments, int32_t code = 0,
                          const SimulatedScale* scale = nullptr) {
    if (!scale) scale = &scale_;
    const size_t before = scale->Packets().size();
    TScaleClnt load(arguments);
    EXPECT_EQ(load.WaitFor(), code);
    std::vector<Bytes> packets = scale->Bytes();
    packets.erase(packets.begin(), packets.begin() + static_cast<long>(before));
    return packets;
  }
  std::vector<Bytes> Load(const std::string& file) { return Load(Arguments(file)); }

  fs::path StateFile() const { return ScaleLoadState::FileOf(dir_ / "home", scale_.kAddress); }
  fs::path RequestFile() const { return DeltaLoad::RequestFile(dir_ / "home", scale_.kAddress); }
  void SetTrusted(int trusted) const {
    SqliteDatabase state;
    ASSERT_TRUE(state.Open(StateFile(), false, 1s));
    ASSERT_TRUE(
        state.Execute("update facts set value = ? where name = 'trusted'", {int64_t{trusted}}));
  }

  size_t LinesWith(const std::string& text) const {
    const std::vector<std::string> messages = log_.Messages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
      return m.find(text) != std::string::npos;
    }));
  }
  bool Logged(const std::string& text) const { return LinesWith(text) > 0; }
  std::string Counts(int sent, int skipped, int deleted) const {
    return kPrefix + " PLU отправлено: " + std::to_string(sent) +
           ", пропущено без изменений: " + std::to_string(skipped) +
           ", удалено: " + std::to_string(deleted);
  }
  std::string FullBecause(const std::string& reason) const {
    return kPrefix + " Полная загрузка PLU: " + reason;
  }

  testsupport::TempDir dir_;
  ServiceLogCapture log_;
  SimulatedScale scale_;
};

// The second load of an unchanged file sends no PLU record; the time goes as
// always, and a file with changed prices sends exactly those records.
TEST_F(DeltaLoadTest, OnlyChangedRecordsAreSent) {
  constexpr int kPlus = 10000;
  const std::string file = PluFile(kPlus);
  std::vector<Bytes> first = Load(file);
  EXPECT_EQ(Records(first), Range(1, kPlus));
  EXPECT_TRUE(
      Logged(FullBecause("состояние весов " + StateFile().string() + " не прочитано: файла нет")));
  EXPECT_TRUE(Logged(Counts(kPlus, 0, 0)));

  std::vector<Bytes> second = Load(file);
  EXPECT_EQ(Records(second), Numbers{});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0][1], 0x4E) << "the time";
  EXPECT_TRUE(Logged(Counts(0, kPlus, 0)));

  // Every 50th PLU costs more: 200 records.
  const std::string repriced =
      PluFile(1, kPlus, [](int plu) { return plu % 50 == 0 ? "13.10" : "12.50"; });
  Numbers changed;
  for (int plu = 50; plu <= kPlus; plu += 50) changed.push_back(plu);
  EXPECT_EQ(Records(Load(repriced)), changed);
  EXPECT_TRUE(Logged(Counts(200, kPlus - 200, 0)));
  EXPECT_EQ(Records(Load(repriced)), Numbers{}) << "the new prices were kept";
}

// A setting that changes the records' bytes makes every record differ.
TEST_F(DeltaLoadTest, ChangedSettingSendsEveryRecordAgain) {
  const std::string file = PluFile(300);
  Load(file);
  ScaleLoadArguments wider = Arguments(file);
  wider.batch.labelWidth = 40;
  wider.device.barcodeFormat = 7;
  EXPECT_EQ(Records(Load(wider)), Range(1, 300));
  EXPECT_EQ(Records(Load(wider)), Numbers{});
}

// With DeleteFirstFlag the scale ends holding exactly the file: a delta
// deletes what the file no longer names instead of clearing the scale.
TEST_F(DeltaLoadTest, DeleteFirstFlagDeletesExactlyWhatTheFileLeftOut) {
  constexpr int kPlus = 10000;
  ScaleLoadArguments whole = Arguments(PluFile(kPlus));
  whole.engine.deleteFirstFlag = true;
  std::vector<Bytes> first = Load(whole);
  EXPECT_TRUE(Clears(first));
  EXPECT_EQ(Records(first).size(), static_cast<size_t>(kPlus));

  // 50 PLUs gone from the middle, and one new at the end.
  std::string text = PluFile(1, 5000, [](int) { return "12.50"; });
  text += PluFile(5051, kPlus + 1, [](int) { return "12.50"; });
  ScaleLoadArguments fewer = Arguments(text);
  fewer.engine.deleteFirstFlag = true;
  std::vector<Bytes> second = Load(fewer);
  EXPECT_FALSE(Clears(second));
  EXPECT_EQ(Deletions(second), Range(5001, 5050));
  EXPECT_EQ(Records(second), Numbers{kPlus + 1});
  EXPECT_TRUE(Logged(Counts(1, kPlus - 50, 50)));

  std::vector<Bytes> third = Load(fewer);
  EXPECT_EQ(Deletions(third), Numbers{});
  EXPECT_EQ(Records(third), Numbers{});
}

// A load that did not end as it should leaves the state untrusted: the next
// load is full, whether the scale broke the connection mid-list, was full,
// could not be reached, or the service was killed while it loaded.
TEST_F(DeltaLoadTest, LoadThatDidNotEndIsFollowedByAFullLoad) {
  struct Case {
    std::string name;
    scalesim::SimulatorOptions scale;
    bool reachable = true;
    int32_t code = 0;
  };
  scalesim::SimulatorOptions breaks, full;
  breaks.closeAfter = 120;
  full.reply = scalesim::ReplyMode::kE3;
  full.ackFirst = 120;
  const Case cases[] = {
      {"connection broken mid-list", breaks, true, 3},
      {"memory full mid-list", full, true, 20},
      {"scale not reachable", {}, false, 2},
  };
  const std::string file = PluFile(200);
  const std::string repriced = PluFile(1, 200, [](int) { return "14.00"; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(StateFile());
    Load(file);
    SimulatedScale failing(c.scale);
    ScaleLoadArguments failed = Arguments(repriced);
    failed.port = failing.Port();
    if (!c.reachable) failed.reachable = [](const std::string&) { return false; };
    Load(failed, c.code, &failing);
    // The scale may hold new prices the state never heard of: the old file
    // goes whole, though the state holds it.
    EXPECT_EQ(Records(Load(file)), Range(1, 200));
    EXPECT_TRUE(Logged(FullBecause("прошлая загрузка весов не завершилась")));
    EXPECT_EQ(Records(Load(file)), Numbers{});
  }
}

// A run killed after it began leaves its state marked untrusted, whatever
// the records say.
TEST_F(DeltaLoadTest, StateLeftByAKilledRunIsNotTrusted) {
  const std::string file = PluFile(100);
  Load(file);
  SetTrusted(0);
  EXPECT_EQ(Records(Load(file)), Range(1, 100));
  EXPECT_EQ(Records(Load(file)), Numbers{});
}

// A full load on request, after FullLoadDays, or when DeleteFirstFlag needs a
// cleared scale that the last full load did not clear; otherwise a delta.
TEST_F(DeltaLoadTest, FullLoadsByRequestAgeAndDeleteFirstFlag) {
  struct Case {
    std::string name;
    std::function<void(ScaleLoadArguments&)> change;
    std::string reason;  // empty: a delta
  };
  const auto later = [](int days) {
    return [days](ScaleLoadArguments& a) {
      a.clock = [days] {
        platform::LocalDateTime day = kToday;
        day.day += days;
        return day;
      };
    };
  };
  const Case cases[] = {
      {"nothing changed", [](ScaleLoadArguments&) {}, ""},
      {"requested by the file",
       [this](ScaleLoadArguments&) { testsupport::WriteFileBytes(RequestFile(), ""); },
       "запрошена файлом " + RequestFile().string()},
      {"six days later", later(6), ""},
      {"seven days later", later(7), "с прошлой полной загрузки прошло дней: 7 (FullLoadDays=7)"},
      {"FullLoadDays=0", [](ScaleLoadArguments& a) { a.batch.fullLoadDays = 0; },
       "с прошлой полной загрузки прошло дней: 0 (FullLoadDays=0)"},
      {"DeleteFirstFlag switched on",
       [](ScaleLoadArguments& a) { a.engine.deleteFirstFlag = true; },
       "DeleteFirstFlag включён, а прошлая полная загрузка весы не очищала"},
  };
  const std::string file = PluFile(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(StateFile());
    Load(file);
    ScaleLoadArguments next = Arguments(file);
    c.change(next);
    const size_t fullLines = LinesWith(" Полная загрузка PLU: ");
    Numbers sent = Records(Load(next));
    if (c.reason.empty()) {
      EXPECT_EQ(sent, Numbers{});
      EXPECT_EQ(LinesWith(" Полная загрузка PLU: "), fullLines);
    } else {
      EXPECT_EQ(sent, Range(1, 100));
      EXPECT_TRUE(Logged(FullBecause(c.reason)));
    }
    EXPECT_FALSE(fs::exists(RequestFile())) << "a request is taken once";
  }
}

// A state file that cannot be read gives a full load and one log line; the
// full load makes it anew, and the load after it is a delta again.
TEST_F(DeltaLoadTest, UnreadableStateFileGivesAFullLoadAndIsRebuilt) {
  struct Case {
    std::string name;
    std::function<bool()> spoil;  // false: the fault cannot be made here
    std::string reason;
  };
  SqliteDatabase holder;
  const Case cases[] = {
      {"missing", [this] { return fs::remove(StateFile()); }, "файла нет"},
      {"junk bytes",
       [this] {
         testsupport::WriteFileBytes(StateFile(), std::string(4096, 'x'));
         return true;
       },
       "file is not a database"},
      {"a folder",
       [this] {
         fs::remove(StateFile());
         return fs::create_directories(StateFile() / "inner");
       },
       "unable to open database file"},
      {"locked by another program",
       [&] { return holder.Open(StateFile(), false, 0ms) && holder.Execute("begin exclusive"); },
       "database is locked"},
      {"read-only",
       [this] {
         fs::permissions(StateFile(), fs::perms::owner_read | fs::perms::group_read);
         // The superuser writes such a file all the same.
         return !std::ofstream(StateFile(), std::ios::app);
       },
       "файл только для чтения"},
  };
  const std::string file = PluFile(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(file);
    if (!c.spoil()) {
      EXPECT_EQ(c.name, "read-only") << "only this fault may be out of reach";
      continue;
    }
    const std::string line =
        FullBecause("состояние весов " + StateFile().string() + " не прочитано: " + c.reason);
    const size_t namingBefore = LinesWith(StateFile().string());
    EXPECT_EQ(Records(Load(file)), Range(1, 100));
    EXPECT_TRUE(Logged(line));
    EXPECT_EQ(LinesWith(StateFile().string()), namingBefore + 1) << "one line names the file";
    holder.Close();
    EXPECT_EQ(Records(Load(file)), Numbers{}) << "rebuilt";
    for (const auto& entry : fs::directory_iterator(dir_ / "home")) {
      if (entry.path() != StateFile()) fs::remove_all(entry.path());
    }
  }
}

// Without DeltaLoads every load sends the whole file and keeps no state.
TEST_F(DeltaLoadTest, WithoutTheKeyEveryLoadIsWholeAndNoStateIsKept) {
  const std::string file = PluFile(50);
  ScaleLoadArguments off = Arguments(file);
  off.batch.deltaLoads = false;
  EXPECT_EQ(Records(Load(off)), Range(1, 50));
  EXPECT_EQ(Records(Load(off)), Range(1, 50));
  EXPECT_FALSE(fs::exists(StateFile()));
  EXPECT_FALSE(Logged(" PLU отправлено: "));
}

}  // namespace
}  // namespace scalelink
