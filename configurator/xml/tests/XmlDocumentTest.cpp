/*
 * Tests the document wrapper end to end. It checks reading Windows-1251 and UTF-8 texts, that
 * written texts survive a write-and-parse round trip byte for byte, name-based navigation, and
 * refusal of malformed, typed or oversized input. It also checks Load's three statuses and that
 * Save replaces a file whole or not at all.
 */
#include "configurator/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/testsupport/TestSupport.h"

namespace xml {
namespace {

using testsupport::W;

// Prefixes the Windows-1251 declaration and a newline, so the body is read as Windows-1251 rather
// than UTF-8.
std::string Cp1251File(std::string_view body) {
  return std::string(kCp1251Declaration) + "\n" + std::string(body);
}

TEST(XmlDocumentTest, ReadsWindows1251TextsAsTheFileHoldsThem) {
  // Every byte above 0x7f that Windows-1251 uses, and 0x98 that it does not.
  std::string high;
  // The counter is an int so the loop can reach 0xff and stop; it yields all 128 bytes from 0x80
  // to 0xff.
  for (int byte = 0x80; byte <= 0xff; ++byte) high += static_cast<char>(byte);
  Document document;
  std::string error;
  ASSERT_TRUE(document.Parse(Cp1251File("<root><name>" + high + "</name></root>"), error)) << error;
  EXPECT_EQ(document.Root("root").Child("name").Text(), high);
}

TEST(XmlDocumentTest, ADocumentWithoutWindows1251IsReadAsUtf8) {
  Document document;
  std::string error;
  // No declaration here, so the document is read as UTF-8 and its text must come back converted.
  ASSERT_TRUE(document.Parse("<root><name>Весы №1</name></root>", error)) << error;
  EXPECT_EQ(document.Root("root").Child("name").Text(), W("Весы №1"));
  ASSERT_TRUE(
      document.Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><a>Ёж</a></root>", error));
  EXPECT_EQ(document.Root("root").Child("a").Text(), W("Ёж"));
  // Text added to such a document is written in its encoding.
  document.Root("root").AppendChild("b", W("Щи"));
  EXPECT_NE(document.Bytes().find("<b>Щи</b>"), std::string::npos);
}

TEST(XmlDocumentTest, AWrittenDocumentBeginsWithTheWindows1251Declaration) {
  Document document;
  document.CreateRoot("root").AppendChild("name", W("Раскладка"));
  std::string bytes = document.Bytes();
  // Compares one byte past the declaration so the newline that follows it is checked too.
  EXPECT_EQ(bytes.substr(0, kCp1251Declaration.size() + 1), std::string(kCp1251Declaration) + "\n");
  EXPECT_NE(bytes.find("<name>" + W("Раскладка") + "</name>"), std::string::npos);
}

TEST(XmlDocumentTest, EveryTextReadsBackAsItWasWritten) {
  // Covers markup characters, text that already looks escaped, the CDATA end marker,
  // whitespace-only and padded text, each kind of line end, control bytes, the empty text and high
  // bytes.
  const std::string texts[] = {
      "a<b",
      "R&D",
      "</name>",
      "&amp;",
      "&lt;!-- x --&gt;",
      "]]>",
      "\"quoted\" 'single'",
      "  ",
      " padded ",
      "one\r\ntwo",
      "cr\ronly",
      "tab\tand\nline",
      "\x01\x1f",
      "",
      W("Весы № 1 «Ёлка»"),
      "\x98\xff\x80",
  };
  // Each text is written by one fresh document and parsed by another, so nothing carries over
  // between cases.
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Document written;
    written.CreateRoot("root").AppendChild("name", text);
    Document read;
    std::string error;
    ASSERT_TRUE(read.Parse(written.Bytes(), error)) << error;
    EXPECT_EQ(read.Root("root").Child("name").Text(), text);
  }
}

TEST(XmlDocumentTest, ChildrenAndSiblingsAreFoundByName) {
  Document document;
  std::string error;
  ASSERT_TRUE(
      document.Parse(Cp1251File("<root><a>1</a><!-- c --><b>x</b><a>2</a><a>3</a></root>"), error));
  std::string seen;
  // A comment and a <b> sit between the <a> elements; NextSibling("a") skips both, giving "123".
  for (Element a = document.Root("root").Child("a"); a; a = a.NextSibling("a")) seen += a.Text();
  EXPECT_EQ(seen, "123");
  EXPECT_FALSE(document.Root("root").Child("missing"));
  EXPECT_FALSE(document.Root("other"));
  // A missing element's text reads as empty rather than failing.
  EXPECT_EQ(document.Root("root").Child("missing").Text(), "");
}

TEST(XmlDocumentTest, RefusesWhatIsNotAnAcceptedDocument) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"plain text", "layouts: 1, 2, 3"},
      {"binary", std::string("\x00\xff\xfe\x01\x02", 5)},
      {"cut short", Cp1251File("<root><layout><id>1</id>")},
      {"crossed elements", Cp1251File("<root><a><b></a></b></root>")},
      {"an unquoted attribute", Cp1251File("<root a=1></root>")},
      {"a document type", Cp1251File("<!DOCTYPE root><root/>")},
      {"a billion laughs",
       Cp1251File("<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;"
                  "&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
                  "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><root><name>&d;</name></root>")},
      {"an external entity",
       Cp1251File("<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                  "<root><name>&x;</name></root>")},
  };
  // Every case must fail with a non-empty reason and leave no root. Both entity attacks fail
  // simply because any document type is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document document;
    std::string error;
    EXPECT_FALSE(document.Parse(c.bytes, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(document.Root("root"));
  }
}

TEST(XmlDocumentTest, AnUndeclaredEntityStaysAsWritten) {
  Document document;
  std::string error;
  // The undeclared &x; stays literal, while &lt; and &#65; are decoded, giving "&x; <A".
  ASSERT_TRUE(document.Parse(Cp1251File("<root><n>&x; &lt;&#65;</n></root>"), error)) << error;
  EXPECT_EQ(document.Root("root").Child("n").Text(), "&x; <A");
}

TEST(XmlDocumentTest, LoadTellsAMissingFileFromABadOne) {
  testsupport::TempDir temp;
  Document document;
  std::string error;
  EXPECT_EQ(document.Load(temp / "none.xml", error), LoadStatus::kMissing);

  testsupport::WriteFileBytes(temp / "good.xml", Cp1251File("<root><n>" + W("Да") + "</n></root>"));
  ASSERT_EQ(document.Load(temp / "good.xml", error), LoadStatus::kLoaded) << error;
  EXPECT_EQ(document.Root("root").Child("n").Text(), W("Да"));

  testsupport::WriteFileBytes(temp / "bad.xml", "<root>");
  EXPECT_EQ(document.Load(temp / "bad.xml", error), LoadStatus::kFailed);
  // After the failed load, the root from the earlier good load is no longer found.
  EXPECT_FALSE(document.Root("root"));
  // A directory is not a regular file, so it fails rather than reading as missing.
  EXPECT_EQ(document.Load(temp.Path(), error), LoadStatus::kFailed);
}

TEST(XmlDocumentTest, ATenMegabyteFileIsRefusedUnread) {
  testsupport::TempDir temp;
  // Well-formed throughout, so only its size can refuse it.
  std::string bytes = Cp1251File("<root>");
  // Each element is 98 bytes; the loop stops at 10,000,000 bytes or more, well above the
  // 8,388,608-byte limit.
  const std::string element = "<n>" + std::string(90, 'x') + "</n>\n";
  while (bytes.size() < 10'000'000) bytes += element;
  bytes += "</root>";
  testsupport::WriteFileBytes(temp / "big.xml", bytes);
  Document document;
  std::string error;
  EXPECT_EQ(document.Load(temp / "big.xml", error), LoadStatus::kFailed);
  EXPECT_NE(error.find("larger"), std::string::npos) << error;
  EXPECT_FALSE(document.Parse(bytes, error));
}

TEST(XmlDocumentTest, SaveReplacesTheFileWholeAndRefusesWhatCouldNotBeReadBack) {
  testsupport::TempDir temp;
  const auto path = temp / "file.xml";
  testsupport::WriteFileBytes(path, "old");

  Document small;
  small.CreateRoot("root").AppendChild("n", "new");
  std::string error;
  ASSERT_TRUE(small.Save(path, error)) << error;
  EXPECT_EQ(testsupport::ReadFileBytes(path), small.Bytes());

  Document big;
  Element root = big.CreateRoot("root");
  const std::string text(1024 * 1024, 'x');
  // 9 × 1,048,576 = 9,437,184 bytes of text alone, already over the 8,388,608-byte limit.
  for (int i = 0; i < 9; ++i) root.AppendChild("n", text);
  EXPECT_FALSE(big.Save(path, error));
  EXPECT_EQ(testsupport::ReadFileBytes(path), small.Bytes());
  // Exactly one directory entry remains, so the refused save left no side file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
}

}  // namespace
}  // namespace xml
