#include "tools/testsupport/RunningService.h"

#include <gtest/gtest.h>

#include "tools/testsupport/ServiceProgram.h"

namespace service::testing {

std::unique_ptr<RunningService> RunningService::Start(
    const std::filesystem::path& home, const std::filesystem::path& temp,
    const std::vector<std::pair<std::string, std::string>>& environment) {
  const auto socket = temp / "notify";
  std::string error;
  auto listener = platform::testing::NotifyListener::Bind(socket, error);
  if (!listener) {
    ADD_FAILURE() << "no notification socket: " << error;
    return nullptr;
  }
  auto variables = environment;
  variables.emplace_back("NOTIFY_SOCKET", socket.string());
  auto process = LaunchService({"run", "--home", home.string()}, temp, variables);
  if (!process) return nullptr;
  std::unique_ptr<RunningService> service(
      new RunningService(std::move(listener), std::move(process)));
  if (!service->WaitUntilReady()) {
    ADD_FAILURE() << "ZevraSMD did not say READY=1 within " << kReadyTimeout.count() << " s";
    return nullptr;
  }
  return service;
}

RunningService::~RunningService() {
  if (!ended_) Stop(kReadyTimeout);
}

std::optional<int> RunningService::Stop(std::chrono::milliseconds timeout) {
  process_->RequestStop();
  auto status = process_->WaitForExit(timeout);
  ended_ = status.has_value();
  return status;
}

bool RunningService::WaitUntilReady() {
  const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // One message may say several things, one line each; READY=1 comes first.
    auto message = listener_->Receive(std::chrono::milliseconds(200));
    if (message && message->rfind("READY=1", 0) == 0) {
      // Nobody would read what it says next: the socket goes, so that the
      // service's later messages are dropped and never fill its queue.
      listener_.reset();
      return true;
    }
    // A program that ended says nothing more.
    if (process_->WaitForExit(std::chrono::milliseconds(0))) {
      ended_ = true;
      return false;
    }
  }
  return false;
}

}  // namespace service::testing
