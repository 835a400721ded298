/*
 * These tests cover ServiceSettings and its helpers. Each test writes a settings file into a fresh
 * temporary home, builds ServiceSettings on it and runs the start steps through Start. It then
 * checks the values Engine and ReadBatchSettings return, and often the bytes left in the file. The
 * cases cover the defaults a first start writes, keys moved from COMMON to SERVER_PARAMETERS,
 * folder and port checks that refuse a start, rereads that keep the old folders, DeriveFileMask,
 * and ReadDeviceList fed by counts that disagree.
 */
#include "service/runtime/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/System.h"
#include "service/runtime/Log.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

class SettingsTest : public ::testing::Test {
 protected:
  // The constructor's settings steps, as at a service start.
  bool Start(ServiceSettings& settings) {
    std::string failure;
    bool read = settings.ApplyStartSteps(failure) && settings.ReadSettings(failure);
    failure_ = failure;
    return read;
  }
  // Reading settings sets the process-wide LogWriter debug mode (one test expects 4). Resetting it
  // to 3, the DebugMode the defaults write, keeps that from leaking into later tests.
  void TearDown() override { LogWriter::Instance().SetDebugMode(3); }

  testsupport::TempDir home_;
  // This is built from home_, which is declared above it, so the file lies inside each test's own
  // temporary folder.
  fs::path ini_ = home_ / "ZEVRASMD.ini";
  std::string failure_;
};

// What a first start writes, in the order the defaults are written.
std::string DefaultFile(const fs::path& home) {
  // The expected file is compared byte for byte, CRLF line ends included. The two folder paths are
  // the only parts that depend on the home.
  std::string exportDir = (home / "SCALEUPLOAD" / "ExportDir").string();
  std::string logoDir = (home / "SCALEUPLOAD").string();
  return "[COMMON]\r\n"
         "ExportDir=" +
         exportDir +
         "\r\n"
         "LogoDir=" +
         logoDir +
         "\r\n"
         "IPAdress=192.168.0.\r\n"
         "PluInBarcode=0\r\nVerInterval=10\r\nFileMask=*.*\r\nBarPrefix=22\r\n"
         "BarcodeFormat=5\r\nBarcodeFormatPiece=5\r\nLFormatKG=17\r\nLabelWidth=58\r\n"
         "IngrAutoFormat=0\r\nm_iNameAlgorithm=0\r\nLongBarCode=0\r\nTextToOEM=0\r\n"
         "LoadPrice2=0\r\nImageNumberEnabled=0\r\nImportType=1\r\nMonitorIP=\r\n"
         "SM5500SortAlpha=0\r\nSM5500ShowButtonNumber=0\r\nSM5500ButtonNumberSize=0\r\n"
         "USEPREFIX=1\r\nMonitorPictures=0\r\nConfiguratorWork=0\r\n"
         // Start step 7.
         "LFormatKG_PDateOn=21\r\nLFormatKGNoPrice2_PDateOn=22\r\nLFormat100G_PDateOn=23\r\n"
         "LFormat100GNoPrice2_PDateOn=24\r\n"
         // ReadSettings: the keys written when absent, then the missing-key defaults.
         "DebugLevel=2\r\nDeleteFirstFlag=0\r\nDeleteFtl5800File=1\r\n"
         "NonPcGlazeToPercentageTare=0\r\n"
         "LFormatKGNoPrice2=18\r\nLFormat100G=19\r\nLFormat100GNoPrice2=20\r\n"
         "UseConfigurator=0\r\nAllUnloadedToBad=0\r\nDaysForLog=0\r\nDaysForBad=0\r\n"
         "FtpTimeout=100\r\nReserved1=0\r\nClearLabels=1\r\nLoadDravoTare=0\r\n"
         "SyncTimeWhenLoading=0\r\nShowNullSellByDate=0\r\n"
         "[SERVER_PARAMETERS]\r\n"
         "SocketPort=2000\r\nSMESSROWCount=8\r\nINGRCOLCount=100\r\nSMESSCOLCount=100\r\n"
         "MaxMessRowCount=8\r\nUseThanksString=0\r\nThanksString=\r\n"
         "DebugMode=3\r\nUseIngHeartSeparator=0\r\nForceExpDateInDays=0\r\n"
         "PlcShortNameLength=25\r\nSearchGroup5800=0\r\n"
         "ImageSize150x180=1\r\nIng4600Breaking=1\r\nMode4600ForceOff=0\r\n"
         "DatetimeInPLUName=0\r\nPluNameLen36=0\r\nOldFormat11Fields=0\r\n"
         "[Devices]\r\nTotalNumber=1\r\nScale1=91\r\nFULLIPS=\r\nIMAGES=-1;-1;-1;-1;-1\r\n"
         "LoadLables=\r\n"
         "[DeviceTypes]\r\nTotalNumber=1\r\nScale1=0\r\n"
         "[DeviceBarcodeTypes]\r\nTotalNumber=1\r\nScale1=5\r\n"
         "[DeviceBarcodeTypesPiece]\r\nTotalNumber=1\r\nScale1=5\r\n"
         "[DeviceUseByInDays]\r\nTotalNumber=1\r\nScale1=0\r\n"
         "[DeviceConstBC]\r\nTotalNumber=1\r\nScale1=0\r\n"
         "[ScaleConfigs]\r\nIngrFontSize=1\r\nMessFontSize=1\r\nIngrRowCount=7\r\nLoadSpecMess="
         "1\r\n"
         "[PLUNAME_TWO_LINES]\r\nEnable=0\r\nFont=m2\r\nLength=30\r\n";
}

