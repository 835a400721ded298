// Command 21 as the service has the configurator run it: its stages in order,
// the result file the service reads, and the check of the address it is given.
#include "configurator/data/HiddenMode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "common/Version.h"
#include "configurator/data/Devices.h"
#include "configurator/data/HiddenRun.h"
#include "configurator/data/Uploader.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

class Silent final : public UploadListener {
 public:
  void DeviceStarted(quint32 /*packedAddress*/, int /*position*/, int /*count*/) override {}
  void Result(UploadCode /*code*/, quint32 /*packedAddress*/) override {}
};

// The lines of a log without their date and time.
std::vector<std::string> LogTexts(const fs::path& log) {
  std::vector<std::string> texts;
  std::istringstream lines(fs::exists(log) ? ReadFileBytes(log) : "");
  for (std::string line; std::getline(lines, line);) {
    const size_t text = line.find("| ");
    texts.push_back(line.substr(text + 2, line.size() - text - 3));  // without "| " and CR
  }
  return texts;
}

class HiddenModeTest : public ::testing::Test {
 protected:
  HiddenModeTest() {
    fs::create_directories(temporary_);
    fs::create_directories(program_);
  }

  // The stages that ran, each leaving its code as the real ones leave theirs.
  std::vector<std::string> RunStages(const std::vector<int>& codes) {
    std::vector<std::string> ran;
    auto stage = [&](const std::string& name, size_t index) {
      return [&ran, &codes, name, index](TUploader& uploader) {
        ran.push_back(name);
        uploader.SetReturnValue(codes.at(index));
      };
    };
    UploaderTools tools;
    tools.temporaryFolder = temporary_;
    Silent listener;
    const std::atomic<bool> cancelled = false;
    TUploader uploader({UploadCommand::kHidden, "127.0.0.5", {}, true}, tools, listener, cancelled,
                       &log_);
    LoadHidden(uploader, {stage("scroll and shop", 0), stage("labels", 1), stage("pictures", 2)});
    return ran;
  }

  // The program in hidden mode for argument, at once, in program_.
  int RunProgram(const std::string& argument, std::ostream& errors) {
    return RunHidden({.argument = argument,
                      .folders = {program_, temporary_},
                      .startDelay = std::chrono::milliseconds(0),
                      .tools = {}},
                     errors);
  }

  testsupport::TempDir temp_;
  const fs::path program_ = temp_ / "program";
  const fs::path temporary_ = temp_ / "tmp";
  const fs::path result_ = temporary_ / "127.0.0.5.q";
  ConfiguratorLog log_{temp_ / "CZevraSimple.log"};
};

TEST_F(HiddenModeTest, TheStagesRunInOrderUntilOneFailsAndItsResultIsWritten) {
  struct Case {
    std::vector<int> codes;
    std::vector<std::string> ran;
    std::string file;
    std::string logLine;
  };
  const Case cases[] = {
      {{0, 0, 0},
       {"scroll and shop", "labels", "pictures"},
       "0\r\nPICTURES",
       "all uploaded successfully 127.0.0.5"},
      {{2, 0, 0},
       {"scroll and shop"},
       "2\r\nMARKETAndSCRROLLMESSAGE",
       "uploading market and scroll - failed:127.0.0.5"},
      {{0, 3, 0},
       {"scroll and shop", "labels"},
       "3\r\nLABELFORMAT",
       "uploading label format - failed:127.0.0.5"},
      {{0, 0, 19},
       {"scroll and shop", "labels", "pictures"},
       "19\r\nPICTURES",
       "uploading pictures  - failed:127.0.0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(result_);
    fs::remove(log_.Path());
    EXPECT_EQ(RunStages(c.codes), c.ran);
    EXPECT_EQ(ReadFileBytes(result_), c.file);
    EXPECT_EQ(LogTexts(log_.Path()), std::vector<std::string>{c.logLine});
  }
}

TEST_F(HiddenModeTest, AResultIsAddedToWhatTheFileHolds) {
  std::string error;
  ASSERT_TRUE(AppendHiddenResult(result_, 3, "LABELFORMAT", error)) << error;
  ASSERT_TRUE(AppendHiddenResult(result_, 0, "PICTURES", error)) << error;
  EXPECT_EQ(ReadFileBytes(result_), "3\r\nLABELFORMAT0\r\nPICTURES");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(temporary_), fs::directory_iterator()), 1);
}

