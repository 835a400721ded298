/*
 * Checks the layout reader on text and on files. A layout in Windows-1251 or in UTF-8 gives the
 * same pages and keys in Windows-1251. Text that is no layout is refused with its reason and is
 * not marked unreadable. Entities a document type declares stay as written. Files above the size
 * bound, or missing, are unreadable. Key indexes parse only as whole decimal numbers that fit
 * int32_t.
 */
#include "service/keyboard/KeyboardLayout.h"

#include <gtest/gtest.h>

#include "common/Cp1251.h"
#include "tools/testsupport/TestSupport.h"

namespace keyboard {
namespace {

using testsupport::W;

// A back office's file: Windows-1251, declared so, Russian names.
const std::string kLayout1251 = W(R"(<?xml version="1.0" encoding="windows-1251"?>
<xml_archive>
  <keyboard name="StartPage">
    <key key_menu="true" key_menutarget="Фрукты">
      <layer_text><text>Фрукты</text></layer_text>
      <layer_image file_name="fr.bmp"/>
    </key>
  </keyboard>
  <other/>
  <keyboard name="Фрукты">
    <key key_index="12">
      <layer_text/>
      <layer_text><text>Яблоки</text></layer_text>
      <layer_text><text>1 кг</text></layer_text>
      <layer_text><text>третья</text></layer_text>
      <layer_image file_name="яблоко.bmp"/>
      <layer_image file_name="second.bmp"/>
    </key>
    <key key_index="13"><layer_text><text>Груши</text></layer_text></key>
  </keyboard>
</xml_archive>
)");

TEST(KeyboardLayoutTest, ABackOfficeFileGivesPagesAndKeysInWindows1251) {
  for (const auto& [encoding, text] :
       {std::pair{"windows-1251", kLayout1251},
        // The same layout written in UTF-8 reads the same.
        {"UTF-8", common::Cp1251ToUtf8(kLayout1251).replace(30, 12, "UTF-8")}}) {
    SCOPED_TRACE(encoding);
    auto reading = ReadKeyboardLayout(text);
    ASSERT_TRUE(reading.layout) << reading.problem;
    const auto& pages = reading.layout->pages;
    // The other element between the two keyboards is passed over.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, "StartPage");
    ASSERT_EQ(pages[0].keys.size(), 1u);
    EXPECT_TRUE(pages[0].keys[0].menu);
    EXPECT_EQ(pages[0].keys[0].menuTarget, W("Фрукты"));
    EXPECT_EQ(pages[0].keys[0].firstText, W("Фрукты"));
    EXPECT_EQ(pages[1].name, W("Фрукты"));
    ASSERT_EQ(pages[1].keys.size(), 2u);
    const LayoutKey& apples = pages[1].keys[0];
    EXPECT_FALSE(apples.menu);
    EXPECT_EQ(apples.index, "12");
    // The first layer_text has no text: no group name, and lines from the next two.
    EXPECT_EQ(apples.firstText, "");
    EXPECT_EQ(apples.line1, W("Яблоки"));
    EXPECT_EQ(apples.line2, W("1 кг"));
    EXPECT_EQ(apples.picture, W("яблоко.bmp"));
    // The pear key has one layer_text and no layer_image, so its second line and its picture are
    // empty. The apple key takes only its first picture and ignores its fourth text.
    EXPECT_EQ(pages[1].keys[1].picture, "");
    EXPECT_EQ(pages[1].keys[1].line2, "");
  }
}

TEST(KeyboardLayoutTest, AFileThatIsNoLayoutIsRefusedWithItsReason) {
  const std::string laughs =
      R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)"
      R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
      R"(<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">)";
  const std::pair<std::string, std::string> cases[] = {
      {"", "No document element"},
      {"PLU;1;2;3\r\n", "No document element"},
      {"<xml_archive><keyboard name='a'>", "Start-end tags mismatch"},
      {"<root><keyboard name='StartPage'/></root>", "нет элемента xml_archive"},
      {"<xml_archive><page name='StartPage'/></xml_archive>", "нет элемента keyboard"},
      {"<Xml_Archive><keyboard name='StartPage'/></Xml_Archive>", "нет элемента xml_archive"},
      {laughs + "]><xml_archive>&lol3;</xml_archive>", "нет элемента keyboard"},
  };
  for (const auto& [text, problem] : cases) {
    SCOPED_TRACE(text);
    auto reading = ReadKeyboardLayout(text);
    EXPECT_FALSE(reading.layout);
    // Text given directly can be refused, but it is never unreadable.
    EXPECT_FALSE(reading.unreadable);
    EXPECT_NE(reading.problem.find(problem), std::string::npos) << reading.problem;
  }
}

// Entities that a document type declares are never expanded, whether inline
// ("billion laughs") or from outside the file.
TEST(KeyboardLayoutTest, EntitiesOfADocumentTypeStayAsWritten) {
  testsupport::TempDir folder;
  testsupport::WriteFileBytes(folder / "secret.txt", "SECRET");
  const std::string text =
      R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY lol "lol">)"
      R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
      R"(<!ENTITY out SYSTEM "file://)" +
      (folder / "secret.txt").string() +
      R"(">]><xml_archive><keyboard name="&lol2;"><key key_index="&out;">)"
      R"(<layer_text><text>&lol2;&out;&amp;</text></layer_text></key></keyboard></xml_archive>)";
  auto reading = ReadKeyboardLayout(text);
  ASSERT_TRUE(reading.layout) << reading.problem;
  const LayoutPage& page = reading.layout->pages.at(0);
  EXPECT_EQ(page.name, "&lol2;");
  EXPECT_EQ(page.keys.at(0).index, "&out;");
  // The predefined &amp; still becomes "&", while the declared entities stay as written.
  EXPECT_EQ(page.keys.at(0).line1, "&lol2;&out;&");
}

TEST(KeyboardLayoutTest, AFileAboveTheBoundIsNotRead) {
  testsupport::TempDir folder;
  std::string big = "<xml_archive><keyboard name='StartPage'>";
  // 10 MiB is above the 4 MiB kMaxBytes, so the file is refused before parsing.
  big.resize(10 * 1024 * 1024, ' ');
  big += "</keyboard></xml_archive>";
  testsupport::WriteFileBytes(folder / "big.xml", big);
  auto reading = ReadKeyboardLayoutFile(folder / "big.xml");
  EXPECT_FALSE(reading.layout);
  EXPECT_TRUE(reading.unreadable);

  testsupport::WriteFileBytes(folder / "small.xml", kLayout1251);
  EXPECT_TRUE(ReadKeyboardLayoutFile(folder / "small.xml").layout);
  EXPECT_TRUE(ReadKeyboardLayoutFile(folder / "missing.xml").unreadable);
}

TEST(KeyboardLayoutTest, KeyIndexesAreWholeDecimalNumbers) {
  const std::pair<std::string, std::optional<int32_t>> cases[] = {
      {"12", 12},
      {"-1", -1},
      {"+7", 7},
      {"0", 0},
      {"", std::nullopt},
      {"\"\"", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"+-3", std::nullopt},
      {"2147483648", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LayoutInteger(text), value) << text;
}

}  // namespace
}  // namespace keyboard
