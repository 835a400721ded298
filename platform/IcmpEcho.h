#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// One ICMP echo request and its reply.
struct EchoResult {
  enum class Outcome {
    kAnswered,  // a reply came; replyFrom says from where
    kNoAnswer,  // no reply in time, or the text is no dotted IPv4 address
    kNoSocket,  // no ICMP socket could be opened; failure says why
  };
  enum class Socket { kNone, kDatagram, kRaw };

  Outcome outcome = Outcome::kNoAnswer;
  std::string replyFrom;  // dotted decimal source address of the reply
  std::string failure;
  Socket socket = Socket::kNone;  // which kind of socket was used
};

// Sends one echo request with 32 bytes of data to a dotted IPv4 address and
// waits up to timeout for its reply. Uses the unprivileged ICMP datagram socket
// where the system allows it (net.ipv4.ping_group_range), else a raw socket.
// The text is never resolved as a host name.
EchoResult IcmpEcho(const std::string& ipv4, std::chrono::milliseconds timeout);

// Runs work on a thread of its own inside the network namespace that `ip netns`
// knows by name (/var/run/netns/<name>); threads that work starts stay there too.
// False with a reason when the namespace cannot be entered.
bool RunInNetworkNamespace(const std::string& name, const std::function<void()>& work,
                           std::string& error);

}  // namespace platform