// A link planted at the result's name is neither followed nor replaced.
TEST_F(HiddenModeTest, ALinkInPlaceOfTheResultIsLeftAlone) {
  WriteFileBytes(temp_ / "elsewhere", "kept");
  fs::create_symlink(temp_ / "elsewhere", result_);
  std::string error;
  EXPECT_FALSE(AppendHiddenResult(result_, 0, "PICTURES", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_symlink(result_));
  EXPECT_EQ(ReadFileBytes(temp_ / "elsewhere"), "kept");
}

// The service polls for the file while it is written: whatever it reads is a
// whole result, never a part of one.
TEST_F(HiddenModeTest, AReaderNeverSeesAResultInPart) {
  constexpr int kAppends = 300;
  std::set<std::string> whole{""};
  std::string text;
  for (int i = 0; i < kAppends; ++i) whole.insert(text += std::to_string(i) + "\r\nPICTURES");

  std::atomic<bool> done = false;
  std::vector<std::string> partial;
  int reads = 0;
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(result_, std::ios::binary);
      const std::string seen((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      ++reads;
      if (!whole.contains(seen)) partial.push_back(seen);
    }
  });
  std::string error;
  for (int i = 0; i < kAppends; ++i) {
    ASSERT_TRUE(AppendHiddenResult(result_, i, "PICTURES", error)) << error;
  }
  done = true;
  reader.join();
  EXPECT_GT(reads, 1);
  EXPECT_TRUE(partial.empty()) << partial.size() << " of " << reads
                               << ", first: " << partial.front();
  EXPECT_EQ(ReadFileBytes(result_), text);
}

// The address names the file the run deletes and writes: anything but four
// decimal octets 0 to 255 is refused before a file is touched.
TEST_F(HiddenModeTest, OnlyAnAddressIsTakenAndAnythingElseTouchesNoFile) {
  // What a refused argument would have reached as "<argument>.q".
  WriteFileBytes(temporary_ / "1.2.3.q", "old");
  WriteFileBytes(program_ / "x.q", "old");
  for (const std::string argument :
       {"256.1.1.1", "1.2.3", "../x", "", "127.000.000.005", "127.0.0.05", "1.2.3.4.5",
        " 127.0.0.5", "127.0.0.5/", "-1.0.0.5", "127.0.0.5\n"}) {
    SCOPED_TRACE(argument);
    fs::remove(program_ / kLogFileName);
    std::ostringstream errors;
    EXPECT_EQ(RunProgram(argument, errors), kHiddenBadArgument);
    EXPECT_NE(errors.str().find("no scale address"), std::string::npos) << errors.str();
    const auto lines = LogTexts(program_ / kLogFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().starts_with("hidden mode for \"")) << lines.front();
    EXPECT_EQ(ReadFileBytes(temporary_ / "1.2.3.q"), "old");
    EXPECT_EQ(ReadFileBytes(program_ / "x.q"), "old");
    // Not even the settings file is made.
    EXPECT_FALSE(fs::exists(program_ / kSettingsFileName));
  }
}

// A run for an address no device has: the older answer goes, the start is
// logged, nothing is sent and the answer is success.
TEST_F(HiddenModeTest, ARunRemovesTheOlderAnswerAndWritesItsOwn) {
  WriteFileBytes(program_ / kSettingsFileName, "[Main]\r\nUSEPREFIX=0\r\n");
  WriteFileBytes(result_, "9\r\nLABELFORMAT");
  std::ostringstream errors;
  EXPECT_EQ(RunProgram("127.0.0.5", errors), kHiddenDone) << errors.str();
  EXPECT_EQ(ReadFileBytes(result_), "0\r\nPICTURES");
  EXPECT_EQ(LogTexts(program_ / kLogFileName),
            (std::vector<std::string>{std::string("CZevraSimple ") + common::kVersionText +
                                          " started in hide mode for ip 127.0.0.5",
                                      "no device 127.0.0.5 in CZevraSimple.ini: nothing goes to it",
                                      "all uploaded successfully 127.0.0.5"}));
}

// Settings that cannot be read end the run before anything is sent or written.
TEST_F(HiddenModeTest, UnreadableSettingsEndTheRunWithoutAnAnswer) {
  fs::create_directories(program_ / kSettingsFileName);
  std::ostringstream errors;
  EXPECT_EQ(RunProgram("127.0.0.5", errors), kHiddenNotRun);
  EXPECT_NE(errors.str().find("the settings cannot be read"), std::string::npos) << errors.str();
  EXPECT_FALSE(fs::exists(result_));
  const auto lines = LogTexts(program_ / kLogFileName);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines.back().starts_with("hidden mode for \"127.0.0.5\" not run: the settings"))
      << lines.back();
}

}  // namespace
}  // namespace configurator
