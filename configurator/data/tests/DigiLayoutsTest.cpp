/*
 * Checks the layout store: how ids are chosen for new layouts, and how the layout file is read and
 * saved. The file is an XML document in code page 1251 with one layout element per layout.
 * LoadLayouts passes over layouts it cannot use and names the first bad one in its reason. When
 * that reading lost something, SaveLayouts first copies the file as it was read to ".bak". A
 * failed save leaves the old file intact. The helpers build files and layouts and compare
 * everything the file keeps.
 */
#include "configurator/data/DigiLayouts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::W;
using testsupport::WriteFileBytes;

const std::string kNoText(64, '0');

std::string Record(int number, uint32_t code, int kind) {
  char head[64];
  // Builds a fixed 44-byte key record: 8 decimal digits of number, "002c", 8 hex digits of code, 2
  // of kind, "00", then 64 zero characters of text.
  std::snprintf(head, sizeof head, "%08d002c%08x%02x00", number, code, kind);
  return head + kNoText;
}

std::string LayoutElement(std::string_view id, std::string_view type, std::string_view name,
                          std::string_view data) {
  // Fields go in unescaped, so tests can put raw or broken text into any of them.
  return "<layout><id>" + std::string(id) + "</id><type>" + std::string(type) + "</type><name>" +
         std::string(name) + "</name><data>" + std::string(data) + "</data></layout>\n";
}

std::string LayoutFile(std::string_view layouts) {
  // The wrapped file ends in "</root>\n", which is 8 characters.
  return std::string(xml::kCp1251Declaration) + "\n<root>\n" + std::string(layouts) + "</root>\n";
}

std::vector<int32_t> Ids(const TDigiLayouts& store) {
  std::vector<int32_t> ids;
  for (const LayoutListing& layout : store.IdsAndNames()) ids.push_back(layout.id);
  return ids;
}

std::unique_ptr<TDigiLayout> Layout(int32_t id, std::string name = "") {
  // Type 0 without long barcodes, so the layout starts with 56 keys.
  auto layout = std::make_unique<TDigiLayout>(0, false);
  layout->id = id;
  layout->name = std::move(name);
  return layout;
}

// Everything the file keeps of a layout.
void ExpectSameLayouts(const TDigiLayouts& read, const TDigiLayouts& written) {
  ASSERT_EQ(read.Count(), written.Count());
  for (int i = 0; i < read.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.Items(i).id, written.Items(i).id);
    EXPECT_EQ(read.Items(i).type, written.Items(i).type);
    EXPECT_EQ(read.Items(i).name, written.Items(i).name);
    EXPECT_EQ(read.Items(i).bindkey, written.Items(i).bindkey);
    // Keys are compared through their text form, which holds only the keys up to the type's count.
    EXPECT_EQ(read.Items(i).KeysToText(), written.Items(i).KeysToText());
  }
}

TEST(DigiLayoutsTest, ANewLayoutTakesTheSmallestFreeId) {
  const struct {
    std::vector<int32_t> ids;
    int32_t next;
  } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{5, 2}, 1}, {{1, kMaxLayoutId}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.ids));
    TDigiLayouts store;
    for (int32_t id : c.ids) ASSERT_GE(store.AddLayout(Layout(id), false), 0);
    // With true, the given id 999 is replaced by a chosen one; the result is the layout's index,
    // here the end of the list.
    EXPECT_EQ(store.AddLayout(Layout(999), true), static_cast<int>(c.ids.size()));
    EXPECT_EQ(store.Items(store.Count() - 1).id, c.next);
  }
}

TEST(DigiLayoutsTest, AnIdIsKeptOnlyInRangeAndFree) {
  TDigiLayouts store;
  ASSERT_EQ(store.AddLayout(Layout(7, "a"), false), 0);
  // 0, negatives, an id already taken and anything above kMaxLayoutId are each refused with -1.
  for (int32_t id : {0, -1, 7, kMaxLayoutId + 1}) {
    EXPECT_EQ(store.AddLayout(Layout(id), false), -1) << id;
  }
  EXPECT_EQ(store.AddLayout(Layout(kMaxLayoutId), false), 1);
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{7, kMaxLayoutId}));
}

