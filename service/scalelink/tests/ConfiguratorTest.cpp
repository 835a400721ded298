#include "service/scalelink/Configurator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/System.h"
#include "service/runtime/ResultCode.h"
#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const std::string kAddress = "127.0.0.91";
const std::string kPrefix = std::string(24, ' ') + "ScaleThread " + kAddress;

// The configurator as a shell script of the test's making; it runs in the
// service's folder with the scale's address as $1 and the hand-off folder as $TMPDIR.
class ConfiguratorTest : public ::testing::Test {
 protected:
  ConfiguratorTest() {
    fs::create_directories(home_);
    fs::create_directories(temporary_);
  }

  void InstallConfigurator(const std::string& script) {
    const fs::path program = home_ / kConfiguratorProgram;
    WriteFileBytes(program, "#!/bin/sh\n" + script + "\n");
    fs::permissions(program, fs::perms::owner_all);
  }

  int32_t Run() {
    ScaleLog log(kAddress);
    ConfiguratorRun run({.home = home_, .temporaryDirectory = temporary_, .wait = 5s, .poll = 5ms},
                        kAddress, log);
    return run.RunConfigurator();
  }

  fs::path Answer() const { return temporary_ / (kAddress + ".q"); }

  testsupport::TempDir dir_;
  testing::ServiceLogCapture log_;
  fs::path home_ = dir_ / "home";
  fs::path temporary_ = dir_ / "tmp";
};

// The answer holds two short lines; anything else in its place fails the hand-off
// at once, is never followed, blocked on or read whole, and says why.
TEST_F(ConfiguratorTest, AnAnswerThatIsNoSmallFileOfTheServicesUserIsRefused) {
  struct Case {
    const char* script;
    int32_t code;
    const char* why;  // nullptr: taken
  };
  std::vector<Case> cases = {
      {R"(ln -s /dev/zero "$TMPDIR/$1.q")", runtime::kResultConfiguratorFirst,
       "not a regular file"},
      // The configurator would wait for a reader for good.
      {R"(mkfifo "$TMPDIR/$1.q"; echo 0 > "$TMPDIR/$1.q")", runtime::kResultConfiguratorFirst,
       "not a regular file"},
      {R"(truncate -s 3G "$TMPDIR/$1.q")", runtime::kResultConfiguratorFirst,
       "larger than 256 bytes"},
      {R"(printf '3\r\nL\r\n' > "$TMPDIR/$1.q.part"; mv "$TMPDIR/$1.q.part" "$TMPDIR/$1.q")", 20003,
       nullptr},
  };
  if (platform::CurrentUserId() == 0) {
    cases.push_back(
        {R"(printf '0\r\n' > "$TMPDIR/$1.q.part"; chown 65534 "$TMPDIR/$1.q.part"; mv "$TMPDIR/$1.q.part" "$TMPDIR/$1.q")",
         runtime::kResultConfiguratorFirst, "it belongs to another user"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    InstallConfigurator(c.script);
    EXPECT_EQ(Run(), c.code);
    if (c.why) {
      EXPECT_TRUE(log_.Contains(kPrefix + " the configurator's answer " + Answer().string() +
                                " is not taken: " + c.why));
    }
    fs::remove(Answer());
  }
}

// The configurator inherits no open file of the service, and whatever it
// started ends with it.
TEST_F(ConfiguratorTest, ItInheritsNoDescriptorAndItsChildrenEndWithIt) {
  // Held open the way a stream of another thread may be: without close-on-exec.
  std::ofstream held(dir_ / "held.txt");
  InstallConfigurator(
      "ls -l /proc/$$/fd > fds.txt\n"
      "sleep 300 &\n"
      "echo $! > child.txt\n"
      R"(printf '0\r\n' > "$TMPDIR/$1.q")"
      "\nwait");
  EXPECT_EQ(Run(), 0);

  const std::string descriptors = ReadFileBytes(home_ / "fds.txt");
  EXPECT_EQ(descriptors.find("held.txt"), std::string::npos) << descriptors;
  EXPECT_EQ(descriptors.find("zevrasmd.log"), std::string::npos) << descriptors;
  EXPECT_EQ(descriptors.find("socket:"), std::string::npos) << descriptors;

  // The sleep is gone, or at most a zombie waiting for its new parent to reap it.
  auto ended = [&] {
    std::ifstream in("/proc/" + std::to_string(std::stoi(ReadFileBytes(home_ / "child.txt"))) +
                     "/stat");
    std::string pid, name, state;
    return !(in >> pid >> name >> state) || state == "Z";
  };
  for (int i = 0; i < 100 && !ended(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ended());
}

}  // namespace
}  // namespace scalelink
