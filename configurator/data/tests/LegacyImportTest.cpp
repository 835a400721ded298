/*
 * Checks that a registry export placed in the fixture's temp folder is taken into the common
 * settings and the devices once, and is then written out as the settings file, so later loads read
 * that file and ignore the export. WriteExport drops raw bytes under kLegacyExportFileName, and
 * each test then calls Load and inspects the registry it returns. The cases cover an ANSI REGEDIT4
 * export, a UTF-16LE export with a byte order mark, a missing export, an export next to an
 * existing file, and an export without the program's key. A last table checks how LocalFolder maps
 * stored shop folders into the program folder.
 */
#include <gtest/gtest.h>

#include "configurator/data/LegacyExport.h"
#include "configurator/data/tests/RegistryFixture.h"

namespace configurator {
namespace {

using testsupport::W;

class LegacyImportTest : public testing::RegistryFixture {
 protected:
  // The bytes go to disk unchanged, so each test chooses the encoding, the byte order mark and the
  // line endings itself.
  void WriteExport(const std::string& bytes) {
    testsupport::WriteFileBytes(temp_ / kLegacyExportFileName, bytes);
  }
};

// As the registry editor of the older systems wrote it, in the ANSI code page.
std::string Regedit4() {
  // The export mixes cases the import must handle: an escaped quote, a hex value continued on the
  // next line, a device without IP, a device whose address has an octet of 300, a PictIndex stored
  // as a dword, and a second key that is not the program's.
  return "REGEDIT4\r\n\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\ZevovoZivizarodozo]\r\n"
         "\"Pattern0Name\"=\"" +
         W("Молоко") +
         "\"\r\n"
         "\"USEPREFIX\"=dword:00000001\r\n"
         "\"IPPrefix\"=\"10.0.1\"\r\n"
         "\"TicketFormat\"=dword:00000005\r\n"
         "\"ExportFileDir\"=\"C:\\\\SCALEUPLOAD\\\\In\"\r\n"
         "\"LogFileDir\"=\"D:\\\\Logs\"\r\n"
         "\"UseConfigurator\"=dword:00000001\r\n"
         "\"LFormatKGNoPrice2\"=dword:00000005\r\n"
         "\"Mask\"=\"a\\\"b\"\r\n"
         "\"Blob\"=hex:01,02,\\\r\n  03\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\ZevovoZivizarodozo\\Devices]\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\ZevovoZivizarodozo\\Devices\\Device12]\r\n"
         "\"Name\"=\"" +
         W("Весы") +
         "\"\r\n"
         "\"DeviceType\"=dword:00000009\r\n"
         "\"PictIndex\"=\"1;2;\"\r\n"
         "\"New5800Format\"=dword:00000000\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\ZevovoZivizarodozo\\Devices\\Device13]\r\n"
         "\"IP\"=\"10.0.1.300\"\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\ZevovoZivizarodozo\\Devices\\Device14]\r\n"
         "\"IP\"=\"10.0.2.14\"\r\n"
         "\"PictIndex\"=dword:00000003\r\n"
         "\r\n"
         "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\r\n"
         "\"ServerIP\"=\"1.1.1.1\"\r\n";
}

TEST_F(LegacyImportTest, AnExportTakesTheSettingsAndDevicesOnceAndIsWrittenOut) {
  WriteExport(Regedit4());
  auto& registry = Load();
  ASSERT_TRUE(registry.Imported());
  const CommonSettings& s = registry.Settings();
  EXPECT_EQ(s.patternNames[0], W("Молоко"));
  EXPECT_EQ(s.ipPrefix, "10.0.1");
  EXPECT_EQ(s.ticketFormat, 5);
  EXPECT_EQ(s.mask, "a\"b");
  // ServerIP appears only under the other key, so it is not taken and the setting keeps 127.0.0.1.
  EXPECT_EQ(s.serverIp, "127.0.0.1");
  // C:\SCALEUPLOAD\In is moved under the program folder, which here is temp_; the D: log folder
  // below is kept as written.
  EXPECT_EQ(s.exportFileDir, (temp_ / "SCALEUPLOAD").string() + "/In");
  EXPECT_EQ(s.logFileDir, "D:\\Logs");
  // Never imported: the service options, and the label formats, which keep
  // their distinct values so that the next common save is not refused.
  EXPECT_FALSE(s.useConfigurator);
  // The export gives 5, but the setting keeps its default of 17.
  EXPECT_EQ(s.lFormatKGNoPrice2, 17);
  EXPECT_EQ(s.lFormat100GNoPrice2PDateOn, 23);

  ASSERT_EQ(registry.Count(), 2);
  // Device12 has no IP value, so its address is built from the prefix and the section number:
  // 10.0.1 plus 12 gives 10.0.1.12.
  EXPECT_EQ(registry.Items(0).IP(), "10.0.1.12");
  EXPECT_EQ(registry.Items(0).Name(), W("Весы"));
  EXPECT_EQ(registry.Items(0).DeviceType(), 9);
  EXPECT_EQ(registry.Items(0).Fields().pictIndex[1], 2);
  EXPECT_TRUE(registry.Items(0).Fields().new5800Format);
  EXPECT_EQ(registry.Items(1).IP(), "10.0.2.14");
  // Device14's PictIndex is a dword rather than text, so entry 0 keeps -1.
  EXPECT_EQ(registry.Items(1).Fields().pictIndex[0], -1);
  EXPECT_NE(LogText().find("10.0.1.300"), std::string::npos);

  // Written whole: the next start reads the file, not the export.
  const std::string written = Ini();
  EXPECT_NE(written.find("[Device10.0.1.12]"), std::string::npos);
  EXPECT_NE(written.find("TicketFormat=5\r\n"), std::string::npos);
  auto& again = Load();
  // The second load finds the written file, so it imports nothing and still sees both devices.
  EXPECT_FALSE(again.Imported());
  EXPECT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Settings().ticketFormat, 5);
}

TEST_F(LegacyImportTest, TheUnicodeExportOfNewerEditorsReadsTheSame) {
  std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Norvane\\ZevovoZivizarodozo]\r\n"
      "\"Logo0Name\"=\"Логотип магазина\"\r\n";
  // UTF-16LE with its byte order mark; the texts here are all in the first plane.
  std::u16string units;
  // Turns UTF-8 into UTF-16 code units, handling only one-byte and two-byte sequences; for
  // example, bytes 0xD0 0x9B give (0x10 << 6) | 0x1B = 0x041B.
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      units += static_cast<char16_t>(byte);
      i += 1;
    } else {
      units += static_cast<char16_t>((byte & 0x1F) << 6 | (utf8[i + 1] & 0x3F));
      i += 2;
    }
  }
  // FF FE is the little-endian byte order mark; each unit then follows, low byte first.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  WriteExport(bytes);
  EXPECT_EQ(Load().Settings().logoNames[0], W("Логотип магазина"));
}

