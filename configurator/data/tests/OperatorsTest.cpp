// The operator list, its password text and its file oper.dat, read from and
// written to a temporary program folder.
#include "configurator/data/Operators.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::W;
using testsupport::WriteFileBytes;

// Every password byte is combined with this mask by XOR. For example '1' (0x31) ^ 0x5D gives 6C
// and '0' (0x30) gives 6D, which is where the masked digits in the case table come from.
constexpr uint8_t kMask = 0x5D;
// The saved file must begin with this declaration, and several load cases start with it too. The
// layout check compares the whole saved file against it followed by the expected body.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="windows-1251"?>)";

// The file as written, each password text put as "*".
std::string WithoutPasswords(const std::string& file) {
  // Password texts carry random fill and change at every save. Replacing the run of uppercase hex
  // digits between the pwd tags lets the rest of the file be compared byte for byte.
  return std::regex_replace(file, std::regex("<pwd>[0-9A-F]*</pwd>"), "<pwd>*</pwd>");
}

// Builds one operator element in the file's element order. minplu and maxplu default to 1 and
// 999999, the limits the read operator is expected to carry, so each case passes only the field it
// breaks.
std::string Oper(const std::string& id, const std::string& name, const std::string& pwd,
                 const std::string& minplu = "1", const std::string& maxplu = "999999") {
  return "<oper><ID>" + id + "</ID><name>" + name + "</name><minplu>" + minplu +
         "</minplu><maxplu>" + maxplu + "</maxplu><pwd>" + pwd + "</pwd></oper>";
}

// Each test gets its own temporary folder. The operator file lives under its "program" subfolder,
// which does not exist until a load or WriteFile makes it.
class OperatorsTest : public ::testing::Test {
 protected:
  fs::path File() const { return OperatorFilePath(temp_ / "program"); }
  // The ".bak" is appended to the whole file name rather than replacing an extension, so the copy
  // sits beside oper.dat.
  fs::path Backup() const { return fs::path(File()) += ".bak"; }
  void WriteFile(const std::string& bytes) {
    // The program folder is missing in a fresh temporary folder, so it is made before the bytes
    // are written.
    fs::create_directories(File().parent_path());
    WriteFileBytes(File(), bytes);
  }
  // Each call builds a new list from the file, so nothing from an earlier load survives. A wrong
  // result is reported without stopping the test, so a case can still check what a failed load
  // left. The returned reference is valid only until the next Load.
  TOperators& Load(bool expected = true) {
    operators_ = std::make_unique<TOperators>(File(), kMask);
    std::string error;
    EXPECT_EQ(operators_->LoadOperators(error), expected) << error;
    return *operators_;
  }
  void Save() {
    std::string error;
    // ASSERT stops the test here with the error text, so later checks never read a file that was
    // not written.
    ASSERT_TRUE(operators_->SaveOperators(error)) << error;
  }

  testsupport::TempDir temp_;
  std::unique_ptr<TOperators> operators_;
};

// Three digits: "03", three masked bytes and four random ones; six digits:
// "06", six masked bytes and one random one. Both 16 digits, both read back.
TEST_F(OperatorsTest, APasswordIsItsLengthItsMaskedBytesAndRandomFillOf16Digits) {
  // Encoding and decoding need no loaded list, so File() need not exist here.
  const TOperators operators(File(), kMask);
  struct Case {
    std::string password;
    std::string masked;  // '1' ^ 5D = 6C and so on
  };
  // "123456" gives length 06 and then 6C 6F 6E 69 68 6B, because 4, 5 and 6 (0x34 to 0x36) XOR
  // 0x5D are 69, 68 and 6B.
  for (const Case& c :
       {Case{"123", "036C6F6E"}, Case{"123456", "066C6F6E69686B"}, Case{"0", "016D"}}) {
    SCOPED_TRACE(c.password);
    std::set<std::string> texts;
    // Four encodings of one password must each be 16 hex digits with the same masked prefix and
    // must decode back. Collecting them in a set shows that the fill after the prefix changes
    // between calls.
    for (int i = 0; i < 4; ++i) {
      const std::string text = operators.EncodePassword(c.password);
      ASSERT_EQ(text.size(), 16u);
      EXPECT_EQ(text.substr(0, c.masked.size()), c.masked);
      EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{16}"))) << text;
      EXPECT_EQ(operators.DecodePassword(text), c.password);
      texts.insert(text);
    }
    EXPECT_GT(texts.size(), 1u) << "a new text at every save";
  }
  // With mask 0x21 the bytes 10 13 12 give 0x31 0x32 0x33, which is "123". The length 03 stops the
  // read there, so the trailing byte is ignored and a text shorter than 16 digits is still read.
  EXPECT_EQ(TOperators(File(), 0x21).DecodePassword("0310131210"), "123");
}