TEST(DigiLayoutsTest, AFullStoreRefusesANewLayoutAndARemovedIdIsFreeAgain) {
  TDigiLayouts store;
  for (int32_t id = 1; id <= kMaxLayoutId; ++id) ASSERT_GE(store.AddLayout(Layout(id), false), 0);
  // Every id from 1 to kMaxLayoutId is in use, so no id can be chosen.
  EXPECT_EQ(store.AddLayout(Layout(0), true), -1);
  EXPECT_EQ(store.Count(), kMaxLayoutId);

  EXPECT_TRUE(store.RemoveLayout(300));
  EXPECT_FALSE(store.RemoveLayout(300));
  EXPECT_EQ(store.FindLayout(300), nullptr);
  // The freed id 300 is chosen again, and the layout is appended at the last index.
  EXPECT_EQ(store.AddLayout(Layout(0), true), kMaxLayoutId - 1);
  EXPECT_NE(store.FindLayout(300), nullptr);
}

TEST(DigiLayoutsTest, ReadsAFileWrittenByHand) {
  TDigiLayouts store;
  std::string error;
  ASSERT_TRUE(store.LoadLayouts(testsupport::SourceFile("configurator/data/tests/data/layout.dat"),
                                false, error))
      << error;
  // The layout without "data" and the one with empty data are passed over.
  EXPECT_EQ(store.IdsAndNames(), (std::vector<LayoutListing>{
                                     {1, W("Фрукты и овощи")},
                                     {3, W("Молоко & <сыр>")},
                                     {7, W("Ёлка №1")},
                                 }));
  const TDigiLayout& fruit = *store.FindLayout(1);
  EXPECT_EQ(fruit.type, 2);
  EXPECT_EQ(fruit.bindkey, 1);
  EXPECT_EQ(fruit.keys.FindKey(2)->code, 102);
  EXPECT_EQ(fruit.keys.FindKey(31)->code, 121);
  EXPECT_EQ(fruit.keys.FindKey(31)->kind, kFunctionKey);
  EXPECT_EQ(fruit.keys.FindKey(32)->code, 17);  // not in the data: the type's initial key

  const TDigiLayout& milk = *store.FindLayout(3);
  EXPECT_EQ(milk.bindkey, 0);  // no element
  EXPECT_EQ(milk.keys.FindKey(5)->code, 1234);
  EXPECT_EQ(milk.keys.FindKey(57)->code, 999);

  const TDigiLayout& tree = *store.FindLayout(7);  // values wrapped in line ends
  EXPECT_EQ(tree.type, 3);
  EXPECT_EQ(tree.keys.FindKey(120)->code, 121);
}

TEST(DigiLayoutsTest, TheHandWrittenFileSurvivesASaveAndAReading) {
  testsupport::TempDir temp;
  const std::string original =
      ReadFileBytes(testsupport::SourceFile("configurator/data/tests/data/layout.dat"));
  const fs::path file = LayoutFilePath(temp.Path());
  fs::create_directories(file.parent_path());
  WriteFileBytes(file, original);

  TDigiLayouts store;
  std::string error;
  ASSERT_TRUE(store.LoadLayouts(file, false, error)) << error;
  ASSERT_TRUE(store.SaveLayouts(file, error)) << error;

  const std::string saved = ReadFileBytes(file);
  // The saved file ends its lines in LF where the original has CR LF, but its first line, the
  // declaration, is the same.
  EXPECT_EQ(saved.substr(0, saved.find('\n')), original.substr(0, original.find('\r')));
  // On saving, "&", "<" and ">" in a name are written as entities.
  for (const char* name : {"Фрукты и овощи", "Молоко &amp; &lt;сыр&gt;", "Ёлка №1"}) {
    EXPECT_NE(saved.find("<name>" + W(name) + "</name>"), std::string::npos) << name;
  }
  // Two layouts were passed over: the file as it was is kept once.
  EXPECT_EQ(ReadFileBytes(fs::path(file) += ".bak"), original);

  TDigiLayouts reread;
  ASSERT_TRUE(reread.LoadLayouts(file, false, error)) << error;
  ExpectSameLayouts(reread, store);
  EXPECT_EQ(reread.FindLayout(3)->keys.FindKey(57), nullptr);  // above the keyboard: not written
  EXPECT_EQ(reread.FindLayout(1)->KeysToText(), store.FindLayout(1)->KeysToText());
}