// The inner scope destroys the first ServiceSettings before the file is read. The second start
// must then leave the file byte for byte as it was. The mask "*.*" becomes "**.*", as the
// DeriveFileMask cases below show, and ExportDir is created on disk.
TEST_F(SettingsTest, FirstStartWritesTheDefaultsAndASecondStartChangesNothing) {
  {
    ServiceSettings settings(ini_, home_.Path());
    ASSERT_TRUE(Start(settings)) << failure_;
    auto engine = settings.Engine();
    EXPECT_EQ(engine.importType, 1);
    EXPECT_EQ(engine.mask.mask, "**.*");
    EXPECT_EQ(engine.mask.prefix, "");
    EXPECT_EQ(engine.fieldSeparator, ';');
    EXPECT_FALSE(engine.sm5500SortAlpha);
    EXPECT_TRUE(fs::is_directory(home_ / "SCALEUPLOAD" / "ExportDir"));
  }
  EXPECT_EQ(ReadFileBytes(ini_), DefaultFile(home_.Path()));
  ServiceSettings again(ini_, home_.Path());
  ASSERT_TRUE(Start(again));
  EXPECT_EQ(ReadFileBytes(ini_), DefaultFile(home_.Path()));
}

// COMMON's DebugMode=4 replaces the DebugMode=1 already in SERVER_PARAMETERS, so the moved value
// wins over the existing one. The file keeps SMESSROWCount=12, while the engine caps it at 8.
TEST_F(SettingsTest, MovingKeysLeaveCommonForServerParameters) {
  WriteFileBytes(ini_,
                 "[COMMON]\r\nDebugMode=4\r\nSMESSROWCount=12\r\nThanksString=Thanks\r\n"
                 "[SERVER_PARAMETERS]\r\nDebugMode=1\r\n");
  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings));
  platform::IniFile ini(ini_);
  EXPECT_FALSE(ini.ValueExists("COMMON", "DebugMode"));
  EXPECT_FALSE(ini.ValueExists("COMMON", "SMESSROWCount"));
  EXPECT_EQ(ini.ReadInteger("SERVER_PARAMETERS", "DebugMode", 0), 4);
  EXPECT_EQ(ini.ReadInteger("SERVER_PARAMETERS", "SMESSROWCount", 0), 12);
  EXPECT_EQ(ini.ReadString("SERVER_PARAMETERS", "ThanksString", ""), "Thanks");
  auto engine = settings.Engine();
  EXPECT_EQ(engine.debugMode, 4);
  EXPECT_EQ(LogWriter::Instance().DebugMode(), 4);
  EXPECT_EQ(engine.smessRowCount, 8);  // at most 8 rows
  EXPECT_EQ(engine.thanksString, "Thanks");
}

