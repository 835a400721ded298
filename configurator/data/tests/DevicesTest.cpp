/*
 * Checks how the device registry reads, moves, writes and looks up device sections of the settings
 * file. Load reads the prefix settings in [Main] and then each Device section. A section named by
 * a short number is renamed to its full address. A section that cannot give a valid, unique
 * address is not loaded, and the cases show it logged as dropped. UpdateFrom and WriteSection move
 * a section when its address changes, and they leave both the file and the device unchanged when
 * writing fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "configurator/data/AddressForms.h"
#include "configurator/data/tests/RegistryFixture.h"

namespace configurator {
namespace {

using testsupport::W;

class DevicesTest : public testing::RegistryFixture {
 protected:
  // Reloads through the fixture and lists the address of each device in load order.
  std::vector<std::string> LoadedIps() {
    std::vector<std::string> ips;
    auto& registry = Load();
    for (int i = 0; i < registry.Count(); ++i) ips.push_back(registry.Items(i).IP());
    return ips;
  }
};

TEST_F(DevicesTest, SectionsLoadMoveOrDrop) {
  struct Case {
    const char* name;
    std::string ini;
    std::vector<std::string> loaded;
    std::vector<std::string> sectionsAfter;
    bool logged;
  };
  // Both files give IPPrefix 192.168.0. The cases show a short-numbered section is renamed with
  // that prefix either way, but with USEPREFIX=0 it loads only when it also has an IP key.
  const std::string prefixOn = "[Main]\r\nUSEPREFIX=1\r\nIPPrefix=192.168.0\r\n";
  const std::string prefixOff = "[Main]\r\nUSEPREFIX=0\r\nIPPrefix=192.168.0\r\n";
  // A renamed section ends up after MODE_RANGES, which loading adds; a section already named by
  // its address keeps its place. With no prefix at all, an old section is removed and logged.
  // Sections that fail for other reasons, such as octet 300, a path as the address or a duplicate
  // address, stay in the file untouched.
  const Case cases[] = {
      {"named by its address",
       prefixOn + "[Device192.168.0.12]\r\nIP=192.168.0.12\r\n",
       {"192.168.0.12"},
       {"Main", "Device192.168.0.12", "MODE_RANGES"},
       false},
      {"old, with its IP",
       prefixOff + "[Device12]\r\nIP=192.168.0.12\r\nName=A\r\n",
       {"192.168.0.12"},
       {"Main", "MODE_RANGES", "Device192.168.0.12"},
       false},
      {"old, prefix mode",
       prefixOn + "[Device12]\r\nName=A\r\n",
       {"192.168.0.12"},
       {"Main", "MODE_RANGES", "Device192.168.0.12"},
       false},
      {"old, no prefix mode",
       prefixOff + "[Device12]\r\nName=A\r\n",
       {},
       {"Main", "MODE_RANGES", "Device192.168.0.12"},
       true},
      {"old, no prefix at all",
       "[Main]\r\nUSEPREFIX=0\r\nIPPrefix=\r\n[Device12]\r\nName=A\r\n",
       {},
       {"Main", "MODE_RANGES"},
       true},
      {"octet above 255",
       prefixOn + "[Device192.168.0.300]\r\nIP=192.168.0.300\r\n",
       {},
       {"Main", "Device192.168.0.300", "MODE_RANGES"},
       true},
      {"a path for an address",
       prefixOff + "[Device1.2.3.4]\r\nIP=../../etc/x\r\n",
       {},
       {"Main", "Device1.2.3.4", "MODE_RANGES"},
       true},
      {"full name without IP in prefix mode",
       prefixOn + "[Device192.168.0.12]\r\nName=A\r\n",
       {},
       {"Main", "Device192.168.0.12", "MODE_RANGES"},
       true},
      {"twice the same address",
       prefixOn + "[Device192.168.0.12]\r\nName=A\r\nIP=192.168.0.12\r\n[Device12]\r\nName=B\r\n",
       {"192.168.0.12"},
       {"Main", "Device192.168.0.12", "Device12", "MODE_RANGES"},
       true},
      {"not a device",
       prefixOn + "[Devices]\r\nA=1\r\n[Device]\r\nIP=1.2.3.4\r\n",
       {},
       {"Main", "Devices", "Device", "MODE_RANGES"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the log first lets each case check only its own "dropped" message.
    std::filesystem::remove(log_.Path());
    WriteIni(c.ini);
    EXPECT_EQ(LoadedIps(), c.loaded);
    // The section order after loading shows which sections were moved, kept or removed.
    EXPECT_EQ(platform::IniFile(IniPath()).ReadSectionNames(), c.sectionsAfter);
    EXPECT_EQ(LogText().find("dropped") != std::string::npos, c.logged) << LogText();
  }
}

TEST_F(DevicesTest, AMovedSectionKeepsEveryKeyAndTheDeviceItsNumbers) {
  WriteIni("[Main]\r\nUSEPREFIX=1\r\nIPPrefix=192.168.0\r\n[Device12]\r\nName=" + W("Весы 1") +
           "\r\nDeviceType=9\r\nPictIndex=3;4;\r\nUnknownKey=kept\r\n");
  auto& registry = Load();
  ASSERT_EQ(registry.Count(), 1);
  const TDevice& device = registry.Items(0);
  EXPECT_EQ(device.Number(), 12);
  EXPECT_EQ(device.IpNumber(), 192168000012);
  EXPECT_EQ(device.Name(), W("Весы 1"));
  EXPECT_EQ(device.DeviceType(), 9);
  EXPECT_EQ(device.Fields().pictIndex[1], 4);
  platform::IniFile ini(IniPath());
  // A key the registry does not know moves along with the section.
  EXPECT_EQ(ini.ReadString("Device192.168.0.12", "UnknownKey", ""), "kept");
  EXPECT_FALSE(ini.SectionExists("Device12"));
}

TEST_F(DevicesTest, PictIndexForms) {
  struct Case {
    const char* text;
    bool loads;
    std::array<int, 11> entries;
  };
  // -1 marks an unused picture entry.
  constexpr int n = -1;
  // Exactly 11 entries are kept: fewer are padded with -1, further ones are ignored, and the
  // trailing ";" is optional. An "x" as the eleventh and last entry reads as -1, but an "x" or an
  // empty entry between others makes the section fail to load.
  const Case cases[] = {
      {"1;2;", true, {1, 2, n, n, n, n, n, n, n, n, n}},
      {"1;2", true, {1, 2, n, n, n, n, n, n, n, n, n}},
      {"", true, {n, n, n, n, n, n, n, n, n, n, n}},
      {"5;-1;7;", true, {5, n, 7, n, n, n, n, n, n, n, n}},
      {"-1;-1;-1;-1;-1;-1;-1;-1;-1;-1;1;", true, {n, n, n, n, n, n, n, n, n, n, 1}},
      {"0;1;2;3;4;5;6;7;8;9;x", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, n}},
      {"0;1;2;3;4;5;6;7;8;9;10;11;", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"1;x;3;", false, {}},
      {"1;;3;", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteIni("[Main]\r\nUSEPREFIX=0\r\n[Device10.0.0.1]\r\nIP=10.0.0.1\r\nPictIndex=" +
             std::string(c.text) + "\r\n");
    auto& registry = Load();
    ASSERT_EQ(registry.Count(), c.loads ? 1 : 0);
    if (c.loads) {
      EXPECT_EQ(registry.Items(0).Fields().pictIndex, c.entries);
    }
  }
}

TEST_F(DevicesTest, ASectionWithOnlyItsIpTakesTheMissingValues) {
  WriteIni("[Main]\r\nUSEPREFIX=0\r\n[Device10.0.0.1]\r\nIP=10.0.0.1\r\n");
  auto& registry = Load();
  ASSERT_EQ(registry.Count(), 1);
  // A default-built DeviceFields with only the address set is what the loaded device must equal;
  // the lines below pin some of those defaults.
  DeviceFields expected;
  expected.ip = "10.0.0.1";
  EXPECT_EQ(registry.Items(0).Fields(), expected);
  EXPECT_EQ(expected.barcodeType, 5);
  EXPECT_EQ(expected.barcodeTypePiece, 5);
  EXPECT_EQ(expected.ingrRowCount, 7);
  EXPECT_TRUE(expected.loadLabels && expected.loadspecMess && expected.new5800Format);
  EXPECT_EQ(expected.layoutNumber, -1);
}

// Every field is set away from its default, so any key written or read wrongly shows up in the
// comparisons.
DeviceFields Bench(const std::string& ip) {
  DeviceFields d;
  d.name = W("Весы №1");
  d.deviceType = 8;
  d.patternIndex = 2;
  d.logoIndex = 7;
  d.pictIndex = {3, -1, 5, -1, -1, -1, -1, -1, -1, -1, 1};
  d.layoutNumber = 4;
  d.useByType = 1;
  d.barcodeType = 33;
  d.barcodeTypePiece = 21;
  d.specBarcode = true;
  d.ip = ip;
  d.loadLabels = false;
  d.ingrRowCount = 9;
  d.ingrFontSize = 4;
  d.messFontSize = 3;
  d.loadspecMess = false;
  d.frozenProducts = 2;
  d.tcpFtpMode = 1;
  d.deviceTare = true;
  d.new5800Format = false;
  return d;
}

TEST_F(DevicesTest, ASectionIsWrittenInItsKeyOrderAndReadsBackTheSame) {
  auto& registry = Load();
  TDevice* device = registry.AddDevice(Bench("10.0.0.7"));
  ASSERT_TRUE(device);
  ASSERT_TRUE(device->WriteSection());
  // Keys appear in this fixed order, booleans as 0 or 1, and PictIndex with a ";" after each of
  // its 11 entries.
  const std::string section = "[Device10.0.0.7]\r\nName=" + W("Весы №1") +
                              "\r\nDeviceType=8\r\nPatternIndex=2\r\nLogoIndex=7\r\n"
                              "PictIndex=3;-1;5;-1;-1;-1;-1;-1;-1;-1;1;\r\nLayoutNumber=4\r\n"
                              "UseByType=1\r\nBarcodeType=33\r\nBarcodeTypePiece=21\r\n"
                              "SpecBarcode=1\r\nIP=10.0.0.7\r\nLoadLables=0\r\nIngrRowCount=9\r\n"
                              "IngrFontSize=4\r\nMessFontSize=3\r\nLoadspecMess=0\r\n"
                              "FrozenProducts=2\r\nTcpFtpMode=1\r\nDeviceTare=1\r\n"
                              "New5800Format=0\r\n";
  EXPECT_NE(Ini().find(section), std::string::npos) << Ini();
  EXPECT_EQ(device->ModelName(), "Bench (SM 300/90)");
  // Logo index 7 gives the undefined-logo text, and pattern index 2 is shown with number 3.
  EXPECT_EQ(device->LogoName(), W("не определено"));
  EXPECT_EQ(device->PatternName(), W("Шаблон этикеток #3"));

  auto& reloaded = Load();
  ASSERT_EQ(reloaded.Count(), 1);
  EXPECT_EQ(reloaded.Items(0).Fields(), Bench("10.0.0.7"));
}

TEST_F(DevicesTest, EditingMovesTheSectionToTheNewIpAndKeepsTheModel) {
  WriteIni("[Main]\r\nUSEPREFIX=0\r\n");
  auto& registry = Load();
  ASSERT_TRUE(registry.AddDevice(Bench("10.0.0.7"))->WriteSection());
  DeviceFields edited = Bench("10.0.0.9");
  edited.deviceType = 0;
  edited.name = "B";
  ASSERT_TRUE(registry.Items(0).UpdateFrom(edited));
  EXPECT_EQ(registry.Items(0).DeviceType(), 8);
  EXPECT_EQ(registry.Items(0).Number(), 9);
  EXPECT_EQ(platform::IniFile(IniPath()).ReadSectionNames(),
            (std::vector<std::string>{"Main", "MODE_RANGES", "Device10.0.0.9"}));
  auto& reloaded = Load();
  ASSERT_EQ(reloaded.Count(), 1);
  EXPECT_EQ(reloaded.Items(0).ModelName(), "Bench (SM 300/90)");
  EXPECT_EQ(reloaded.Items(0).Name(), "B");
}

TEST_F(DevicesTest, AFailedWriteLosesNeitherTheDeviceNorItsSection) {
  WriteIni("[Main]\r\nUSEPREFIX=0\r\n");
  auto& registry = Load();
  ASSERT_TRUE(registry.AddDevice(Bench("10.0.0.7"))->WriteSection());
  const std::string before = Ini();
  // From here on, the fixture makes writes to the settings file fail.
  BlockWrites();
  EXPECT_FALSE(registry.Items(0).UpdateFrom(Bench("10.0.0.9")));
  // The failed edit also leaves the device in memory at its old address.
  EXPECT_EQ(registry.Items(0).IP(), "10.0.0.7");
  EXPECT_FALSE(registry.Items(0).WriteSection());
  EXPECT_FALSE(registry.SaveShopNames({}));
  EXPECT_EQ(Ini(), before);
  EXPECT_NE(LogText().find("not saved"), std::string::npos);
}

TEST_F(DevicesTest, AnEditToAMalformedAddressIsRefused) {
  auto& registry = Load();
  ASSERT_TRUE(registry.AddDevice(Bench("10.0.0.7"))->WriteSection());
  // An octet with a leading zero, or only three octets, is refused both for an edit and for a new
  // device.
  EXPECT_FALSE(registry.Items(0).UpdateFrom(Bench("10.0.0.07")));
  EXPECT_FALSE(registry.AddDevice(Bench("10.0.0")));
  EXPECT_EQ(registry.Count(), 1);
}

TEST_F(DevicesTest, Lookups) {
  WriteIni(
      "[Main]\r\nUSEPREFIX=0\r\n[Device10.0.0.1]\r\nIP=10.0.0.1\r\nName=Scale\r\n"
      "[Device10.0.0.2]\r\nIP=10.0.0.2\r\nName=Packer\r\nDeviceType=4\r\n"
      "[Device10.0.0.3]\r\nIP=10.0.0.3\r\nDeviceType=13\r\n");
  auto& registry = Load();
  ASSERT_EQ(registry.Count(), 3);
  EXPECT_EQ(registry.FindByIpNumber(10000000002), &registry.Items(1));
  EXPECT_EQ(registry.FindByIpNumber(10000000004), nullptr);
  std::string name = "x";
  std::string ip = "y";
  EXPECT_TRUE(registry.FindNameAndIp(10000000001, name, ip));
  EXPECT_EQ(name, "Scale");
  EXPECT_EQ(ip, "10.0.0.1");
  EXPECT_FALSE(registry.FindNameAndIp(10000000009, name, ip));
  // On a miss, both outputs are emptied rather than left with their earlier values.
  EXPECT_EQ(name, "");
  EXPECT_EQ(ip, "");
  EXPECT_TRUE(registry.IpExists("10.0.0.3"));
  EXPECT_FALSE(registry.IpExists("10.0.0.30"));
  EXPECT_TRUE(registry.NameExists("Packer"));
  // Names are compared with case, so "packer" does not match "Packer".
  EXPECT_FALSE(registry.NameExists("packer"));
  // The flag splits the three devices into one and two.
  EXPECT_EQ(registry.CountDevices(true), 1);
  EXPECT_EQ(registry.CountDevices(false), 2);

  // With the first flag set, the section leaves the file but the device stays in the list. The
  // second call, with the other flag, takes the device out of the list, and the device after it
  // moves up to index 1.
  EXPECT_TRUE(registry.RemoveDevice(registry.Items(1), true, false));
  EXPECT_EQ(registry.Count(), 3);
  EXPECT_FALSE(platform::IniFile(IniPath()).SectionExists("Device10.0.0.2"));
  EXPECT_TRUE(registry.RemoveDevice(registry.Items(1), false, true));
  EXPECT_EQ(registry.Count(), 2);
  EXPECT_EQ(registry.Items(1).IP(), "10.0.0.3");
}

TEST_F(DevicesTest, AFileOfJunkLoadsWithDefaultsWhereNothingCanBeRead) {
  std::string junk = "[Main]\r\nPollInterval=";
  // A NUL, a control byte and 0xff in a value, then a 1 MiB line with no key.
  junk += std::string("\0\x01\xff", 3);
  junk += "\r\n" + std::string(1 << 20, 'x') + "\r\nAutoIPTo=7\r\n[Device10.0.0.1]\r\nIP=10.0.0.1";
  // Puts a NUL inside the name and 0xfe bytes in a number; sizeof minus one keeps the inner NUL
  // but drops the terminator.
  const char device[] = "\r\nName=a\0b\r\nIngrRowCount=\xfe\xfe\r\n";
  junk += std::string(device, sizeof device - 1);
  WriteIni(junk);
  auto& registry = Load();
  // Values that cannot be read take their defaults, and the readable keys after them, such as
  // AutoIPTo, are still read.
  EXPECT_EQ(registry.Settings().pollInterval, 10);
  EXPECT_EQ(registry.Settings().autoIpTo, 7);
  ASSERT_EQ(registry.Count(), 1);
  EXPECT_EQ(registry.Items(0).Fields().ingrRowCount, 7);
}

TEST_F(DevicesTest, TheSettingsFileIsPrivateFromItsCreationOn) {
  auto& registry = Load();
  const auto privateFile = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  // The file has owner read and write only, right after the first load creates it and again after
  // each save.
  EXPECT_EQ(std::filesystem::status(IniPath()).permissions(), privateFile);
  ASSERT_TRUE(registry.AddDevice(Bench("10.0.0.7"))->WriteSection());
  ASSERT_TRUE(registry.SaveCommon(registry.Settings(), false));
  EXPECT_EQ(std::filesystem::status(IniPath()).permissions(), privateFile);
}

}  // namespace
}  // namespace configurator