TEST_F(OperatorsTest, APasswordTextThatCannotBeReadGivesAnEmptyPassword) {
  const TOperators operators(File(), kMask);
  // Each text fails in its own way, for example "036C6F" claims three bytes but holds two, and
  // "FF" claims 255. The lowercase text reads as "123", so hex digits are accepted in either case.
  for (const char* text : {"", "0", "ZZ6C6F6E", "036C6F", "036C6FZZ", "036c6f6e", "-16C",
                           "076C6F6E69686B6A6C", "01410000", "FF"}) {
    EXPECT_EQ(operators.DecodePassword(text), text == std::string("036c6f6e") ? "123" : "") << text;
  }
  // A zero length gives an empty password even when the fill after it is valid hex.
  EXPECT_EQ(operators.DecodePassword("00ED4508C4E28C3E"), "");
}

// Names with markup characters and Cyrillic letters are stored escaped in
// Windows-1251; the file is its owner's alone and never holds a password in clear.
TEST_F(OperatorsTest, TheFileHoldsEveryOperatorInOrderAndReadsBackAsSaved) {
  Load();
  EXPECT_TRUE(fs::is_directory(File().parent_path())) << "made by the first load";
  // AddOperator takes the ID, name, maxplu, minplu and password in that order. The expected file
  // shows 500 as maxplu and 1 as minplu.
  operators_->AddOperator(4, W("Петров <А&Б>"), 500, 1, "123456");
  operators_->AddOperator(1, "O'Neil \"Jr\"", 999999, 10, "007");
  operators_->autoenum = false;
  Save();

  const std::string file = ReadFileBytes(File());
  // Operators keep the order they were added (4 before 1), not ID order. Elements are indented by
  // two spaces per level. The characters <, & and > in text are escaped, while quotes and
  // apostrophes are written as they are.
  EXPECT_EQ(WithoutPasswords(file),
            kDeclaration +
                "\n<operators>\n  <autoenum>0</autoenum>\n"
                "  <oper>\n    <ID>4</ID>\n    <name>" +
                W("Петров &lt;А&amp;Б&gt;") +
                "</name>\n    <minplu>1</minplu>\n    <maxplu>500</maxplu>\n"
                "    <pwd>*</pwd>\n  </oper>\n"
                "  <oper>\n    <ID>1</ID>\n    <name>O'Neil \"Jr\"</name>\n"
                "    <minplu>10</minplu>\n    <maxplu>999999</maxplu>\n    <pwd>*</pwd>\n"
                "  </oper>\n</operators>\n");
  // The masked prefix of "123456" must appear in the file while the clear text must not.
  EXPECT_NE(file.find("<pwd>066C6F6E69686B"), std::string::npos);
  EXPECT_EQ(file.find("123456"), std::string::npos);
  EXPECT_EQ(fs::status(File()).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // The list is copied first because Load replaces the object that List() belongs to.
  const std::vector<TOperator> saved = operators_->List();
  Load();
  EXPECT_EQ(operators_->List(), saved);
  EXPECT_FALSE(operators_->autoenum);
  EXPECT_FALSE(operators_->ReadInPart());
  EXPECT_FALSE(fs::exists(Backup())) << "a file read whole needs no copy";
}

TEST_F(OperatorsTest, AMissingFileGivesAnEmptyListWithAutomaticNumbering) {
  // A missing file is an empty list, not an error, with automatic numbering on. Loading it does
  // not create the file.
  TOperators& operators = Load();
  EXPECT_TRUE(operators.List().empty());
  EXPECT_TRUE(operators.autoenum);
  EXPECT_FALSE(operators.ReadInPart());
  EXPECT_FALSE(fs::exists(File()));

  // A file where the folder belongs: the folder cannot be made.
  fs::remove(File().parent_path());
  // With a regular file where the folder should be, the folder cannot be made, and the load must
  // then fail.
  WriteFileBytes(File().parent_path(), "not a folder");
  Load(false);
}

// What each kind of bad file gives: the operators that can be read are taken,
// the others passed over; the page is told whenever the file was not taken whole.
TEST_F(OperatorsTest, ABadFileGivesWhatCanBeReadAndSaysItWasReadInPart) {
  // One encoding is reused in every case because the random fill does not affect what it decodes
  // to.
  const std::string goodPwd = TOperators(File(), kMask).EncodePassword("42");
  const TOperator good{.id = 2, .name = "AB", .pwd = "42", .minplu = 1, .maxplu = 999999};
  struct Case {
    const char* what;
    std::string file;
    bool loaded;
    std::vector<TOperator> list;
    bool autoenum;
    bool inPart;
  };
  auto inRoot = [](const std::string& body) {
    return R"(<?xml version="1.0" encoding="windows-1251"?><operators>)" + body + "</operators>";
  };
  // Spaces are valid between elements, so this file is refused for its size alone.
  const std::string bigFile = inRoot(std::string(10 * 1024 * 1024, ' '));
  // loaded is what LoadOperators returns, and inPart is whether anything was passed over or the
  // file was refused. A non-numeric ID, PLU or autoenum fails the load yet keeps the operators
  // already read. An ID out of range or already taken, a missing element or a PLU of 0 only drops
  // that operator. A password that is not hex keeps its operator with an empty password. Entities
  // of either kind make the file refused.
  const Case cases[] = {
      {"whole",
       inRoot("<autoenum>0</autoenum>" + Oper("2", "AB", goodPwd)),
       true,
       {good},
       false,
       false},
      {"no autoenum", inRoot(Oper("2", "AB", goodPwd)), true, {good}, true, false},
      {"blanks around numbers",
       inRoot(Oper(" 2\r\n", "AB", " " + goodPwd + " ")),
       true,
       {good},
       true,
       false},
      {"an element missing",
       inRoot("<oper><ID>7</ID><name>X</name></oper>" + Oper("2", "AB", goodPwd)),
       true,
       {good},
       true,
       true},
      {"a password not hex",
       inRoot(Oper("2", "AB", "XYZ") + Oper("3", "C", goodPwd)),
       true,
       {{.id = 2, .name = "AB", .pwd = ""}, {.id = 3, .name = "C", .pwd = "42"}},
       true,
       true},
      {"an ID not a number",
       inRoot(Oper("x1", "Z", goodPwd) + Oper("2", "AB", goodPwd)),
       false,
       {good},
       true,
       true},
      {"an ID out of range or taken",
       inRoot(Oper("0", "Z", goodPwd) + Oper("10000", "Z", goodPwd) + Oper("2", "AB", goodPwd) +
              Oper("2", "Z", goodPwd)),
       true,
       {good},
       true,
       true},
      {"a PLU out of range",
       inRoot(Oper("5", "Z", goodPwd, "0") + Oper("2", "AB", goodPwd)),
       true,
       {good},
       true,
       true},
      {"a PLU not a number", inRoot(Oper("5", "Z", goodPwd, "1", "1e3")), false, {}, true, true},
      {"autoenum not a number",
       inRoot("<autoenum>yes</autoenum>" + Oper("2", "AB", goodPwd)),
       false,
       {good},
       true,
       true},
      {"another root", "<layouts/>", false, {}, true, true},
      {"not XML", "oper.dat\r\n<operators>", false, {}, true, true},
      {"ten megabytes", bigFile, false, {}, true, true},
      {"an internal entity",
       R"(<?xml version="1.0"?><!DOCTYPE operators [<!ENTITY n "Bob">]><operators>)" +
           Oper("2", "&n;", goodPwd) + "</operators>",
       false,
       {},
       true,
       true},
      {"an external entity",
       R"(<?xml version="1.0"?><!DOCTYPE operators [<!ENTITY n SYSTEM "file:///etc/hostname">]>)"
       "<operators>" +
           Oper("2", "&n;", goodPwd) + "</operators>",
       false,
       {},
       true,
       true},
      {"UTF-8 without a declaration",
       "<operators>" + Oper("2", "Ян", goodPwd) + "</operators>",
       true,
       {{.id = 2, .name = W("Ян"), .pwd = "42"}},
       true,
       false},
  };
  // Every case rewrites the file and builds a new list, so nothing carries over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.file);
    TOperators& operators = Load(c.loaded);
    EXPECT_EQ(operators.List(), c.list);
    EXPECT_EQ(operators.autoenum, c.autoenum);
    EXPECT_EQ(operators.ReadInPart(), c.inPart);
  }
}