TEST(DigiLayoutsTest, NamesWithMarkupAreSavedAndReadBack) {
  testsupport::TempDir temp;
  const fs::path file = LayoutFilePath(temp.Path());
  TDigiLayouts store;
  // Names that look like markup, an entity written out, leading and trailing blanks, a line end
  // and an empty name must all read back unchanged.
  for (const std::string& name :
       {std::string("a<b"), std::string("R&D"), std::string("</name></layout>"),
        std::string("&lt;"), W("  «Сыры» & <колбасы>  "), std::string("\r\n"), std::string()}) {
    ASSERT_GE(store.AddLayout(Layout(0, name), true), 0);
  }
  std::string error;
  ASSERT_TRUE(store.SaveLayouts(file, error)) << error;  // creates the folder "Layout"
  TDigiLayouts read;
  ASSERT_TRUE(read.LoadLayouts(file, false, error)) << error;
  ExpectSameLayouts(read, store);
}

TEST(DigiLayoutsTest, TheLongBarcodeModeGivesKeysTheFileDoesNotName) {
  const std::string file = LayoutFile(LayoutElement("1", "0", "a", Record(1, 5, 0)));
  for (bool longBarcode4600 : {false, true}) {
    testsupport::TempDir temp;
    WriteFileBytes(temp / "layout.dat", file);
    TDigiLayouts store;
    std::string error;
    ASSERT_TRUE(store.LoadLayouts(temp / "layout.dat", longBarcode4600, error)) << error;
    // The file sets only key 1, so the mode alone decides key 56: it is a function key unless long
    // barcodes in the 4600 format are on.
    EXPECT_EQ(store.Items(0).keys.FindKey(56)->kind, longBarcode4600 ? kPluKey : kFunctionKey);
  }
}

TEST(DigiLayoutsTest, BadLayoutsArePassedOverAndTheFileIsKeptBeforeItIsRewritten) {
  const std::string good1 = LayoutElement("1", "0", W("Первая"), Record(1, 11, 0));
  const std::string good3 = LayoutElement("3", "2", W("Третья"), Record(2, 33, 0));
  const struct {
    const char* what;
    std::string middle;  // the layout between the good ones
    bool loaded;         // LoadLayouts says the file was read
  } cases[] = {
      {"no data", "<layout><id>2</id><type>0</type><name>x</name></layout>", true},
      {"no name", "<layout><id>2</id><type>0</type><data>" + Record(1, 1, 0) + "</data></layout>",
       true},
      {"empty data", LayoutElement("2", "0", "x", ""), true},
      {"data cut short", LayoutElement("2", "0", "x", Record(1, 1, 0) + "00000002002c"), true},
      {"a length field below 11", LayoutElement("2", "0", "x", "00000001000a" + Record(1, 1, 0)),
       true},
      {"a length field of 0", LayoutElement("2", "0", "x", "000000010000" + kNoText), true},
      {"id not a number", LayoutElement("2x", "0", "x", Record(1, 1, 0)), false},
      {"id negative", LayoutElement("-2", "0", "x", Record(1, 1, 0)), false},
      {"id too large", LayoutElement("99999999999", "0", "x", Record(1, 1, 0)), false},
      {"id above the range", LayoutElement("32768", "0", "x", Record(1, 1, 0)), false},
      {"id empty, so 0", LayoutElement("", "0", "x", Record(1, 1, 0)), false},
      {"id taken", LayoutElement("1", "0", "x", Record(1, 1, 0)), false},
      {"type not a number", LayoutElement("2", "zwei", "x", Record(1, 1, 0)), false},
      {"type unknown", LayoutElement("2", "5", "x", Record(1, 1, 0)), false},
      {"bindkey not a number",
       "<layout><id>2</id><type>0</type><name>x</name><data>" + Record(1, 1, 0) +
           "</data><bindkey>yes</bindkey></layout>",
       false},
      {"a key code not hex", LayoutElement("2", "0", "x", Record(1, 1, 0).replace(12, 1, "x")),
       false},
      {"a key number not decimal",
       LayoutElement("2", "0", "x", Record(1, 1, 0) + Record(2, 1, 0).replace(7, 1, "f")), false},
  };
  // Missing data or name, and empty or incomplete data, pass a layout over while LoadLayouts still
  // returns true. A bad id, type, bindkey or key field makes it return false. Either way layouts 1
  // and 3 load, and the reason names layout 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir temp;
    const fs::path file = temp / "layout.dat";
    const std::string original = LayoutFile(good1 + c.middle + good3);
    WriteFileBytes(file, original);

    TDigiLayouts store;
    std::string error;
    EXPECT_EQ(store.LoadLayouts(file, false, error), c.loaded);
    EXPECT_NE(error.find("layout 2"), std::string::npos) << error;
    EXPECT_EQ(Ids(store), (std::vector<int32_t>{1, 3}));

    ASSERT_TRUE(store.SaveLayouts(file, error)) << error;
    // The first save after such a reading keeps the file exactly as it was read.
    EXPECT_EQ(ReadFileBytes(temp / "layout.dat.bak"), original);
    TDigiLayouts saved;
    ASSERT_TRUE(saved.LoadLayouts(file, false, error)) << error;
    ExpectSameLayouts(saved, store);

    // Only the file as it was read is kept: a later save leaves the copy alone.
    ASSERT_TRUE(store.SaveLayouts(file, error)) << error;
    EXPECT_EQ(ReadFileBytes(temp / "layout.dat.bak"), original);
  }
}