// After LoadSN and SNFONT3 are deleted from the file, a reread keeps true and 7 rather than
// falling back to defaults. SNFONT3 fills index 2, and the unset fonts stay at 10.
TEST_F(SettingsTest, KeysReadOnlyIfPresentKeepTheirLastValue) {
  WriteFileBytes(ini_,
                 "[COMMON]\r\nLoadSN=1\r\nSNFONT3=7\r\nShopNameAligment=2\r\nListSeparator=|;\r\n");
  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings));
  platform::IniFile ini(ini_);
  ini.DeleteKey("COMMON", "LoadSN");
  ini.DeleteKey("COMMON", "SNFONT3");
  std::string failure;
  ASSERT_TRUE(settings.ReadSettings(failure));
  auto engine = settings.Engine();
  EXPECT_TRUE(engine.loadShopName);
  EXPECT_EQ(engine.shopNameFonts[2], 7);
  EXPECT_EQ(engine.shopNameFonts[0], 10);
  EXPECT_EQ(engine.shopNameAlignment, 2);
  EXPECT_EQ(engine.fieldSeparator, '|');  // only the first character
}

// A shop's file from before the moving keys: they still stand in COMMON, there
// is no SERVER_PARAMETERS, and the closing text is in Windows-1251.
TEST_F(SettingsTest, AnOldShopFileIsReadAsWrittenAndItsMovingKeysMove) {
  std::string file =
      ReadFileBytes(testsupport::SourceFile("service/runtime/tests/data/ZEVRASMD-old-shop.ini"));
  // Every %HOME% placeholder is replaced by the temporary home, and 6 is the placeholder's length.
  // Each search starts again from the beginning of the text.
  for (size_t at; (at = file.find("%HOME%")) != std::string::npos;) {
    file.replace(at, 6, home_.Path().string());
  }
  WriteFileBytes(ini_, file);
  // The expected closing text is kept as raw bytes, so the checks below show it comes through into
  // both the engine and the moved key unchanged.
  const std::string thanks = "\xD1\xEF\xE0\xF1\xE8\xE1\xEE \xE7\xE0 \xEF\xEE\xEA\xF3\xEF\xEA\xF3!";

  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings)) << failure_;
  auto engine = settings.Engine();
  EXPECT_EQ(engine.exportDir, (home_ / "SCALEUPLOAD" / "ExportDir").string());
  EXPECT_EQ(engine.verInterval, 5);
  EXPECT_EQ(engine.importType, 2);
  EXPECT_EQ(engine.mask.prefix, "smimport");
  EXPECT_EQ(engine.barPrefix, "21");
  EXPECT_TRUE(engine.ingrAutoFormat);
  EXPECT_EQ(engine.debugMode, 2);
  EXPECT_EQ(engine.smessRowCount, 6);
  EXPECT_EQ(engine.ingrColCount, 64);
  EXPECT_EQ(engine.smessColCount, 40);
  EXPECT_EQ(engine.maxMessRowCount, 6);
  EXPECT_TRUE(engine.useThanksString);
  EXPECT_EQ(engine.thanksString, thanks);
  EXPECT_EQ(engine.plcShortNameLength, 20);
  EXPECT_EQ(engine.forceExpDateInDays, 3);
  EXPECT_EQ(engine.shopNameAlignment, 1);
  EXPECT_TRUE(engine.loadShopName);
  EXPECT_EQ(engine.shopNameFonts, (std::array<uint8_t, 8>{12, 11, 10, 10, 10, 10, 10, 10}));
  EXPECT_EQ(engine.monitorIP, "192.168.1.10");
  // This contrasts with a first start, which writes SM5500SortAlpha=0 and reads it as off.
  EXPECT_TRUE(engine.sm5500SortAlpha);  // absent: on
  EXPECT_EQ(engine.sm5500ButtonNumberSize, 12);

  platform::IniFile ini(ini_);
  // Each of the nine moved keys must be gone from COMMON and present in SERVER_PARAMETERS.
  for (const char* key :
       {"DebugMode", "SMESSROWCount", "INGRCOLCount", "SMESSCOLCount", "MaxMessRowCount",
        "UseThanksString", "ThanksString", "PlcShortNameLength", "ForceExpDateInDays"}) {
    EXPECT_FALSE(ini.ValueExists("COMMON", key)) << key;
    EXPECT_TRUE(ini.ValueExists("SERVER_PARAMETERS", key)) << key;
  }
  EXPECT_EQ(ini.ReadString("SERVER_PARAMETERS", "ThanksString", ""), thanks);
  EXPECT_EQ(ini.ReadInteger("SERVER_PARAMETERS", "SMESSCOLCount", 0), 40);
  EXPECT_EQ(ini.ReadString("DeviceResults", "92", ""), "0");

  auto batch = settings.ReadBatchSettings();
  EXPECT_EQ(batch.ipPrefix, "192.168.1.");
  EXPECT_EQ(batch.barcodeFormat, 7);
  EXPECT_EQ(batch.barcodeFormatPiece, 3);
  EXPECT_EQ(batch.labelWidth, 40);
  EXPECT_EQ(batch.lFormatKGNoPrice2, 18);  // written when missing
  EXPECT_TRUE(batch.nameAlgorithm);
  EXPECT_TRUE(batch.textToOem);
  EXPECT_TRUE(batch.loadPrice2);
  EXPECT_TRUE(batch.allUnloadedToBad);
  EXPECT_EQ(batch.daysForLog, 30);
  EXPECT_EQ(batch.daysForBad, 14);
  EXPECT_TRUE(batch.useThanksString);  // from where the move put it
  EXPECT_EQ(batch.thanksString, thanks);
  EXPECT_EQ(batch.socketPort, 2000);
  EXPECT_TRUE(batch.twoLineNameEnable);
  EXPECT_EQ(batch.twoLineNameFont, "m3");
  EXPECT_EQ(batch.twoLineNameLength, 30);
  // A shop that upgrades loads its scales as before until it chooses.
  EXPECT_FALSE(batch.deltaLoads);
  EXPECT_EQ(batch.fullLoadDays, 7);

  // The common barcode formats are passed in as the values used for devices beyond a section's
  // count.
  auto devices =
      ReadDeviceList(ini, batch.usePrefix, batch.barcodeFormat, batch.barcodeFormatPiece);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].key, "92");
  EXPECT_EQ(devices[1].type, 9);
  EXPECT_EQ(devices[1].barcodeFormatPiece, 3);
  EXPECT_TRUE(devices[1].useByInDays);
  EXPECT_EQ(devices[0].pictures[2], 3);
  EXPECT_EQ(devices[0].options, (DeviceOptions{.loadLabels = 1}));
  EXPECT_EQ(devices[1].options,
            (DeviceOptions{.loadSpecMess = 0, .ingrRowCount = 12, .ingrFontSize = 2, .tcpFtp = 1}));
}

