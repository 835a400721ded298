// How long a search of a whole range takes where nothing answers, measured in
// a network namespace of the test's own whose loopback ignores pings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "configurator/data/ScaleSearch.h"
#include "configurator/data/Uploader.h"
#include "platform/IcmpEcho.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;

// Keeps only the result codes, in order, so the test can check that the search reported nothing
// but its end.
class Silent final : public UploadListener {
 public:
  void DeviceStarted(quint32 /*packedAddress*/, int /*position*/, int /*count*/) override {}
  void Result(UploadCode code, quint32 /*packedAddress*/) override { codes.push_back(code); }
  std::vector<UploadCode> codes;
};

// Output is discarded; true only when the command exits with status 0.
bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ScaleSearchTimeTest, AFullRangeWhereNothingAnswersTakesLessThan45Seconds) {
  // The steady clock count makes the namespace name differ from run to run.
  const std::string name =
      "zevra-search-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  if (!Shell("ip netns add " + name)) GTEST_SKIP() << "ip netns add is not possible here";
  // A new namespace's loopback starts down; once it is up and echo is ignored, every ping to
  // 127.0.0.x goes unanswered.
  const bool ready = Shell("ip netns exec " + name + " ip link set lo up") &&
                     Shell("ip netns exec " + name + " sysctl -w net.ipv4.icmp_echo_ignore_all=1");
  testsupport::TempDir temp;
  RegistrySnapshot registry;
  registry.programFolder = temp.Path();
  registry.settings.ipPrefix = "127.0.0";
  registry.settings.autoIpFrom = 1;
  registry.settings.autoIpTo = 254;
  Silent listener;
  std::atomic<bool> cancelled = false;
  std::chrono::steady_clock::duration took{};
  std::string error;
  const bool entered =
      ready && platform::RunInNetworkNamespace(
                   name,
                   [&] {
                     // Timing starts inside the namespace, so its setup is not counted.
                     const auto started = std::chrono::steady_clock::now();
                     TUploader uploader({UploadCommand::kSearch, "", registry, false}, {}, listener,
                                        cancelled);
                     uploader.Execute();
                     took = std::chrono::steady_clock::now() - started;
                   },
                   error);
  // Deleted before the assertions, since a failed ASSERT returns at once and would leave the
  // namespace behind.
  Shell("ip netns delete " + name);
  ASSERT_TRUE(ready) << "the namespace could not be set up";
  ASSERT_TRUE(entered) << error;
  const auto seconds = std::chrono::duration<double>(took).count();
  std::cout << "search of 1 to 254, nothing answering: " << seconds << " s\n";
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_LT(took, 45s);
  EXPECT_EQ(listener.codes, std::vector<UploadCode>{UploadCode::kFinished});
  // No scale answered, so the found-scales file is written empty.
  EXPECT_EQ(testsupport::ReadFileBytes(temp.Path() / kFoundScalesFile), "");
}

}  // namespace
}  // namespace configurator