TEST(DigiLayoutsTest, TheReasonNamesTheUnreadableLayoutBeforeAnIncompleteOne) {
  testsupport::TempDir temp;
  WriteFileBytes(
      temp / "layout.dat",
      LayoutFile(LayoutElement("1", "0", "a", Record(1, 1, 0)) + LayoutElement("2", "0", "b", "") +
                 LayoutElement("3", "0", "c", Record(1, 1, 0).replace(0, 1, "x")) +
                 LayoutElement("4", "0", "d", Record(1, 1, 0))));
  TDigiLayouts store;
  std::string error;
  EXPECT_FALSE(store.LoadLayouts(temp / "layout.dat", false, error));
  // Layout 2, with empty data, comes first, yet the reason names layout 3, whose key number starts
  // with "x"; the count covers both layouts.
  EXPECT_EQ(error, "layout 3: a key number cannot be read (2 layouts passed over)");
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{1, 4}));
}

TEST(DigiLayoutsTest, AFileThatCannotBeReadLeavesTheStoreAndIsKept) {
  // Each entity level repeats the one below ten times, so d would expand to 10 × 10 × 10 × 8 =
  // 8000 characters inside a name.
  const std::string billionLaughs = std::string(xml::kCp1251Declaration) +
                                    "<!DOCTYPE root [<!ENTITY a \"aaaaaaaa\">"
                                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                    "<root><layout><id>1</id><type>0</type><name>&d;</name>"
                                    "<data>" +
                                    Record(1, 1, 0) + "</data></layout></root>";
  std::string tenMegabytes = LayoutFile("");
  // Inserts 10,000,000 blanks before the closing "</root>\n", 8 characters from the end, so the
  // file is otherwise well formed.
  tenMegabytes.insert(tenMegabytes.size() - 8, 10'000'000, ' ');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not XML", "id=1 type=0 name=a"},
      {"binary", std::string("\x00\x01\xfe\xff\x80", 5)},
      {"cut short", LayoutFile(LayoutElement("1", "0", "a", Record(1, 1, 0))).substr(0, 100)},
      {"another root", std::string(xml::kCp1251Declaration) + "<operators></operators>"},
      {"entities", billionLaughs},
      {"ten megabytes", tenMegabytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir temp;
    const fs::path file = temp / "layout.dat";
    WriteFileBytes(file, c.bytes);
    TDigiLayouts store;
    // A layout present before loading must survive the failed load.
    ASSERT_EQ(store.AddLayout(Layout(9, "kept"), false), 0);

    std::string error;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.LoadLayouts(file, false, error));
    EXPECT_FALSE(error.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // no hang
    EXPECT_EQ(Ids(store), (std::vector<int32_t>{9}));

    ASSERT_TRUE(store.SaveLayouts(file, error)) << error;
    // Saving after a failed read first keeps the unreadable bytes unchanged as the copy.
    EXPECT_EQ(ReadFileBytes(temp / "layout.dat.bak"), c.bytes);
  }
}