// A read that the key's row does not name for its occasion is a fault in the code.
TEST_F(SettingsTest, AKeyIsReadOnlyOnTheOccasionsOfItsRow) {
  // The file is opened for Occasion::kBatch. VerInterval is not read on that occasion, so Read
  // throws, while LabelWidth is. With no file written here, LabelWidth yields 58, the same value a
  // first start writes.
  SettingsFile file(platform::IniFile(ini_), Occasion::kBatch);
  int verInterval = 0;
  EXPECT_THROW(file.Read(Setting::kVerInterval, verInterval), std::logic_error);
  int labelWidth = 0;
  file.Read(Setting::kLabelWidth, labelWidth);
  EXPECT_EQ(labelWidth, 58);
}

TEST_F(SettingsTest, FileMaskGivesTheMaskAndTheNamePrefix) {
  struct Case {
    const char* fileMask;
    const char* mask;
    const char* prefix;
  };
  // In every case the mask is FileMask with a '*' put in front. A prefix is given only where
  // letters stand before a '*', as in "a*.txt" giving "a". "smimport", which has no '*', gets no
  // prefix.
  const Case cases[] = {
      {".*", "*.*", ""},
      {"*.*", "**.*", ""},
      {"smimport*.dat", "*smimport*.dat", "smimport"},
      {"a*.txt", "*a*.txt", "a"},
      {".dat", "*.dat", ""},
      {"smimport", "*smimport", ""},
  };
  for (const auto& c : cases) {
    auto parts = DeriveFileMask(c.fileMask);
    EXPECT_EQ(parts.mask, c.mask) << c.fileMask;
    EXPECT_EQ(parts.prefix, c.prefix) << c.fileMask;
  }
}