TEST_F(LegacyImportTest, WithoutAnExportOrWithAFileThereIsNothingToImport) {
  // With no export and no file there is nothing to import.
  EXPECT_FALSE(Load().Imported());
  WriteExport(Regedit4());
  // The export is written only after the first load; by the test's name, a file is already there,
  // so this load imports nothing and has no devices.
  auto& existing = Load();
  EXPECT_FALSE(existing.Imported());
  EXPECT_EQ(existing.Count(), 0);
  // ReadLegacyExport is false both for a missing file and for an export that lacks the program's
  // key.
  EXPECT_FALSE(ReadLegacyExport(temp_ / "none.reg"));
  testsupport::WriteFileBytes(
      temp_ / "other.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\r\n\"A\"=\"b\"\r\n");
  EXPECT_FALSE(ReadLegacyExport(temp_ / "other.reg"));
}

TEST(LocalFolderTest, TheShopFoldersLiveInTheProgramFolder) {
  const std::filesystem::path program = "/opt/zevra";
  struct Case {
    const char* stored;
    std::string local;
  };
  // Only C: paths (in any case) whose first folder is exactly SCALEUPLOAD or MRKRUPLOAD are moved,
  // with that folder written in capitals. SCALEUPLOADS, other drives, POSIX paths and the empty
  // string come back unchanged.
  const Case cases[] = {
      {"C:\\SCALEUPLOAD", "/opt/zevra/SCALEUPLOAD"},
      {"c:\\scaleupload\\ExportDir", "/opt/zevra/SCALEUPLOAD/ExportDir"},
      {"C:\\MRKRUPLOAD\\ExportDirMrkr", "/opt/zevra/MRKRUPLOAD/ExportDirMrkr"},
      {"C:\\SCALEUPLOADS", "C:\\SCALEUPLOADS"},
      {"D:\\SCALEUPLOAD", "D:\\SCALEUPLOAD"},
      {"/srv/export", "/srv/export"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalFolder(c.stored, program), c.local) << c.stored;
}

}  // namespace
}  // namespace configurator