// A file read in part is copied aside, its owner's alone, before it is first
// rewritten; later saves leave the copy alone.
TEST_F(OperatorsTest, AFileReadInPartIsKeptAsABackupBeforeItIsRewritten) {
  // The first operator's password is not hex and the empty oper element cannot be read, so the
  // file is read in part.
  const std::string original = "<operators>" + Oper("1", "A", "XYZ") + "<oper/></operators>";
  WriteFile(original);
  // The source is opened to everyone, so the owner-only mode of the copy must come from the save
  // itself.
  fs::permissions(File(), fs::perms::all);
  Load();
  ASSERT_TRUE(operators_->ReadInPart());
  // The copy is made at the first save, not at the load.
  EXPECT_FALSE(fs::exists(Backup()));
  operators_->AddOperator(2, "B", 10, 1, "5");
  Save();
  EXPECT_EQ(ReadFileBytes(Backup()), original);
  EXPECT_EQ(fs::status(Backup()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(operators_->List().size(), 2u);

  // The second save must not replace the copy with the file written by the first save.
  ASSERT_TRUE(operators_->RemoveOperator(1));
  Save();
  EXPECT_EQ(ReadFileBytes(Backup()), original);
  Load();
  // maxplu 10 comes from AddOperator's third argument. The other fields are left at TOperator's
  // defaults.
  EXPECT_EQ(operators_->List(),
            (std::vector<TOperator>{{.id = 2, .name = "B", .pwd = "5", .maxplu = 10}}));
}

// A save that cannot be finished leaves the old file whole.
TEST_F(OperatorsTest, AFailedSaveLeavesTheOldFileAsItWas) {
  Load();
  operators_->AddOperator(1, "A", 10, 1, "1");
  Save();
  const std::string before = ReadFileBytes(File());
  operators_->AddOperator(2, "B", 10, 1, "2");
  // A folder where the unfinished file would be written.
  fs::create_directory(File().parent_path() / ".oper.dat.part");
  std::string error;
  EXPECT_FALSE(operators_->SaveOperators(error));
  EXPECT_FALSE(error.empty());
  // The file's bytes are compared rather than the list, because the list in memory already holds
  // operator 2.
  EXPECT_EQ(ReadFileBytes(File()), before);
}

TEST_F(OperatorsTest, TheNextFreeIdIsTheSmallestThatNoOperatorHas) {
  struct Case {
    std::vector<int32_t> ids;
    int32_t next;
  };
  // The search ignores order and size: {5, 1, 3, 2} gives 4, and {9995} gives 1 because 1 is free.
  const Case cases[] = {
      {{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{}, 1}, {{2, 3}, 1}, {{5, 1, 3, 2}, 4}, {{9995}, 1},
  };
  for (const Case& c : cases) {
    TOperators operators(File(), kMask);
    for (int32_t id : c.ids) operators.AddOperator(id, "A", 1, 1, "1");
    EXPECT_EQ(operators.NextFreeId(), c.next) << ::testing::PrintToString(c.ids);
  }
}

TEST_F(OperatorsTest, RemovingTakesTheOperatorOfThatIdOnly) {
  TOperators operators(File(), kMask);
  operators.AddOperator(3, "A", 1, 1, "1");
  operators.AddOperator(1, "B", 1, 1, "1");
  // An ID that is not held gives false and leaves both operators in place.
  EXPECT_FALSE(operators.RemoveOperator(2));
  EXPECT_TRUE(operators.RemoveOperator(3));
  ASSERT_EQ(operators.List().size(), 1u);
  EXPECT_EQ(operators.List().front().id, 1);
  EXPECT_EQ(operators.FindOperator(3), nullptr);
  EXPECT_NE(operators.FindOperator(1), nullptr);
}

// The checks of "Добавить", in order, each naming its field.
TEST_F(OperatorsTest, AnOperatorNeedsANameAPasswordAndAFreeTypedNumber) {
  TOperators operators(File(), kMask);
  // Operator 2 already exists, so number 2 is taken.
  operators.AddOperator(2, "A", 1, 1, "1");
  struct Case {
    NewOperator added;
    std::optional<OperatorField> field;
    QString text;
  };
  // The name is checked first: with both fields blank only the name is named. Blanks alone count
  // as empty. With the third field true, the taken number 2 is not refused.
  const Case cases[] = {
      {{QStringLiteral("  "), QStringLiteral(" "), false, 2},
       OperatorField::kName,
       QStringLiteral("Не заполнено поле \"Инициалы\"")},
      {{QStringLiteral("Ann"), QStringLiteral("  "), false, 2},
       OperatorField::kPassword,
       QStringLiteral("Не заполнено поле \"Пароль\"")},
      {{QStringLiteral("Ann"), QStringLiteral("12"), false, 2},
       OperatorField::kNumber,
       QStringLiteral("Оператор с ID = 2 уже существует")},
      {{QStringLiteral("Ann"), QStringLiteral("12"), true, 2}, std::nullopt, {}},
      {{QStringLiteral("Ann"), QStringLiteral("12"), false, 3}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // No value means the operator is accepted. A refusal names one field and its message.
    const std::optional<OperatorRefusal> refusal = CheckNewOperator(operators, c.added);
    ASSERT_EQ(refusal.has_value(), c.field.has_value()) << c.text.toStdString();
    if (!refusal) continue;
    EXPECT_EQ(refusal->field, *c.field);
    EXPECT_EQ(refusal->text, c.text);
  }
}

}  // namespace
}  // namespace configurator