TEST(DigiLayoutsTest, AnExternalEntityIsNeverRead) {
  testsupport::TempDir temp;
  const std::string outside = LayoutFile(LayoutElement("5", "0", "outside", Record(1, 1, 0)));
  WriteFileBytes(temp / "outside.xml", outside);
  // The DOCTYPE declares an entity that refers to another file holding a valid layout 5; loading
  // fails, and nothing is taken from that file.
  const std::string file = std::string(xml::kCp1251Declaration) +
                           "<!DOCTYPE root [<!ENTITY layouts SYSTEM \"file://" +
                           (temp / "outside.xml").string() + "\">]><root>&layouts;</root>";
  WriteFileBytes(temp / "layout.dat", file);
  TDigiLayouts store;
  std::string error;
  EXPECT_FALSE(store.LoadLayouts(temp / "layout.dat", false, error));
  EXPECT_EQ(store.Count(), 0);
}

TEST(DigiLayoutsTest, AMissingFileGivesNothingAndNeedsNoCopy) {
  testsupport::TempDir temp;
  const fs::path file = LayoutFilePath(temp.Path());
  TDigiLayouts store;
  ASSERT_EQ(store.AddLayout(Layout(4), false), 0);
  std::string error;
  // A missing file counts as read: nothing is added, and the store keeps layout 4.
  EXPECT_TRUE(store.LoadLayouts(file, false, error));
  EXPECT_EQ(Ids(store), (std::vector<int32_t>{4}));
  ASSERT_TRUE(store.SaveLayouts(file, error)) << error;
  // Nothing was read, so nothing needs keeping and no copy is made.
  EXPECT_FALSE(fs::exists(fs::path(file) += ".bak"));

  // Read whole, written again: no copy either.
  TDigiLayouts again;
  ASSERT_TRUE(again.LoadLayouts(file, false, error));
  ASSERT_TRUE(again.SaveLayouts(file, error));
  EXPECT_FALSE(fs::exists(fs::path(file) += ".bak"));
}

TEST(DigiLayoutsTest, AFailedSaveLeavesTheFileAsItWas) {
  testsupport::TempDir temp;
  const fs::path file = temp / "Layout" / "layout.dat";
  TDigiLayouts store;
  ASSERT_EQ(store.AddLayout(Layout(1, "one"), false), 0);
  std::string error;
  ASSERT_TRUE(store.SaveLayouts(file, error)) << error;
  const std::string before = ReadFileBytes(file);

  // More layouts than a file may hold: the reader would refuse such a file.
  while (store.Count() < 900) {
    // Type 3 layouts have 120 keys each, so every added layout is large.
    auto layout = std::make_unique<TDigiLayout>(3, false);
    ASSERT_GE(store.AddLayout(std::move(layout), true), 0);
  }
  EXPECT_FALSE(store.SaveLayouts(file, error));
  EXPECT_EQ(ReadFileBytes(file), before);
  // Besides the unchanged file, the folder holds nothing, so no half-written file is left beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);

  // The folder cannot be made where a file is.
  WriteFileBytes(temp / "blocked", "");
  // A path that runs through a regular file cannot become a folder, so the save fails and gives a
  // reason.
  EXPECT_FALSE(store.SaveLayouts(temp / "blocked" / "layout.dat", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace configurator
