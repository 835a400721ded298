/*
 * Tests that ParseSearchList splits search output into found scales and rejected lines, that
 * FoundScaleName takes the number after the last dot, and that ReadSearchList and
 * UnregisteredScales work on a file next to a registry loaded through RegistryFixture.
 * ParseSearchList returns two lists, scales and badLines, kept in the order of the text.
 * ReadSearchList returns no value and fills its error text when the file cannot be read.
 * UnregisteredScales then drops each address the loaded devices already hold.
 */
#include "configurator/data/SearchList.h"

#include <gtest/gtest.h>

#include "configurator/data/tests/RegistryFixture.h"

namespace configurator {
namespace {

using testing::RegistryFixture;

TEST(SearchListTest, EachGoodLineGivesItsScaleOnceAndEveryOtherLineIsSetAside) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<FoundScale> scales;
    std::vector<std::string> badLines;
  };
  // A good line is an address of four octets without leading zeros, each octet up to 255, then ";"
  // and one digit. A second field of 12 or x, a missing or extra field, or a bad address sets the
  // whole line aside, trimmed. Blank lines are skipped and are not counted as bad. A repeated
  // address keeps only its first line.
  const std::vector<Case> cases = {
      {"the search's own lines",
       "192.168.0.7;1\r\n192.168.0.11;9\r\n",
       {{"192.168.0.7", 1}, {"192.168.0.11", 9}},
       {}},
      {"empty: nothing answered", "", {}, {}},
      {"no line end after the last, blank lines between",
       "\r\n10.0.0.5;0\n\n  \n10.0.0.6;7",
       {{"10.0.0.5", 0}, {"10.0.0.6", 7}},
       {}},
      {"blanks around the fields", " 10.0.0.5 ; 1 \r\n", {{"10.0.0.5", 1}}, {}},
      {"a repeated address keeps its first kind",
       "10.0.0.5;1\r\n10.0.0.5;9\r\n",
       {{"10.0.0.5", 1}},
       {}},
      {"bad lines among good ones lose none of them",
       "10.0.0.5\r\n10.0.0.6;1\r\n10.0.0.300;1\r\n10.0.0;1\r\nscale;1\r\n10.0.0.07;1\r\n"
       "10.0.0.7;\r\n10.0.0.8;12\r\n10.0.0.9;x\r\n10.0.0.10;1;2\r\n;1\r\n10.0.0.11;9\r\n",
       {{"10.0.0.6", 1}, {"10.0.0.11", 9}},
       {"10.0.0.5", "10.0.0.300;1", "10.0.0;1", "scale;1", "10.0.0.07;1", "10.0.0.7;",
        "10.0.0.8;12", "10.0.0.9;x", "10.0.0.10;1;2", ";1"}},
      {"bytes that are no text",
       std::string("\xFF\x00\xC2;1", 5) + "\r\n10.0.0.6;1",
       {{"10.0.0.6", 1}},
       {std::string("\xFF\x00\xC2;1", 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is parsed on its own, so a bad line in one case cannot affect another.
    const SearchList list = ParseSearchList(c.text);
    EXPECT_EQ(list.scales, c.scales);
    EXPECT_EQ(list.badLines, c.badLines);
  }
}

TEST(SearchListTest, AFoundScaleIsNamedAfterTheLastOctetOfItsAddress) {
  EXPECT_EQ(FoundScaleName("192.168.0.7"), QStringLiteral("Весы #7"));
  EXPECT_EQ(FoundScaleName("10.1.2.254"), QStringLiteral("Весы #254"));
}

class SearchListFileTest : public RegistryFixture {};

// Registered addresses are skipped; the others stay in the list's order.
TEST_F(SearchListFileTest, TheFileGivesTheScalesNotYetRegistered) {
  WriteIni("[Main]\r\n[Device10.0.0.5]\r\nIP=10.0.0.5\r\nName=five\r\n");
  const TDevices& devices = Load();
  testsupport::WriteFileBytes(temp_ / kSearchListName,
                              "10.0.0.9;0\r\n10.0.0.5;1\r\nnonsense\r\n10.0.0.7;1\r\n");
  std::string error;
  const std::optional<SearchList> list = ReadSearchList(temp_ / kSearchListName, error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(list->badLines, std::vector<std::string>{"nonsense"});
  EXPECT_EQ(UnregisteredScales(*list, devices),
            (std::vector<FoundScale>{{"10.0.0.9", 0}, {"10.0.0.7", 1}}));
}

TEST_F(SearchListFileTest, AListThatCannotBeReadSaysWhy) {
  std::string error;
  EXPECT_FALSE(ReadSearchList(temp_ / kSearchListName, error));
  EXPECT_FALSE(error.empty());
  // A folder in its place.
  std::filesystem::create_directory(temp_ / kSearchListName);
  error.clear();
  EXPECT_FALSE(ReadSearchList(temp_ / kSearchListName, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace configurator
