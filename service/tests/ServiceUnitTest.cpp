/*
 * Tests the systemd unit text the service writes for itself, and the list of folders that unit
 * must let it write. Each unit test builds the text from a program path, a home and a list of
 * folders, then reads single key values back with a small line parser. The cases cover how folders
 * are normalized, merged and escaped. A path containing white space is refused. The last test
 * shows which folders the settings file yields, falling back to defaults where it names none.
 */
#include "service/ServiceUnit.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace service {
namespace {

namespace fs = std::filesystem;

// The value of a key in the unit's text; "" when the key is missing.
std::string Value(const std::string& unit, const std::string& key) {
  // The key is searched for only right after a newline, so a key whose name merely ends another
  // key's name, or text inside a value, cannot match. A key on the very first line of the text is
  // never found.
  auto at = unit.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  // Skips the newline, the key and the equals sign. For key "User" found at 10, the value starts
  // at 10 + 4 + 2 = 16.
  at += key.size() + 2;
  // If the value ends the text with no newline, find gives npos, and the resulting huge length
  // makes substr take the rest of the text.
  return unit.substr(at, unit.find('\n', at) - at);
}

TEST(ServiceUnitTest, RunsTheServiceHardenedAsItsOwnUser) {
  std::string failure;
  auto unit = ServiceUnitText("/usr/lib/zevrasmd/ZevraSMD", "/var/lib/zevrasmd",
                              {"/var/lib/zevrasmd/SCALEUPLOAD/ExportDir"}, failure);
  ASSERT_TRUE(unit) << failure;
  // Every placeholder filled; "@" itself starts a system call set.
  EXPECT_EQ(unit->find("@ZEVRA_"), std::string::npos) << *unit;
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Type", "notify"},
      {"ExecStart", "/usr/lib/zevrasmd/ZevraSMD run --home /var/lib/zevrasmd"},
      {"WorkingDirectory", "/var/lib/zevrasmd"},
      {"User", "zevrasmd"},
      {"StateDirectory", "zevrasmd"},
      {"AmbientCapabilities", "CAP_NET_RAW"},
      {"NoNewPrivileges", "yes"},
      {"ProtectSystem", "strict"},
      {"ReadWritePaths", "/var/lib/zevrasmd"},
      {"ProtectHome", "yes"},
      {"PrivateTmp", "yes"},
      {"Restart", "on-failure"},
      {"WatchdogSec", "60"},
      {"WantedBy", "multi-user.target"},
  };
  // Streaming the key into the failure message tells which pair failed, since this one loop checks
  // them all.
  for (const auto& [key, value] : expected) EXPECT_EQ(Value(*unit, key), value) << key;
}

TEST(ServiceUnitTest, OpensTheFoldersTheSettingsNameOutsideTheHome) {
  struct Case {
    const char* name;
    fs::path program;
    fs::path home;
    std::vector<fs::path> folders;
    std::string readWritePaths;
    std::string protectHome;
  };
  const fs::path program = "/opt/zevra/ZevraSMD";
  // Paths are normalized, so a trailing slash or "export/../export" adds nothing. Folders under
  // the home are left out because the home is already listed. A folder outside the home is listed
  // once, with a leading "-", which systemd reads as "ignore if missing". Anything under /home,
  // the program included, turns ProtectHome into read-only, but a name that only starts with /home
  // does not. A "%" is doubled so systemd does not read it as a specifier.
  const Case cases[] = {
      {"folders inside the home",
       program,
       "/srv/zevra/",
       {"/srv/zevra/export", "/srv/zevra"},
       "/srv/zevra",
       "yes"},
      {"an export folder elsewhere, named once",
       program,
       "/srv/zevra",
       {"/mnt/share/export/", "/mnt/share/export/../export", "/srv/zevra/log"},
       "/srv/zevra -/mnt/share/export",
       "yes"},
      {"a folder in a user's home",
       program,
       "/srv/zevra",
       {"/home/shop/export"},
       "/srv/zevra -/home/shop/export",
       "read-only"},
      {"the program in a user's home",
       "/home/shop/zevra/ZevraSMD",
       "/srv/zevra",
       {},
       "/srv/zevra",
       "read-only"},
      {"a home that only starts like /home",
       program,
       "/homestead/zevra",
       {},
       "/homestead/zevra",
       "yes"},
      {"a percent sign is no specifier", program, "/srv/50%", {}, "/srv/50%%", "yes"},
  };
  for (const Case& c : cases) {
    // The loop shares one test, so each failure is labelled with its case name.
    SCOPED_TRACE(c.name);
    std::string failure;
    auto unit = ServiceUnitText(c.program, c.home, c.folders, failure);
    ASSERT_TRUE(unit) << failure;
    EXPECT_EQ(Value(*unit, "ReadWritePaths"), c.readWritePaths);
    EXPECT_EQ(Value(*unit, "ProtectHome"), c.protectHome);
  }
}

TEST(ServiceUnitTest, RefusesPathsWithWhiteSpace) {
  std::string failure;
  // A path with a space yields no unit at all, and the failure text quotes the offending path.
  EXPECT_FALSE(ServiceUnitText("/opt/zevra/ZevraSMD", "/srv/zevra", {"/mnt/shop export"}, failure));
  EXPECT_NE(failure.find("/mnt/shop export"), std::string::npos) << failure;
}

TEST(ServiceUnitTest, TheWrittenFoldersAreThoseOfTheSettingsOrTheDefaults) {
  testsupport::TempDir home;
  // With no settings file, the defaults are the export folder under SCALEUPLOAD and SCALEUPLOAD
  // itself, in that order.
  auto defaults = WrittenFolders(home.Path());
  EXPECT_EQ(defaults,
            (std::vector<fs::path>{home / "SCALEUPLOAD" / "ExportDir", home / "SCALEUPLOAD"}));
  EXPECT_FALSE(fs::exists(home / "ZEVRASMD.ini"));  // read, never written
  // Lines end in CRLF, as the service's settings do. An absolute ExportDir is kept as written,
  // while a relative LogoDir is resolved against the home.
  testsupport::WriteFileBytes(home / "ZEVRASMD.ini",
                              "[COMMON]\r\nExportDir=/mnt/share/export\r\nLogoDir=results\r\n");
  EXPECT_EQ(WrittenFolders(home.Path()),
            (std::vector<fs::path>{"/mnt/share/export", home / "results"}));
  // The converter's folders once its section names them.
  testsupport::WriteFileBytes(home / "ZEVRASMD.ini",
                              "[TODIGI_CONVERTER]\r\nImportDir=/mnt/chain\r\nLogDir=convlog\r\n"
                              "ExportDir2=\r\n");
  // Without a COMMON section, the common defaults come first; the converter's ImportDir and its
  // relative LogDir follow. The default export folder appears twice, so the list is not
  // deduplicated here.
  EXPECT_EQ(
      WrittenFolders(home.Path()),
      (std::vector<fs::path>{home / "SCALEUPLOAD" / "ExportDir", home / "SCALEUPLOAD",
                             home / "SCALEUPLOAD" / "ExportDir", "/mnt/chain", home / "convlog"}));
}

}  // namespace
}  // namespace service
