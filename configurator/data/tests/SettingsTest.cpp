/*
 * Tests how the registry loads CommonSettings from its INI file and saves them back, using
 * RegistryFixture: Load() reads the file again and returns the registry, WriteIni and Ini set and
 * read the raw text, and BlockWrites makes writes fail. A first use writes a default section, and
 * its values can differ from DefaultSettings, which gives the values for absent keys. The service
 * intake (export and logo folders and import type) is taken from the packaged service on a first
 * start and remembered once recorded. Each save writes only its own group of keys, and derived
 * getters turn stored values into the values sent.
 */
#include <gtest/gtest.h>
#include <optional>
#include <set>

#include "configurator/data/SettingsKeys.h"
#include "configurator/data/tests/RegistryFixture.h"

namespace configurator {
namespace {

using testsupport::W;

class SettingsTest : public testing::RegistryFixture {};

TEST_F(SettingsTest, FirstUseWritesTheDefaultSectionWithItsOwnValues) {
  auto& registry = Load();
  platform::IniFile ini(IniPath());
  struct Case {
    const char* key;
    std::string written;  // by the default section
    int missing;          // taken when the key is absent
    int CommonSettings::*member;
  };
  // written is the text the default section puts in the file, and missing is the value
  // DefaultSettings gives when the key is absent. For example, LabelWidthMrkr is written as 3 but
  // read as 4 when absent. A null member means only the file text is checked.
  const Case cases[] = {
      {"LabelWidthMrkr", "3", 4, &CommonSettings::labelWidthMrkr},
      {"HDWidth", "0", 1, &CommonSettings::hdWidth},
      {"ShopFontSize1", "1", 0, nullptr},
      {"ScrollMessageType2", "1", 0, nullptr},
      {"PollIntervalMrkr", "10", 10, &CommonSettings::pollIntervalMrkr},
      {"TicketFormat", "17", 17, &CommonSettings::ticketFormat},
      {"BarFormatMrkr", "0", 0, &CommonSettings::barFormatMrkr},
  };
  // DefaultSettings is built for the same program folder, so folder values match the loaded
  // registry.
  CommonSettings missing = DefaultSettings(temp_.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.ReadString("Main", c.key, "absent"), c.written);
    if (c.member) {
      EXPECT_EQ(registry.Settings().*c.member, std::stoi(c.written));
      EXPECT_EQ(missing.*c.member, c.missing);
    }
  }
  // ShopFontSize1 sets fonts[0], since the key number is one above the index. Pattern5Name is
  // written as template #6, and no Logo2Name is written, yet logoNames[2] still has its default
  // name.
  EXPECT_EQ(registry.Settings().shop.fonts[0], 1);
  EXPECT_EQ(registry.Settings().shop.fonts[2], 0);
  EXPECT_EQ(ini.ReadString("Main", "Pattern5Name", ""), W("Шаблон этикеток #6"));
  EXPECT_EQ(ini.ReadString("Main", "Logo1Name", ""), W("Логотип #2"));
  EXPECT_FALSE(ini.ValueExists("Main", "Logo2Name"));
  EXPECT_EQ(registry.Settings().logoNames[2], W("Логотип #3"));
  EXPECT_EQ(registry.Settings().pictureNames[9], W("Картинка #10"));
  // The service's folders are the packaged service's; the markers' live in the program folder.
  EXPECT_EQ(registry.Settings().exportFileDir,
            (ServiceHome() / "SCALEUPLOAD" / "ExportDir").string());
  EXPECT_EQ(registry.Settings().logFileDirMrkr, (temp_ / "MRKRUPLOAD").string());
  EXPECT_EQ(ini.ReadString("Main", "ReportStartDate", ""), TodayText());
  // Ports are only ever set by hand.
  EXPECT_FALSE(ini.ValueExists("Main", "ServerPort"));
  EXPECT_FALSE(ini.ValueExists("Main", "StatusPort"));
  EXPECT_EQ(registry.Settings().servicePort, 3057);
  EXPECT_EQ(registry.Settings().statusPort, 3058);
  EXPECT_EQ(registry.Settings().markersPort, 3059);
}

// A first start sends the packaged service what it has: its settings file's
// values where it can be read, else those the service is set up with.
TEST_F(SettingsTest, AFirstStartTakesThePackagedServicesIntake) {
  struct Case {
    const char* name;
    std::optional<std::string> serviceFile;
    ServiceIntake expected;
  };
  const std::string home = ServiceHome().string();
  // Without a service file, the folders lie under ServiceHome and the import type is 1. A file
  // that has none of these keys keeps the folders, but its import type reads as 0.
  const Case cases[] = {
      {"no service file",
       std::nullopt,
       {home + "/SCALEUPLOAD/ExportDir", home + "/SCALEUPLOAD", 1}},
      {"the service's values",
       "[COMMON]\r\nExportDir=/srv/\xDD\xEA\xF1\xEF\xEE\xF0\xF2\r\nLogoDir=/srv/logs\r\n"
       "ImportType=3\r\n",
       {"/srv/\xDD\xEA\xF1\xEF\xEE\xF0\xF2", "/srv/logs", 3}},
      // The service reads 0 for a missing import type.
      {"a file without them",
       "[COMMON]\r\nVerInterval=1\r\n",
       {home + "/SCALEUPLOAD/ExportDir", home + "/SCALEUPLOAD", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the service home and the INI before each case makes every Load a first start.
    std::filesystem::remove_all(ServiceHome());
    std::filesystem::remove(IniPath());
    if (c.serviceFile) {
      std::filesystem::create_directories(ServiceHome());
      testsupport::WriteFileBytes(ServiceHome() / kServiceSettingsFileName, *c.serviceFile);
    }
    auto& registry = Load();
    // The intake is both applied to the settings and stored as the one last sent, so a first send
    // is not seen as a change.
    EXPECT_EQ(IntakeOf(registry.Settings()), c.expected);
    EXPECT_EQ(registry.LastSentIntake(), c.expected);
  }
}

TEST_F(SettingsTest, TheIntakeTakenByTheServiceIsRememberedAcrossStarts) {
  const ServiceIntake taken{"/srv/export", "/srv/logs", 2};
  // Once an intake is recorded, a later Load returns it even when the service's own file says
  // otherwise.
  ASSERT_TRUE(Load().RecordSentIntake(taken));
  // The service's own file no longer matters once a send was taken.
  std::filesystem::create_directories(ServiceHome());
  testsupport::WriteFileBytes(ServiceHome() / kServiceSettingsFileName,
                              "[COMMON]\r\nExportDir=/elsewhere\r\n");
  EXPECT_EQ(Load().LastSentIntake(), taken);
  // With writes blocked, recording fails and the remembered intake stays unchanged.
  BlockWrites();
  EXPECT_FALSE(registry_->RecordSentIntake({"/x", "/y", 0}));
  EXPECT_EQ(registry_->LastSentIntake(), taken);
}

TEST(ServiceIntakeTest, TheQuestionNamesEveryChangeWithItsOldAndNewValue) {
  const ServiceIntake sent{"/srv/\xDD\xEA\xF1\xEF\xEE\xF0\xF2", "/srv/logs", 0};
  struct Case {
    const char* what;
    ServiceIntake next;
    const char* question;  // empty: none
  };
  // Equal intakes give an empty question. Each change adds one paragraph with its old and new
  // value, and one closing question follows. Import type 0 is shown as Простой and 3 as CSV(4600).
  const Case cases[] = {
      {"nothing", sent, ""},
      {"the format",
       {sent.exportDir, sent.logoDir, 3},
       "Формат файлов импорта весового сервера изменится:\nбыло: Простой\nстанет: CSV(4600)\n\n"
       "Передать параметры?"},
      {"both folders",
       {"/srv/in", "/srv/log", 0},
       "Папка экспорта весового сервера изменится:\nбыло: /srv/Экспорт\nстанет: /srv/in\n\n"
       "Папка журнала событий весового сервера изменится:\nбыло: /srv/logs\nстанет: /srv/log\n\n"
       "Передать параметры?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IntakeChangeQuestion(sent, c.next), QString::fromUtf8(c.question));
  }
}

// Folders and import format never set are the packaged service's, so that a
// send leaves them as the service has them.
TEST_F(SettingsTest, AMainSectionWithoutAKeyTakesItsMissingValue) {
  // Only one key is present. Every other value must equal DefaultSettings with the packaged intake
  // applied. The report date and time depend on the day, so they are copied from the loaded
  // values.
  WriteIni("[Main]\r\nShowStartStatus=1\r\n");
  auto& registry = Load();
  CommonSettings expected = DefaultSettings(temp_.Path());
  ApplyIntake(PackagedServiceIntake(ServiceHome()), expected);
  expected.showStartStatus = true;
  expected.reportStartDate = registry.Settings().reportStartDate;
  expected.reportTime = registry.Settings().reportTime;
  EXPECT_EQ(registry.Settings(), expected);
  EXPECT_FALSE(platform::IniFile(IniPath()).ValueExists("Main", "LabelWidth"));
}

TEST_F(SettingsTest, ValuesAsTheFileHoldsThem) {
  struct Case {
    const char* line;
    int CommonSettings::*member;
    int value;
  };
  // Key names are matched regardless of case, and 0x10 reads as 16. Text that is not a number
  // leaves PollInterval at 10. Formats the field does not take, such as BarFormat 30,
  // BarFormatMrkr 11 and TicketFormat 117, read as 0.
  const Case cases[] = {
      {"autoipfrom=5", &CommonSettings::autoIpFrom, 5},
      {"LabelWidthmrkr=2", &CommonSettings::labelWidthMrkr, 2},
      {"PollInterval=0x10", &CommonSettings::pollInterval, 16},
      {"PollInterval=ten", &CommonSettings::pollInterval, 10},
      {"BarFormat=30", &CommonSettings::barFormat, 0},
      {"BarFormat=21", &CommonSettings::barFormat, 21},
      {"BarFormatMrkr=11", &CommonSettings::barFormatMrkr, 0},
      {"TicketFormat=117", &CommonSettings::ticketFormat, 0},
      {"ServerPort=4000", &CommonSettings::servicePort, 4000},
      {"StatusPort=4001", &CommonSettings::statusPort, 4001},
      {"OperPasswordMask=0x21", &CommonSettings::operatorPasswordMask, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteIni("[Main]\r\n" + std::string(c.line) + "\r\n");
    EXPECT_EQ(Load().Settings().*c.member, c.value);
  }
  // The section name is also matched regardless of case, and any non-zero number, even -3, reads
  // as true.
  WriteIni("[main]\r\nUSEPREFIX=0\r\nShowSecondStatus=-3\r\n");
  auto& registry = Load();
  EXPECT_FALSE(registry.Settings().usePrefix);
  EXPECT_TRUE(registry.Settings().showSecondStatus);
}

// The FTP logins are the factory ones unless set by hand, each class and model
// group on its own; saving the page never writes them.
TEST_F(SettingsTest, FtpLoginsAreTakenFromTheFileAndNeverWritten) {
  // Only the keys present replace the factory login, each for its own class and model group. A
  // password alone keeps the factory user. Neither save writes any FTP key back.
  WriteIni(
      "[Main]\r\nFtpPictureUser5800=pic\r\nFtpPicturePassword5800=pic-secret\r\n"
      "FtpPassword5300=files-secret\r\n");
  auto& registry = Load();
  const FtpLogins& logins = registry.Settings().ftpLogins;
  EXPECT_EQ(logins.pictures5800, (media::FtpAccount{"pic", "pic-secret"}));
  EXPECT_EQ(logins.pictures, (media::FtpAccount{"root", "pomelix"}));
  EXPECT_EQ(logins.files5800, (media::FtpAccount{"admin", "plovu"}));
  EXPECT_EQ(logins.files, (media::FtpAccount{"root", "files-secret"}));
  ASSERT_TRUE(registry.SaveCommon(registry.Settings(), false));
  ASSERT_TRUE(registry.SaveShopNames(registry.Settings().shop));
  const std::string ini = Ini();
  EXPECT_EQ(ini.find("FtpUser"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("FtpPictureUser5300"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("FtpPassword5800"), std::string::npos) << ini;
}

TEST_F(SettingsTest, DerivedValues) {
  CommonSettings s;
  struct TicketCase {
    int stored;
    int index;
  };
  // TicketFormatIndex is the stored value minus one, so 17 gives 16. Stored 0 and 117 give 18.
  for (auto [stored, index] : {TicketCase{0, 18}, {117, 18}, {116, 115}, {1, 0}, {17, 16}}) {
    s.ticketFormat = stored;
    EXPECT_EQ(s.TicketFormatIndex(), index) << stored;
  }
  struct PrefixCase {
    const char* stored;
    const char* sent;
  };
  // An empty prefix is sent as 00 and one digit gets a leading 0. Three digits are sent as 00.
  for (auto [stored, sent] : {PrefixCase{"", "00"}, {"7", "07"}, {"22", "22"}, {"123", "00"}}) {
    s.barPrefix = stored;
    EXPECT_EQ(s.BarPrefixAsSent(), sent) << stored;
  }
  // Octets that are not numbers or are above 255 read as 0. A server address with three parts gets
  // a fourth octet of 0.
  s.ipPrefix = "10.x.300";
  EXPECT_EQ(s.IpPrefixOctets(), (std::array<uint8_t, 3>{10, 0, 0}));
  s.serverIp = "192.168.1";
  EXPECT_EQ(s.ServerOctets(), (std::array<uint8_t, 4>{192, 168, 1, 0}));
  // The same value of 22 or 21 is sent differently for the two formats: barFormat 22 goes out as
  // 0, while the piece format's 21 is kept.
  s.barFormat = 22;
  s.barFormatPiece = 21;
  EXPECT_EQ(s.BarFormatAsSent(), 0);
  EXPECT_EQ(s.BarFormatPieceAsSent(), 21);
  // Widths are looked up by index. The markers' table has no 52, so its later entries shift down
  // by one, and an index of -1 gives 0.
  const int scales[] = {37, 40, 43, 52, 58, 30, 75, 0};
  const int markers[] = {37, 40, 43, 58, 30, 75, 0, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(LabelWidthMillimetres(i), scales[i]) << i;
    EXPECT_EQ(MarkersLabelWidthMillimetres(i), markers[i]) << i;
  }
  EXPECT_EQ(LabelWidthMillimetres(-1), 0);
  struct MaskCase {
    int stored;
    uint8_t mask;
  };
  // A stored mask outside 0..255 falls back to 0x5D.
  for (auto [stored, mask] : {MaskCase{0, 0}, {255, 255}, {0x21, 0x21}, {256, 0x5D}, {-1, 0x5D}}) {
    s.operatorPasswordMask = stored;
    EXPECT_EQ(s.OperatorPasswordMask(), mask) << stored;
  }
}

TEST_F(SettingsTest, ACommonSaveNormalisesTheBarPrefixAndStampsTheDate) {
  WriteIni("[Main]\r\nReportStartDate=01.01.2001\r\n");
  auto& registry = Load();
  platform::IniFile ini(IniPath());
  // The save writes the normalised prefix to both the file and the settings. It also overwrites
  // the old report start date with today.
  for (auto [typed, saved] : {std::pair{"", "00"}, {"7", "07"}, {"45", "45"}}) {
    CommonSettings values = registry.Settings();
    values.barPrefix = typed;
    ASSERT_TRUE(registry.SaveCommon(values, false));
    EXPECT_EQ(ini.ReadString("Main", "BarPrefix", ""), saved) << typed;
    EXPECT_EQ(registry.Settings().barPrefix, saved);
  }
  EXPECT_EQ(ini.ReadString("Main", "ReportStartDate", ""), TodayText());
  EXPECT_EQ(ini.ReadString("Main", "AutoIPFrom", ""), "1");
}

TEST_F(SettingsTest, APrefixOnlySaveWritesThePrefixPageAlone) {
  WriteIni("[Main]\r\nPollInterval=10\r\n");
  auto& registry = Load();
  CommonSettings values = registry.Settings();
  values.ipPrefix = "10.1.2";
  values.usePrefix = false;
  values.pollInterval = 99;
  values.loadPrice2 = true;
  values.shop.lines[0] = "ignored";
  // A prefix-only save writes only IPPrefix and USEPREFIX. Other values such as loadPrice2 are
  // kept in memory but not written, and shop lines are not taken at all.
  ASSERT_TRUE(registry.SaveCommon(values, true));
  platform::IniFile ini(IniPath());
  EXPECT_EQ(ini.ReadString("Main", "IPPrefix", ""), "10.1.2");
  EXPECT_EQ(ini.ReadString("Main", "USEPREFIX", ""), "0");
  EXPECT_EQ(ini.ReadString("Main", "PollInterval", ""), "10");
  EXPECT_FALSE(ini.ValueExists("Main", "LoadPrice2"));
  // Taken, though not written.
  EXPECT_TRUE(registry.Settings().loadPrice2);
  // Shop names have their own save.
  EXPECT_EQ(registry.Settings().shop.lines[0], "");
}

TEST_F(SettingsTest, TheOtherSavesWriteTheirKeys) {
  auto& registry = Load();
  ScrollRows rows;
  rows.rows = {"", W("Скидки"), ""};
  rows.types = {1, 2, 3};
  rows.noScrollMessages = true;
  ASSERT_TRUE(registry.SaveScrollRows(rows));
  ShopNames shop;
  shop.lines[7] = W("Магазин");
  shop.fonts[7] = 4;
  shop.alignment = 1;
  ASSERT_TRUE(registry.SaveShopNames(shop));
  const std::string ini = Ini();
  // An empty scroll row is written as one blank. Saving shop names also writes AutoSNLoading=0,
  // which the test never set.
  for (const std::string& line : std::vector<std::string>{
           "ScrollMessageRow1= \r\n", "ScrollMessageRow2=" + W("Скидки") + "\r\n",
           "ScrollMessageType3=3\r\n", "NoScrollMessages=1\r\n",
           "ShopName8=" + W("Магазин") + "\r\n", "ShopFontSize8=4\r\n", "ShopNameAligment=1\r\n",
           "AutoSNLoading=0\r\n"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(registry.Settings().scroll, rows);
  // A fresh Load must give back the saved shop names exactly.
  EXPECT_EQ(Load().Settings().shop, shop);
}

TEST_F(SettingsTest, SavesReportAFailedWrite) {
  auto& registry = Load();
  // Each save reports false when its write is blocked, prefix-only included.
  BlockWrites();
  EXPECT_FALSE(registry.SaveCommon(registry.Settings(), false));
  EXPECT_FALSE(registry.SaveCommon(registry.Settings(), true));
  EXPECT_FALSE(registry.SaveScrollRows({}));
  EXPECT_FALSE(registry.SaveModeRanges({}));
}

TEST_F(SettingsTest, ModeRangesTextAndBytes) {
  struct Case {
    const char* alphaRange;
    std::vector<std::string> lines;
    std::vector<uint8_t> bytes;
  };
  // Each number in AlphaRange packs two bytes, low byte first: 513 gives 1 and 2. Numbers may be
  // written in hex. A number with a byte of 0 or 31, such as 31, 7711 or 7680, is dropped, and
  // text that is not a number is skipped.
  const Case cases[] = {
      {"513", {W("А-Б")}, {1, 2}},
      {"31", {}, {}},
      {"513;31;7711;7710", {W("А-Б"), W("Я-Я")}, {1, 2, 0x1E, 0x1E}},
      {"0x1E01;x;;7680", {W("А-Я")}, {1, 0x1E}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alphaRange);
    WriteIni("[Main]\r\nUSEPREFIX=1\r\n[MODE_RANGES]\r\nAlphaRange=" + std::string(c.alphaRange) +
             "\r\nAlphaRangeON=1\r\n");
    const ModeRanges& modes = Load().Modes();
    std::vector<std::string> lines;
    for (const auto& group : modes.groups) lines.push_back(group.Text());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(modes.GroupBytes(), c.bytes);
    EXPECT_TRUE(modes.alphaRangeOn);
    // DigitsAmount is 20 when absent, and loading writes it back to the file.
    EXPECT_EQ(modes.digitsAmount, 20);
    // Both are written back as read.
    EXPECT_NE(Ini().find("DigitsAmount=20\r\n"), std::string::npos);
  }
  // A save writes each group as its number, joined by ";", and a reload gives equal ranges,
  // digitsAmount 300 included.
  ModeRanges modes;
  modes.groups = {{513}, {7710}};
  modes.digitsRangeOn = true;
  modes.digitsAmount = 300;
  ASSERT_TRUE(registry_->SaveModeRanges(modes));
  EXPECT_NE(Ini().find("AlphaRange=513;7710\r\n"), std::string::npos) << Ini();
  EXPECT_EQ(Load().Modes(), modes);
}

TEST_F(SettingsTest, EveryKeyIsListedOnce) {
  std::set<std::string> keys;
  CommonSettings s;
  size_t count = 0;
  VisitMainKeys(
      [&](SaveGroup, const std::string& key, auto&) {
        std::string lower;
        for (char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keys.insert(lower);
        ++count;
      },
      s);
  EXPECT_EQ(keys.size(), count);
}

}  // namespace
}  // namespace configurator
