/*
 * Tests ParseXml and LoadXml under two rule sets with a 64-byte bound. The lenient set passes over
 * a document type and normalises texts; the strict set refuses document types and keeps texts as
 * written. It covers the fault for each input, the parser's reason and offset, entities left
 * unexpanded, which declared encoding keeps bytes, white space, and faults of files.
 */
#include "common/XmlReader.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "tools/testsupport/TestSupport.h"

namespace common {
namespace {

constexpr XmlReadRules kPassOver{.maxBytes = 64};
constexpr XmlReadRules kStrict{.maxBytes = 64, .refuseDocumentType = true, .textsAsWritten = true};

TEST(XmlReaderTest, EachFaultIsNamedUnderEitherRules) {
  // "<a>" and "</a>" take 7 bytes, so 57 x's make exactly 64. That is accepted, and one more space
  // (65 bytes) is too large, so the bound is inclusive.
  const std::string atBound = "<a>" + std::string(64 - 7, 'x') + "</a>";
  const struct {
    std::string bytes;
    XmlFault passOver;
    XmlFault strict;
  } cases[] = {
      {atBound, XmlFault::kNone, XmlFault::kNone},
      {atBound + " ", XmlFault::kTooLarge, XmlFault::kTooLarge},
      {"<a><b></a>", XmlFault::kMalformed, XmlFault::kMalformed},
      {"", XmlFault::kMalformed, XmlFault::kMalformed},
      {"<!DOCTYPE a><a/>", XmlFault::kNone, XmlFault::kDocumentType},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.bytes);
    pugi::xml_document document;
    EXPECT_EQ(ParseXml(document, one.bytes, kPassOver).fault, one.passOver);
    // The same document is reused after the lenient parse, so the first_child check also shows
    // that a refusal clears what the earlier parse left.
    XmlReading strict = ParseXml(document, one.bytes, kStrict);
    EXPECT_EQ(strict.fault, one.strict);
    // A refused document leaves nothing behind to be read by mistake.
    if (!strict.Read()) {
      EXPECT_FALSE(document.first_child());
    }
  }
}

TEST(XmlReaderTest, AMalformedDocumentNamesTheParsersReasonAndWhere) {
  pugi::xml_document document;
  XmlReading reading = ParseXml(document, "<a><b></a>", kPassOver);
  EXPECT_EQ(reading.parserError, "Start-end tags mismatch");
  // Offset 8 is the 'a' of the mismatched end tag in "<a><b></a>", counting from 0.
  EXPECT_EQ(reading.offset, 8u);
}

// Entities that a document type declares are never expanded, inline ("billion
// laughs") or from outside the file: the reference stays as written.
TEST(XmlReaderTest, EntitiesOfAPassedOverDocumentTypeStayAsWritten) {
  const std::string text =
      R"(<!DOCTYPE a [<!ENTITY l "lol"><!ENTITY l2 "&l;&l;&l;"><!ENTITY out SYSTEM "file:///etc/hostname">]>)"
      R"(<a>&l2;&out;&amp;</a>)";
  pugi::xml_document document;
  // The text is longer than 64 bytes, so a larger bound is given. The predefined &amp; is still
  // turned into &.
  ASSERT_TRUE(ParseXml(document, text, {.maxBytes = 1024}).Read());
  EXPECT_STREQ(document.child("a").text().get(), "&l2;&out;&");
}

TEST(XmlReaderTest, OnlyADeclaredWindows1251KeepsTextsAsBytes) {
  const std::pair<std::string, bool> cases[] = {
      {R"(<?xml version="1.0" encoding="windows-1251"?><a/>)", false},
      {R"(<?xml version="1.0" encoding="CP1251"?><a/>)", false},
      {R"(<?xml version="1.0" encoding="UTF-8"?><a/>)", true},
      {"<a/>", true},
  };
  for (const auto& [text, utf8] : cases) {
    SCOPED_TRACE(text);
    pugi::xml_document document;
    XmlReading reading = ParseXml(document, text, kPassOver);
    ASSERT_TRUE(reading.Read());
    EXPECT_EQ(reading.utf8, utf8);
  }
}

TEST(XmlReaderTest, TextsAsWrittenKeepLineEndsAndLoneWhiteSpace) {
  const struct {
    std::string bytes;
    std::string passOver;
    std::string strict;
  } cases[] = {
      {"<a>x\r\ny</a>", "x\ny", "x\r\ny"},
      {"<a> </a>", "", " "},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.bytes);
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, one.bytes, kPassOver).Read());
    EXPECT_EQ(std::string(document.child("a").text().get()), one.passOver);
    ASSERT_TRUE(ParseXml(document, one.bytes, kStrict).Read());
    EXPECT_EQ(std::string(document.child("a").text().get()), one.strict);
  }
}

TEST(XmlReaderTest, AFileIsReadWithinTheBoundOrNamedForWhatItIs) {
  testsupport::TempDir folder;
  testsupport::WriteFileBytes(folder / "good.xml", "<a>1</a>");
  // big.xml is 71 bytes, past the 64-byte bound, and "." names a folder rather than a regular
  // file.
  testsupport::WriteFileBytes(folder / "big.xml", "<a>" + std::string(64, 'x') + "</a>");
  const std::pair<std::string, XmlFault> cases[] = {
      {"good.xml", XmlFault::kNone},
      {"big.xml", XmlFault::kTooLarge},
      {"none.xml", XmlFault::kMissing},
      {".", XmlFault::kNotRegular},
  };
  for (const auto& [name, fault] : cases) {
    SCOPED_TRACE(name);
    pugi::xml_document document;
    EXPECT_EQ(LoadXml(document, folder / name, kStrict).fault, fault);
  }
}

}  // namespace
}  // namespace common