TEST_F(SettingsTest, ModeRangesAreReadAtStartAndABadByteListIsEmpty) {
  // ToServerData is a ';'-separated byte list. A non-number, a value above 255, a trailing empty
  // entry or empty text each give an empty list rather than a partial one. Only ApplyStartSteps
  // runs here, so the mode ranges are set by the start steps alone, and DigitsAmount, which is
  // absent, reads as 20.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"1;32;33;64", {1, 32, 33, 64}}, {"1;x;3", {}}, {"1;256", {}}, {"1;2;", {}}, {"", {}}};
  for (const auto& [text, bytes] : cases) {
    WriteFileBytes(ini_,
                   std::string("[MODE_RANGES]\r\nAlphaRangeON=1\r\nToServerData=") + text + "\r\n");
    ServiceSettings settings(ini_, home_.Path());
    std::string failure;
    EXPECT_TRUE(settings.ApplyStartSteps(failure)) << failure;
    auto ranges = settings.Engine().modeRanges;
    EXPECT_TRUE(ranges.alphaRangeOn);
    EXPECT_EQ(ranges.digitsAmount, 20);
    EXPECT_EQ(ranges.toServerData, bytes) << text;
  }
}

TEST_F(SettingsTest, PathsWrittenTheWindowsWayAreUsedWithSlashes) {
  // The backslashes in the written path become slashes, and the folder is then created at that
  // path.
  WriteFileBytes(ini_, "[COMMON]\r\nExportDir=" + home_.Path().string() + "\\in\\Export\r\n");
  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings));
  EXPECT_EQ(settings.Engine().exportDir, home_.Path().string() + "/in/Export");
  EXPECT_TRUE(fs::is_directory(home_ / "in" / "Export"));
}

TEST_F(SettingsTest, AFolderThatCannotBeCreatedFailsTheReading) {
  // LogoDir lies beneath a regular file, so the folder cannot be created and the failure names its
  // path.
  WriteFileBytes(home_ / "file", "x");
  WriteFileBytes(ini_, "[COMMON]\r\nLogoDir=" + (home_ / "file" / "logs").string() + "\r\n");
  ServiceSettings settings(ini_, home_.Path());
  EXPECT_FALSE(Start(settings));
  EXPECT_NE(failure_.find("file/logs"), std::string::npos) << failure_;
}

// An ExportDir where the service keeps its own files would have them moved into
// Badfiles as failed import files, the settings file first.
TEST_F(SettingsTest, AnExportDirOverlappingTheServicesOwnFoldersIsRefusedAndARereadKeepsTheOld) {
  const auto home = home_.Path().string();
  struct Case {
    std::string exportDir;
    std::string logoDir;
    const char* named;  // the folder the reason names beside ExportDir; none: accepted
  };
  // Refused cases: ExportDir that resolves to the home (with a trailing slash, through "..", or
  // "/", which contains it); ExportDir equal to LogoDir or containing it; and a LogArchive folder,
  // whether in the home or in LogoDir. ExportDir inside LogoDir, as in the defaults, is accepted.
  const Case cases[] = {
      {home, home + "/logs", "the home folder"},
      {home + "/", home + "/logs", "the home folder"},
      {home + "/in/..", home + "/logs", "the home folder"},
      {home + "/in", home + "/in", "LogoDir"},
      {home + "/in", home + "/in/Badfiles", "LogoDir"},
      {home + "/LogArchive", home + "/logs", "the log archive"},
      {home + "/logs/LogArchive", home + "/logs", "the log archive"},
      {"/", home + "/logs", "the home folder"},
      // The defaults: both inside the home, ExportDir inside LogoDir.
      {home + "/SCALEUPLOAD/ExportDir", home + "/SCALEUPLOAD", nullptr},
      {home + "/in", home + "/logs", nullptr},
  };
  for (const auto& c : cases) {
    WriteFileBytes(ini_,
                   "[COMMON]\r\nExportDir=" + c.exportDir + "\r\nLogoDir=" + c.logoDir + "\r\n");
    ServiceSettings settings(ini_, home_.Path());
    EXPECT_EQ(Start(settings), c.named == nullptr) << c.exportDir << " " << c.logoDir;
    if (c.named) {
      // The reason must contain "ExportDir", the path as written, "and", then the other folder's
      // name.
      EXPECT_NE(failure_.find("ExportDir " + c.exportDir + " and " + c.named), std::string::npos)
          << failure_;
    }
  }

  // A running service that rereads such settings keeps its folders, for its batches too.
  WriteFileBytes(ini_, "[COMMON]\r\nExportDir=" + home + "/in\r\nLogoDir=" + home + "/logs\r\n");
  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings));
  WriteFileBytes(ini_, "[COMMON]\r\nExportDir=" + home + "\r\nLogoDir=" + home + "/logs\r\n");
  std::string failure;
  EXPECT_FALSE(settings.ReadSettings(failure));
  EXPECT_EQ(settings.Engine().exportDir, home + "/in");
  EXPECT_EQ(settings.ReadBatchSettings().exportDir, home + "/in");
}

