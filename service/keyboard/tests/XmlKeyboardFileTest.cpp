/*
 * Drives the keyboard layout loader against a simulated scale and checks the packets it sent. Each
 * test builds an XML archive of keyboard pages with Layout, MenuKey and PluKey, and runs it
 * through Load. It then decodes the captured packets: Keys reads the group and key records,
 * PicturePaths the picture path records, and Bcd their packed numbers. Load replaces the simulator
 * on every call, so the decoders only see the packets of the latest load. Device types 0 and 9 are
 * exercised, and they differ in the code page of names and in how keys are grouped.
 */
#include "service/keyboard/XmlKeyboardFile.h"

#include <gtest/gtest.h>

#include "common/CodePages.h"
#include "common/Cp1251.h"
#include "service/runtime/ResultCode.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/TestSupport.h"

namespace keyboard {
namespace {

using namespace std::chrono_literals;
using testsupport::W;

// Reads the four bytes from at as packed decimal, two digits a byte, high nibble first: bytes 00
// 01 00 01 give 0, then 1, then 100, then 10001. The caller must make sure at + 4 stays within the
// vector.
int Bcd(const std::vector<uint8_t>& bytes, size_t at) {
  int value = 0;
  for (size_t i = at; i < at + 4; ++i) value = value * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 15);
  return value;
}

// A group or key record (file 41) as the scale took it; the name back in Windows-1251.
struct KeyRecord {
  int record = 0;
  int number = 0;
  bool opensGroup = false;
  std::string name;
  // The defaulted comparison lets EXPECT_EQ compare whole records, name bytes included.
  bool operator==(const KeyRecord&) const = default;
};

// Prints a record in gtest failure messages, with the name converted back to UTF-8 so Cyrillic
// stays readable.
std::ostream& operator<<(std::ostream& out, const KeyRecord& key) {
  return out << key.record << " " << key.number << (key.opensGroup ? " group " : " ")
             << common::Cp1251ToUtf8(key.name);
}

// W gives the expected name the same encoding that Keys gives the decoded records.
KeyRecord Key(int record, int number, bool opensGroup, std::string_view name) {
  return {record, number, opensGroup, W(name)};
}

class XmlKeyboardFileTest : public ::testing::Test {
 protected:
  // Loads the layout into a simulated scale of the device type; the result code.
  int32_t Load(const std::string& layout, int deviceType,
               scalesim::ReplyMode reply = scalesim::ReplyMode::kAck) {
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0.94"};
    // The load below is pointed at scale_->Port(), not at this value.
    options.port = 0;
    options.reply = reply;
    scale_ = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    // A failed start is reported, but the load still runs against it.
    EXPECT_TRUE(scale_->Start(error)) << error;
    testsupport::WriteFileBytes(folder_ / "kbd094.xml", layout);
    // Receive waits only 300 ms, which keeps the cases where the scale never answers short.
    KeyboardLayoutLoad load({.address = "127.0.0.94",
                             .port = scale_->Port(),
                             .deviceType = deviceType,
                             .timeouts = {.connect = 2s, .send = 2s, .receive = 300ms}},
                            folder_ / "kbd094.xml");
    // Blocks until the load has ended and gives its result code.
    return load.WaitFor();
  }
  // Raw bytes of each packet captured by the current simulator only.
  std::vector<std::vector<uint8_t>> Packets() const {
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& packet : scale_->Packets()) packets.push_back(packet.bytes);
    return packets;
  }
  // The group and key records, names read in the code page given.
  std::vector<KeyRecord> Keys(int toWin1251) const {
    std::vector<KeyRecord> keys;
    for (const auto& b : Packets()) {
      // A key record is at least 46 bytes and starts F1 41; anything else, such as the two-byte
      // packets, is skipped.
      if (b.size() < 46 || b[0] != 0xF1 || b[1] != 0x41) continue;
      // The name is the 32 bytes from offset 14. Trailing NULs are cut, and an all-NUL name
      // becomes empty because npos + 1 wraps to 0.
      std::string name(b.begin() + 14, b.begin() + 46);
      name.erase(name.find_last_not_of('\0') + 1);
      // The record number is at bytes 2..5 and the key number at 8..11; opensGroup is true when
      // byte 12 is 0x20.
      keys.push_back(
          {Bcd(b, 2), Bcd(b, 8), b[12] == 0x20, common::ConvertCyrillic(name, toWin1251)});
    }
    return keys;
  }
  // The texts of the picture path records.
  std::vector<std::string> PicturePaths() const {
    std::vector<std::string> paths;
    for (const auto& b : Packets()) {
      // The path text is everything after the first 9 bytes; packets of 9 bytes or fewer are
      // skipped.
      if (b.size() > 9 && b[0] == 0xF1 && b[1] == 0x37) paths.emplace_back(b.begin() + 9, b.end());
    }
    return paths;
  }

