/*
 * Runs one ICMP echo for each TPINGProcess on a thread that the constructor starts. Execute stores
 * the exit code, WaitFor joins the thread and returns that code, and the destructor calls WaitFor
 * so the thread is joined before the object goes away. A failure to get any socket at all goes to
 * one sink shared by every instance.
 */
#include "common/Ping.h"

#include <atomic>
#include <iostream>
#include <mutex>

namespace common {
namespace {

std::mutex sinkLock;
std::function<void(const std::string&)> failureSink;
std::atomic<bool> failureReported{false};

void ReportFailureOnce(const std::string& failure) {
  // exchange lets only the first failing thread report, until SetPingFailureLog clears the flag
  // again.
  if (failureReported.exchange(true)) return;
  std::lock_guard lock(sinkLock);
  if (failureSink) {
    failureSink(failure);
  } else {
    std::cerr << failure << std::endl;
  }
}

}  // namespace

TPINGProcess::TPINGProcess(std::string address, std::chrono::milliseconds timeout, Echo echo)
    : address_(std::move(address)), timeout_(timeout), echo_(std::move(echo)) {
  thread_ = std::thread([this] { Execute(); });
}

TPINGProcess::~TPINGProcess() {
  WaitFor();
}

int TPINGProcess::WaitFor() {
  if (thread_.joinable()) thread_.join();
  return exitCode_;
}

void TPINGProcess::Execute() {
  platform::EchoResult result = echo_(address_, timeout_);
  if (result.outcome == platform::EchoResult::Outcome::kNoSocket) ReportFailureOnce(result.failure);
  bool answered =
      result.outcome == platform::EchoResult::Outcome::kAnswered && result.replyFrom == address_;
  exitCode_ = answered ? 1 : 0;
}

void SetPingFailureLog(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(sinkLock);
  failureSink = std::move(sink);
  failureReported = false;
}

}  // namespace common