// The service moves, deletes and appends to files in its working folders: a
// folder that is not its own to do so with stops the start, naming the key.
TEST_F(SettingsTest, AWorkingFolderThatIsNotTheServicesOwnIsRefusedAndARereadKeepsTheOld) {
  const fs::path home = home_.Path();
  fs::create_directories(home / "real");
  fs::create_directory_symlink(home / "real", home / "alias");
  // Refused on its name only once resolved; were it taken, nothing could be made there.
  fs::create_directory_symlink("/proc/self", home / "process");
  WriteFileBytes(home / "plain", "x");
  struct Case {
    std::string key;
    fs::path folder;
    std::string why;  // empty: accepted
  };
  std::vector<Case> cases = {
      {"LogoDir", home / "alias", "is a symbolic link"},
      {"ExportDir", home / "process" / "export", "which is a system folder"},
      {"ExportDir", "/proc/self/export", "is a system folder"},
      {"LogoDir", home / "plain", "is not a folder"},
      {"ExportDir", home / "alias" / "export", ""},
      {"LogoDir", home / "new" / "logs", ""},
  };
  // The ownership case depends on the user running the tests. As root, a folder given to another
  // user is refused. Otherwise a read-and-execute-only folder is refused as not writable, and a
  // folder to be made inside it names the parent.
  if (platform::CurrentUserId() == 0) {
    fs::create_directories(home / "others");
    ASSERT_EQ(std::system(("chown 65534 " + (home / "others").string()).c_str()), 0);
    cases.push_back({"ExportDir", home / "others", "belongs to another user"});
  } else {
    fs::create_directories(home / "closed");
    fs::permissions(home / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"LogoDir", home / "closed", "is not writable by the service"});
    cases.push_back(
        {"LogoDir", home / "closed" / "logs", "may not write in " + (home / "closed").string()});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.folder.string());
    bool exportDir = c.key == "ExportDir";
    WriteFileBytes(ini_, "[COMMON]\r\nExportDir=" + (exportDir ? c.folder : home / "in").string() +
                             "\r\nLogoDir=" + (exportDir ? home / "logs" : c.folder).string() +
                             "\r\n");
    ServiceSettings settings(ini_, home);
    EXPECT_EQ(Start(settings), c.why.empty()) << failure_;
    if (!c.why.empty()) {
      // rfind at position 0 checks that the failure starts with the key followed by the quoted
      // folder.
      EXPECT_EQ(failure_.rfind(c.key + " \"" + c.folder.string() + "\" ", 0), 0u) << failure_;
      EXPECT_NE(failure_.find(c.why), std::string::npos) << failure_;
    }
  }
  std::error_code ignored;
  // Write access is restored so the temporary folder can be removed. The error is ignored because
  // "closed" exists only when not running as root.
  fs::permissions(home / "closed", fs::perms::owner_all, ignored);

  // A running service that rereads such settings keeps its folders.
  WriteFileBytes(ini_, "[COMMON]\r\nExportDir=" + (home / "in").string() +
                           "\r\nLogoDir=" + (home / "logs").string() + "\r\n");
  ServiceSettings settings(ini_, home);
  ASSERT_TRUE(Start(settings));
  WriteFileBytes(ini_, "[COMMON]\r\nExportDir=" + (home / "alias").string() +
                           "\r\nLogoDir=" + (home / "logs").string() + "\r\n");
  std::string failure;
  EXPECT_FALSE(settings.ReadSettings(failure));
  EXPECT_EQ(settings.Engine().exportDir, (home / "in").string());
  EXPECT_EQ(settings.ReadBatchSettings().exportDir, (home / "in").string());
}