  // Each test writes its layout file into its own temporary folder.
  testsupport::TempDir folder_;
  // Replaced on each Load and null until the first one.
  std::unique_ptr<scalesim::ScaleSimulator> scale_;
};

// A menu key whose target names the page it opens, as the tests match it against keyboard names.
std::string MenuKey(std::string_view target, std::string_view text, std::string_view picture) {
  return std::string("<key key_menu=\"true\" key_menutarget=\"") + std::string(target) +
         "\"><layer_text><text>" + std::string(text) +
         "</text></layer_text><layer_image file_name=\"" + std::string(picture) + "\"/></key>";
}

// A product key with two text layers. An empty picture leaves out the image layer.
std::string PluKey(std::string_view index, std::string_view line1, std::string_view line2,
                   std::string_view picture) {
  std::string key = std::string("<key key_menu=\"false\" key_index=\"") + std::string(index) +
                    "\"><layer_text><text>" + std::string(line1) +
                    "</text></layer_text><layer_text><text>" + std::string(line2) +
                    "</text></layer_text>";
  if (!picture.empty()) key += "<layer_image file_name=\"" + std::string(picture) + "\"/>";
  return key + "</key>";
}

// Pages are written in the order given. The whole text passes through W, so its bytes match the
// windows-1251 that the file declares.
std::string Layout(const std::vector<std::pair<std::string, std::string>>& pages) {
  std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<xml_archive>";
  for (const auto& [name, keys] : pages)
    text += "<keyboard name=\"" + name + "\">" + keys + "</keyboard>";
  return W(text + "</xml_archive>");
}

