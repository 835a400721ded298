/*
 * Tests ReadBlockDescription through real files in a TempDir. One test writes a description
 * setting one key of each kind (plain number, dotted or semicolon list, string, version, device
 * sections) and compares the whole block with a default-built one changed only in those fields.
 * The other feeds one faulty value per case and checks the start of the reason text.
 */
#include "tools/zevra-link/BlockDescription.h"

#include <gtest/gtest.h>

#include "tools/testsupport/TestSupport.h"

namespace zevralink {
namespace {

using linkformat::ConfigurationBlock;

TEST(BlockDescription, KeysGiveTheirFieldsAndTheRestKeepsItsDefaults) {
  testsupport::TempDir temp;
  // DigitsAmount=300 passes only because that member is read with the 65535 limit. Device4 follows
  // a gap, so it must not show up in the result.
  testsupport::WriteFileBytes(temp / "block.ini",
                              "[Block]\nVersion=4.0.19\nUSEPREFIX=0\nIPPrefix=127.0.7\n"
                              "DigitsAmount=300\nSNFONT=1;2;3;4;5;6;7;8\nAlphaGroups=1;9\n"
                              "ExportDir=/srv/e\nOptionalFields=1\n"
                              "[Device1]\nNumber=91\nAddress=127.0.7.91\nPictures=-1;4\n"
                              "TcpFtp=1\n[Device2]\nNumber=92\n[Device4]\nNumber=94\n");
  ConfigurationBlock block;
  std::string reason;
  ASSERT_TRUE(ReadBlockDescription(temp / "block.ini", block, reason)) << reason;
  ConfigurationBlock expected;
  expected.configuratorVersion = {4, 0, 19};
  expected.usePrefix = false;
  expected.ipPrefix = {127, 0, 7};
  expected.digitsAmount = 300;
  expected.shopNameFonts = {1, 2, 3, 4, 5, 6, 7, 8};
  expected.alphaGroups = {1, 9};
  expected.exportDir = "/srv/e";
  expected.optionalFields = 1;
  expected.devices.resize(2);  // the devices end at the first gap
  expected.devices[0].number = 91;
  expected.devices[0].address = {127, 0, 7, 91};
  expected.devices[0].pictures[1] = 4;
  expected.devices[0].tcpFtpMode = 1;
  expected.devices[1].number = 92;
  // Comparing whole blocks also proves that every key left out kept its default.
  EXPECT_EQ(block, expected);
}

TEST(BlockDescription, AValueThatDoesNotFitIsNamed) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The cases cover an out-of-range byte, an unparsable bool, a wrong list length and an
  // out-of-range list entry, each in its own fresh folder.
  for (Case c :
       {Case{"[Block]\nDaysForLog=256\n", "[Block] DaysForLog takes a number from 0 to 255"},
        Case{"[Block]\nUSEPREFIX=yes\n", "[Block] USEPREFIX takes a number from 0 to 1"},
        Case{"[Block]\nIPPrefix=127.0\n", "[Block] IPPrefix takes 3 numbers"},
        Case{"[Device1]\nPictures=-2\n", "[Device1] Pictures takes numbers from -1"}}) {
    testsupport::TempDir temp;
    testsupport::WriteFileBytes(temp / "block.ini", c.text);
    ConfigurationBlock block;
    std::string reason;
    EXPECT_FALSE(ReadBlockDescription(temp / "block.ini", block, reason)) << c.text;
    // rfind with position 0 tests only for a prefix, so the case "from -1" matches the full
    // message that goes on with "to 255".
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
  }
}

}  // namespace
}  // namespace zevralink