// The default port may be another program's in the shop: the start is refused
// naming the first key out of range instead.
TEST_F(SettingsTest, AServicePortOutsideTheRangeRefusesTheStartNamingTheKey) {
  struct Case {
    const char* ports;
    const char* named;  // none: accepted
  };
  for (const Case& c : {
           // The first case has StatusPort listed first but expects ConfigLinkPort to be named, so
           // "first" follows the order in which the keys are checked, not their order in the file.
           // On success failure_ must stay exactly empty.
           Case{"StatusPort=70000\r\nConfigLinkPort=0\r\n",
                "SERVER_PARAMETERS.ConfigLinkPort=0 lies outside 1-65535"},
           Case{"StatusPort=70000\r\n", "SERVER_PARAMETERS.StatusPort=70000 lies outside 1-65535"},
           Case{"UdpReportPort=-1\r\n", "SERVER_PARAMETERS.UdpReportPort=-1 lies outside 1-65535"},
           Case{"FtpPort=65536\r\n", "SERVER_PARAMETERS.FtpPort=65536 lies outside 1-65535"},
           Case{"StatusPort=65535\r\nUdpReportPort=19300\r\nFtpPort=1\r\n", nullptr},
       }) {
    WriteFileBytes(ini_, std::string("[SERVER_PARAMETERS]\r\n") + c.ports);
    ServiceSettings settings(ini_, home_.Path());
    EXPECT_EQ(Start(settings), c.named == nullptr) << c.ports;
    EXPECT_EQ(failure_, c.named ? c.named : "") << c.ports;
  }
  // The file still holds the accepted case. ConfigLinkPort is absent there and reads as 3057.
  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings));
  EXPECT_EQ(settings.Engine().ports.statusQuery, 65535);
  EXPECT_EQ(settings.Engine().ports.udpReport, 19300);
  EXPECT_EQ(settings.Engine().ports.configurationLink, 3057);
}

TEST_F(SettingsTest, TheHousekeepingAgesAreReadAtStart) {
  WriteFileBytes(ini_, "[COMMON]\r\nDaysForLog=7\r\nDaysForBad=30\r\n");
  ServiceSettings settings(ini_, home_.Path());
  ASSERT_TRUE(Start(settings));
  EXPECT_EQ(settings.DaysForLog(), 7);
  EXPECT_EQ(settings.DaysForBad(), 30);
}

TEST_F(SettingsTest, BatchReadsTakeTheCurrentValueWhereAKeyIsAbsent) {
  WriteFileBytes(ini_,
                 "[COMMON]\r\nImageNumberEnabled=1\r\nIPAdress=127.0.0.\r\n"
                 "DeltaLoads=1\r\nFullLoadDays=3\r\n"
                 "[PLUNAME_TWO_LINES]\r\nEnable=1\r\nLength=20\r\n");
  ServiceSettings settings(ini_, home_.Path());
  auto first = settings.ReadBatchSettings();
  EXPECT_TRUE(first.imageNumberEnabled);
  EXPECT_TRUE(first.twoLineNameEnable);
  EXPECT_EQ(first.twoLineNameLength, 20);
  EXPECT_EQ(first.twoLineNameFont, "m2");
  EXPECT_EQ(first.ipPrefix, "127.0.0.");
  EXPECT_TRUE(first.deltaLoads);
  EXPECT_EQ(first.fullLoadDays, 3);
  WriteFileBytes(ini_, "[COMMON]\r\nDaysForLog=3\r\n");
  auto second = settings.ReadBatchSettings();
  EXPECT_TRUE(second.imageNumberEnabled);
  EXPECT_TRUE(second.twoLineNameEnable);
  EXPECT_EQ(second.twoLineNameLength, 20);
  EXPECT_EQ(second.ipPrefix, "127.0.0.1");
  EXPECT_EQ(settings.DaysForLog(), 3);
}

class DeviceListTest : public SettingsTest {};