// Only StartPage's menu keys whose target page exists bring that page in. Поиск, Стрелка and Вне
// have no page, and the second key to Фрукты adds nothing. Нигде is opened by no key and sends
// nothing.
TEST_F(XmlKeyboardFileTest, PagesOpenedByMenuKeysBecomeGroupsWithTheirKeys) {
  const std::string layout = Layout({
      {"StartPage", MenuKey("Фрукты", "Фрукты", "fr.bmp") + MenuKey("Фрукты", "Ещё", "fr2.bmp") +
                        MenuKey("Поиск", "Найти товар", "f.bmp") +
                        MenuKey("Стрелка", "Дальше", "arrow.jpg") +
                        MenuKey("Вне", "Вне", "../fr.bmp")},
      {"Нигде", PluKey("99", "Никто", "", "n.bmp")},
      {"Фрукты", PluKey("12", "Яблоки", "1 кг", "a.bmp") + PluKey("13", "Без", "картинки", "") +
                     PluKey("14", "Чужая", "", "/etc/passwd") +
                     PluKey("&quot;&quot;", "Пусто", "", "e.bmp") +
                     PluKey("15", "Груши", "", "p.bmp") + MenuKey("Яблоки", "Яблоки", "ya.bmp")},
      {"Фрукты_2", PluKey("16", "Сливы", "", "s.bmp")},
  });
  // Device type 0; its names are decoded from ISO 8859-5 below, through kIsoToWin1251.
  EXPECT_EQ(Load(layout, 0), runtime::kResultOk);
  auto packets = Packets();
  ASSERT_GE(packets.size(), 3u);
  // Before any record, the load sends exactly these three two-byte packets, in this order.
  EXPECT_EQ(packets[0], (std::vector<uint8_t>{0xF2, 0x41}));
  EXPECT_EQ(packets[1], (std::vector<uint8_t>{0xF2, 0x37}));
  EXPECT_EQ(packets[2], (std::vector<uint8_t>{0xF2, 0xA5}));
  // A key name is the second text line, three spaces, then the first: 1 кг and Яблоки give "1 кг
  // Яблоки", and an empty second line leaves three leading spaces. Keys 13 (no picture), 14 (a
  // path outside the folder) and the empty index are dropped. Фрукты_2 carries on Фрукты's records
  // with 1003.
  EXPECT_EQ(Keys(common::kIsoToWin1251), (std::vector<KeyRecord>{
                                             Key(10001, 2, true, "Фрукты"),
                                             Key(1, 2, true, "Фрукты"),
                                             Key(1001, 12, false, "1 кг   Яблоки"),
                                             Key(1002, 15, false, "   Груши"),
                                             // A group below a page: its key only, no group record.
                                             Key(1001, 3, true, "Яблоки"),
                                             Key(1003, 16, false, "   Сливы"),
                                         }));
  // The dropped keys and the unused menu keys, ../fr.bmp included, get no path record, so fr.bmp
  // appears only once.
  const std::string folder = "/opt/pcscale/files/img/plu/";
  EXPECT_EQ(PicturePaths(),
            (std::vector<std::string>{folder + "fr.bmp", folder + "a.bmp", folder + "p.bmp",
                                      folder + "ya.bmp", folder + "s.bmp"}));
}

// Each case runs its own Load against a fresh simulator, so the connection count and the packets
// belong to that case alone.
TEST_F(XmlKeyboardFileTest, EveryFailureHasItsCode) {
  const std::string layout = Layout({{"StartPage", PluKey("5", "Хлеб", "", "b.bmp")}});
  struct Case {
    std::string name;
    std::string layout;
    scalesim::ReplyMode reply;
    int32_t code;
    bool connected;
    int deviceType = 0;
  };
  // Nothing the reading would send: the scale's keyboard must stay as it is.
  const std::string noPicture = Layout(
      {{"StartPage", PluKey("5", "Хлеб", "", "")}, {"Нигде", PluKey("6", "Соль", "", "s.bmp")}});
  const std::string noChainPage =
      Layout({{"Main", ""}, {"Menu", ""}, {"Нигде", PluKey("5", "Хлеб", "", "b.bmp")}});
  // The first two cases fail while parsing and never connect. A refused connection leaves no
  // packets. A silent scale connects and ends with kResultKeyboardClear, and an E3 reply fails on
  // the key records. The last two find no key to send and stop before connecting; the chain case
  // needs device type 9.
  const Case cases[] = {
      {"not XML", "PLU;1;2", scalesim::ReplyMode::kAck, runtime::kResultKeyboardFormat, false},
      {"no xml_archive", W("<?xml version=\"1.0\"?><root/>"), scalesim::ReplyMode::kAck,
       runtime::kResultKeyboardFormat, false},
      {"refused", layout, scalesim::ReplyMode::kRefuse, runtime::kResultKeyboardConnect, false},
      {"silent", layout, scalesim::ReplyMode::kSilent, runtime::kResultKeyboardClear, true},
      {"refusing records", layout, scalesim::ReplyMode::kE3, runtime::kResultKeyboardKey, true},
      {"no key to send", noPicture, scalesim::ReplyMode::kAck, runtime::kResultKeyboardFormat,
       false},
      {"no chain key to send", noChainPage, scalesim::ReplyMode::kAck,
       runtime::kResultKeyboardFormat, false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.layout, c.deviceType, c.reply), c.code);
    EXPECT_EQ(scale_->Connections() > 0, c.connected);
    // Packets exist exactly when a connection was made and the scale did not refuse it.
    EXPECT_EQ(Packets().empty(), !c.connected || c.reply == scalesim::ReplyMode::kRefuse);
  }
}

