#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/tests/support/NotifyListener.h"

namespace service::testing {

// ZevraSMD running on a test's home folder, started as the service manager
// starts it: ready once it has said READY=1 on its notification socket, a
// listener in the test's temporary folder, closed once it was heard. Stopped, if it still runs,
// when it goes.
class RunningService {
 public:
  // How long a start may take before the test gives up on it.
  static constexpr std::chrono::seconds kReadyTimeout{30};

  // Starts `ZevraSMD run --home home` as LaunchService does, with the
  // environment added, and waits for READY=1. Nothing, and a test failure,
  // when it did not start or was not ready in time.
  static std::unique_ptr<RunningService> Start(
      const std::filesystem::path& home, const std::filesystem::path& temp,
      const std::vector<std::pair<std::string, std::string>>& environment = {});
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  platform::ChildProcess& Process() { return *process_; }
  // Asks the service to stop; its exit status, nothing when it did not end in time.
  std::optional<int> Stop(std::chrono::milliseconds timeout);

 private:
  RunningService(std::unique_ptr<platform::testing::NotifyListener> listener,
                 std::unique_ptr<platform::ChildProcess> process)
      : listener_(std::move(listener)), process_(std::move(process)) {}
  bool WaitUntilReady();

  std::unique_ptr<platform::testing::NotifyListener> listener_;
  std::unique_ptr<platform::ChildProcess> process_;
  bool ended_ = false;
};

}  // namespace service::testing