TEST_F(DeviceListTest, DevicesByNumberWithTheirSectionsAndConfigs) {
  // IMAGES holds one entry per device separated by '|', each a ';' list that is padded with -1 to
  // 11 pictures. ScaleConfigs lists hold one value per device. A list shorter than the device
  // count leaves the later devices at the defaults, and IngrRowCount=150 comes out as 100.
  WriteFileBytes(ini_,
                 "[Devices]\r\nTotalNumber=2\r\nScale1=91\r\nScale2=92\r\n"
                 "IMAGES=1;2;3|-1;5\r\nLoadLables=0;7\r\n"
                 "[DeviceTypes]\r\nTotalNumber=2\r\nScale1=9\r\nScale2=3\r\n"
                 "[DeviceBarcodeTypes]\r\nTotalNumber=1\r\nScale1=7\r\nScale2=99\r\n"
                 "[DeviceBarcodeTypesPiece]\r\nTotalNumber=2\r\nScale1=4\r\nScale2=260\r\n"
                 "[DeviceUseByInDays]\r\nTotalNumber=2\r\nScale2=1\r\n"
                 "[DeviceConstBC]\r\nTotalNumber=2\r\nScale1=1\r\n"
                 "[ScaleConfigs]\r\nLoadSpecMess=0;1\r\nIngrRowCount=150;9\r\nIngrFontSize=2\r\n"
                 "MessFontSize=3;4\r\nPluRange=1;2\r\nTcpFtp=0;1\r\nDeviceTare=5\r\n");
  // usePrefix is true, so device keys come from the ScaleN entries. 6 and 8 are the common formats
  // used past a section's count.
  auto devices = ReadDeviceList(platform::IniFile(ini_), true, 6, 8);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].key, "91");
  EXPECT_EQ(devices[1].key, "92");
  EXPECT_EQ(devices[0].type, 9);
  EXPECT_EQ(devices[1].type, 3);
  EXPECT_EQ(devices[0].barcodeFormat, 7);
  EXPECT_EQ(devices[1].barcodeFormat, 6);       // beyond that section's count: COMMON.BarcodeFormat
  EXPECT_EQ(devices[1].barcodeFormatPiece, 4);  // one byte: 260 is 4
  EXPECT_FALSE(devices[0].useByInDays);
  EXPECT_TRUE(devices[1].useByInDays);
  EXPECT_TRUE(devices[0].constBarcode);
  EXPECT_EQ(devices[0].pictures, (std::array<int, 11>{1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(devices[1].pictures[1], 5);
  EXPECT_EQ(devices[0].options, (DeviceOptions{.loadSpecMess = 0,
                                               .ingrRowCount = 100,
                                               .ingrFontSize = 2,
                                               .messFontSize = 3,
                                               .loadLabels = 0,
                                               .pluRange = 1,
                                               .tcpFtp = 0,
                                               .deviceTare = 5}));
  // Short lists: the missing entries take the written defaults.
  EXPECT_EQ(devices[1].options, (DeviceOptions{.loadSpecMess = 1,
                                               .ingrRowCount = 9,
                                               .ingrFontSize = 1,
                                               .messFontSize = 4,
                                               .loadLabels = 1,
                                               .pluRange = 2,
                                               .tcpFtp = 1,
                                               .deviceTare = 0}));
}

TEST_F(DeviceListTest, CountsThatDifferNeverReadPastAList) {
  struct Case {
    const char* file;
    bool usePrefix;
    std::vector<std::string> keys;
  };
  // The number of devices follows DeviceConstBC's TotalNumber, cut to the names available. With
  // usePrefix the names are the ScaleN entries, and without it they are the ';'-separated FULLIPS
  // addresses, so three addresses with a count of 3 give three devices even though Devices says 2.
  // Empty FULLIPS or negative counts give none.
  const Case cases[] = {
      // DeviceConstBC decides, but there are only two device numbers.
      {"[Devices]\r\nTotalNumber=2\r\nScale1=91\r\nScale2=92\r\n[DeviceConstBC]\r\nTotalNumber="
       "5\r\n",
       true,
       {"91", "92"}},
      {"[Devices]\r\nTotalNumber=3\r\nScale1=91\r\nScale2=92\r\nScale3=93\r\n"
       "[DeviceConstBC]\r\nTotalNumber=1\r\n",
       true,
       {"91"}},
      {"[Devices]\r\nTotalNumber=2\r\nFULLIPS=127.0.0.5;127.0.0.6;127.0.0.7\r\n"
       "[DeviceConstBC]\r\nTotalNumber=3\r\n",
       false,
       {"127.0.0.5", "127.0.0.6", "127.0.0.7"}},
      {"[Devices]\r\nTotalNumber=2\r\nFULLIPS=\r\n[DeviceConstBC]\r\nTotalNumber=2\r\n", false, {}},
      {"[Devices]\r\nTotalNumber=-4\r\n[DeviceConstBC]\r\nTotalNumber=-1\r\n", true, {}},
  };
  for (const auto& c : cases) {
    WriteFileBytes(ini_, c.file);
    auto devices = ReadDeviceList(platform::IniFile(ini_), c.usePrefix, 5, 5);
    std::vector<std::string> keys;
    for (const auto& device : devices) keys.push_back(device.key);
    EXPECT_EQ(keys, c.keys) << c.file;
  }
}

}  // namespace
}  // namespace runtime
