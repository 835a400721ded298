/*
 * Tables of file names pin down how DeviceKeyOf takes a device key and an address from a data file
 * name, with the prefix used or not, how KindOfExportFile and IsFtpPictureFile sort export files,
 * and when CompleteLabelFormatGroup finds a label format group complete in a directory. Each table
 * is checked case by case, with the name printed on a failure.
 */
#include "service/import/ImportFileName.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace importfile {
namespace {

TEST(ImportFileNameTest, DeviceKeyOfAName) {
  struct Case {
    std::string name;
    std::string prefix;
    bool usePrefix;
    std::string key;
    std::string address;
  };
  // Put before a name, this text changes neither key nor address, as the paired cases show.
  const std::string guid = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
  // By these cases the key drops leading zeros (091 to 91, 000 to 0) and of four digits keeps the
  // last three (1234 to 234); in the address only the digits of each part stay, so "x1y2" becomes
  // "12".
  const Case cases[] = {
      // USEPREFIX on: up to three digits before the first "." after the prefix.
      {"smimport091.dat", "smimport", true, "91", ""},
      {guid + "smimport091.dat", "smimport", true, "91", ""},
      {"smimport091.dat", "", true, "91", ""},
      {"plu1234.txt", "", true, "234", ""},
      {"plu7.a.b", "", true, "7", ""},
      {"plu.txt", "", true, "0", ""},
      {"smimport000.dat", "smimport", true, "0", ""},
      // "all" anywhere, with case, wins over a number.
      {"smimport_all091.dat", "smimport", true, "all", ""},
      {"all192_168_0_15.txt", "", false, "all", ""},
      {"ALL091.dat", "", true, "91", ""},
      // USEPREFIX off: "_" and " " separate like "."; the first part gives its last digits.
      {"plu192_168_0_15.txt", "", false, "15", "192.168.0.15"},
      {guid + "plu192_168_0_15.txt", "", false, "15", "192.168.0.15"},
      {"smimport10.0.0.7.dat", "smimport", false, "7", "10.0.0.7"},
      {"plu10 0 0 7.txt", "", false, "7", "10.0.0.7"},
      {"x1y2_0_0_9.txt", "", false, "9", "12.0.0.9"},
      // Fewer than four parts: the name itself.
      {"plu15.txt", "", false, "plu15.txt", "plu15.txt"},
  };
  // Both key and address are compared for each case; with the prefix used the address is expected
  // empty.
  for (const auto& c : cases) {
    DeviceKey key = DeviceKeyOf(c.name, c.prefix, c.usePrefix);
    EXPECT_EQ(key.key, c.key) << c.name;
    EXPECT_EQ(key.address, c.address) << c.name;
  }
}

TEST(ImportFileNameTest, KindsOfFiles) {
  struct Case {
    std::string name;
    ExportFileKind kind;
  };
  // Thumbs.db is ignored in both cases shown, while img, layout and the f34, f35 and f38 label
  // names are known only in the lower case shown; f36 and other names are plain data.
  const Case cases[] = {
      {"THUMBS.DB", ExportFileKind::kIgnored},
      {"Thumbs.db", ExportFileKind::kIgnored},
      {"img001.bmp", ExportFileKind::kPictureTcp},
      {"IMG001.bmp", ExportFileKind::kData},
      {"layout91.xml", ExportFileKind::kKeyboardLayout},
      {"layout91.XML", ExportFileKind::kData},
      {"f34lab91.dat", ExportFileKind::kLabelFormat},
      {"f38lab91.dat", ExportFileKind::kLabelFormat},
      {"f35lab91.dat", ExportFileKind::kLabelFormat},
      {"F34lab91.dat", ExportFileKind::kData},
      {"f36lab91.dat", ExportFileKind::kData},
      {"smimport091.dat", ExportFileKind::kData},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfExportFile(c.name), c.kind) << c.name;

  // Picture files for FTP: .jpg and .bmp in all lower or all upper case; mixed case, other
  // extensions and a name that is only "jpg" are not.
  for (const char* name : {"p1.jpg", "p1.JPG", "p1.bmp", "p1.BMP"})
    EXPECT_TRUE(IsFtpPictureFile(name));
  for (const char* name : {"p1.Jpg", "p1.png", "jpg"}) EXPECT_FALSE(IsFtpPictureFile(name));
}

TEST(ImportFileNameTest, LabelFormatGroupIsCompleteWithItsF34AndF38Files) {
  // f35shop.dat is not written: a group counts as complete once its f34 and f38 files exist, and
  // any member name, f35 included, gives all three names.
  testsupport::TempDir dir;
  for (const char* name : {"f34shop.dat", "f38shop.dat", "f38half.dat", "f35half.dat"}) {
    testsupport::WriteFileBytes(dir / name, "x");
  }
  for (const char* member : {"f34shop.dat", "f38shop.dat", "f35shop.dat"}) {
    auto group = CompleteLabelFormatGroup(member, dir.Path());
    ASSERT_TRUE(group.has_value()) << member;
    EXPECT_EQ(group->f34, "f34shop.dat");
    EXPECT_EQ(group->f38, "f38shop.dat");
    EXPECT_EQ(group->f35, "f35shop.dat");
  }
  // The half group has f38 and f35 but no f34, so neither member gives a group; a name outside the
  // f34, f35 and f38 pattern gives none.
  EXPECT_FALSE(CompleteLabelFormatGroup("f35half.dat", dir.Path()));
  EXPECT_FALSE(CompleteLabelFormatGroup("f38half.dat", dir.Path()));
  EXPECT_FALSE(CompleteLabelFormatGroup("plu91.dat", dir.Path()));
}

}  // namespace
}  // namespace importfile
