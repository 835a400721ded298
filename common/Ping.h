#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/IcmpEcho.h"

namespace common {

// Asks once, on a thread of its own, whether an address answers an ICMP echo
// request. The creator waits for it and takes the exit code: 1 when the address
// answered, 0 otherwise. Only a reply from exactly the address text counts: a
// router's answer, a host name or an octet with leading zeros gives 0.
class TPINGProcess {
 public:
  using Echo = std::function<platform::EchoResult(const std::string& ipv4,
                                                  std::chrono::milliseconds timeout)>;
  static constexpr std::chrono::milliseconds kTimeout{5000};

  // Starts the ping at once.
  explicit TPINGProcess(std::string address, std::chrono::milliseconds timeout = kTimeout,
                        Echo echo = platform::IcmpEcho);
  ~TPINGProcess();
  TPINGProcess(const TPINGProcess&) = delete;
  TPINGProcess& operator=(const TPINGProcess&) = delete;

  // Waits until the ping has ended; 1 answered, 0 not.
  int WaitFor();

 private:
  void Execute();

  std::string address_;
  std::chrono::milliseconds timeout_;
  Echo echo_;
  int exitCode_ = 0;
  std::thread thread_;
};

// Where the one line goes that says why no ping can be sent at all (no ICMP
// socket): the first such failure after the sink was set is reported, later
// ones are not. Without a sink the line goes to stderr.
void SetPingFailureLog(std::function<void(const std::string&)> sink);

}  // namespace common