// Device type 9 sorts every key into fixed groups rather than pages. Main and Menu are not read,
// the key with index -1 and the page B-V Copy are dropped, and B-V_2 joins B-V.
TEST_F(XmlKeyboardFileTest, TheChainLayoutRegroupsEveryKeyIntoFixedGroupsSorted) {
  const std::string layout = Layout({
      {"Main", PluKey("1", "Не", "читается", "")},
      {"Menu", PluKey("2", "Не", "читается", "")},
      {"B-V", PluKey("5", "Вишня", "", "v.bmp") + PluKey("6", "банан", "", "b.bmp") +
                  PluKey("-1", "Нет", "", "")},
      {"21-30", PluKey("7", "x", "25", "") + PluKey("8", "y", "22", "")},
      {"Сливы", PluKey("10", "Слива", "", "")},
      {"B-V_2", PluKey("9", "Брусника", "", "br.bmp")},
      {"B-V Copy", PluKey("11", "Копия", "", "")},
      {"P-S", MenuKey("Сливы", "Сливы", "s.bmp")},
  });
  EXPECT_EQ(Load(layout, 9), runtime::kResultOk);
  // Under device type 9, names are decoded from CP866.
  auto keys = Keys(common::kCp866ToWin1251);
  // Two top groups, eight letter groups, forty-two number groups of ten covering 1 to 420, and the
  // six keys that are kept.
  ASSERT_EQ(keys.size(), 2u + 8 + 42 + 6);
  EXPECT_EQ(keys[0], Key(10001, 2, true, "По номерам"));
  EXPECT_EQ(keys[1], Key(10002, 3, true, "По алфавиту"));
  // The letter groups run from keys[2], А, to keys[9], Ч-Я.
  EXPECT_EQ(keys[2], Key(1, 3, true, "А"));
  EXPECT_EQ(keys[9], Key(8, 10, true, "Ч-Я"));
  // The number groups run from record 1001, 1-10, to 1042, 411-420.
  EXPECT_EQ(keys[10], Key(1001, 31, true, "1-10"));
  EXPECT_EQ(keys[51], Key(1042, 96, true, "411-420"));
  // Within a group, keys sort by name ignoring letter case (банан, Брусника, Вишня). In 21-30 they
  // sort by button number, so y with 22 comes before x with 25. Names here are the first text line
  // alone.
  EXPECT_EQ(std::vector<KeyRecord>(keys.begin() + 52, keys.end()),
            (std::vector<KeyRecord>{
                Key(3001, 6, false, "банан"),
                Key(3002, 9, false, "Брусника"),
                Key(3003, 5, false, "Вишня"),
                Key(32001, 8, false, "y"),
                Key(32002, 7, false, "x"),
                // Known only from a menu key of a later page: joins that page's group.
                Key(6001, 10, false, "Слива"),
            }));
  // The numbers in the second text lines are the keys' button numbers.
  std::vector<int> buttons;
  for (const auto& b : Packets()) {
    // Button number records are 12 bytes starting F1 DF, with the number in packed decimal from
    // byte 2. Only the keys whose second line is a number send one.
    if (b.size() == 12 && b[0] == 0xF1 && b[1] == 0xDF) buttons.push_back(Bcd(b, 2));
  }
  EXPECT_EQ(buttons, (std::vector<int>{22, 25}));
}

}  // namespace
}  // namespace keyboard
