// zevra-link: the configuration link from a technician's shell.
//   zevra-link [--address A] [--port P] [--timeout SECONDS] lock | unlock | status | send FILE
// send reads the block from an ini-like description (see BlockDescription.h).
// The exit code is the configurator's code for the outcome: 0 done, 1 socket
// error, 2 internal error, 3 busy or lock refused, 4 no connection, 5 block refused.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/ConfigurationBlock.h"
#include "link/LinkClient.h"
#include "link/Version.h"
#include "tools/zevra-link/BlockDescription.h"

namespace {

using linkformat::LinkOutcome;

constexpr const char* kUsage =
    "usage: zevra-link [--address A] [--port P] [--timeout SECONDS] "
    "lock | unlock | status | send FILE\n";

// Usage errors leave with the internal-error outcome code, the same code as a description that
// cannot be read.
int Usage() {
  std::cerr << kUsage;
  return static_cast<int>(LinkOutcome::kInternalError);
}

// The whole text must be a number: from_chars rejects leading spaces or '+', and the end check
// rejects trailing text such as "80x". An empty text fails too.
bool ParseNumber(std::string_view text, int low, int high, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int Report(LinkOutcome outcome, const linkformat::LinkClient& client, const std::string& done) {
  if (outcome == LinkOutcome::kDone) {
    std::cout << done << "\n";
  } else {
    std::cout << "failed (code " << static_cast<int>(outcome) << "): " << client.LastError()
              << "\n";
  }
  return static_cast<int>(outcome);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // --help wins from any position, even where it would be an option's value, and exits 0.
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    std::cout << kUsage;
    return 0;
  }
  std::string address = "127.0.0.1";
  int port = 3057;
  int timeout = 15;
  size_t at = 0;
  // Options come in name and value pairs before the command. The loop stops at the first argument
  // not starting with "--", or when only one argument is left. A trailing "--port" with no value
  // is therefore taken as the command and ends in Usage.
  for (; at + 1 < args.size() && args[at].starts_with("--"); at += 2) {
    if (args[at] == "--address") {
      address = args[at + 1];
    } else if (args[at] == "--port") {
      if (!ParseNumber(args[at + 1], 1, 65535, port)) return Usage();
    } else if (args[at] == "--timeout") {
      if (!ParseNumber(args[at + 1], 1, 3600, timeout)) return Usage();
    } else {
      return Usage();
    }
  }
  // With options only and no command left, nothing can run.
  if (at >= args.size()) return Usage();
  std::string_view command = args[at];
  // The port fits uint16_t because ParseNumber limited it to 1 to 65535.
  linkformat::LinkClient client(address, static_cast<uint16_t>(port),
                                std::chrono::seconds(timeout));
  // Each command demands an exact argument count; an extra argument falls through to Usage.
  if (command == "lock" && at + 1 == args.size()) {
    return Report(client.Lock(), client, "locked");
  }
  if (command == "unlock" && at + 1 == args.size()) {
    return Report(client.Unlock(), client, "unlocked");
  }
  linkformat::VersionNumbers version;
  if (command == "status" && at + 1 == args.size()) {
    // Status is called in its own statement so that version is filled before VersionText reads it
    // for the message.
    auto outcome = client.Status(version);
    return Report(outcome, client, "free, service version " + linkformat::VersionText(version));
  }
  if (command == "send" && at + 2 == args.size()) {
    linkformat::ConfigurationBlock block;
    std::vector<uint8_t> bytes;
    std::string reason;
    // The description is read and encoded before the client is used, so a bad file is reported on
    // stderr without any exchange with the service.
    if (!zevralink::ReadBlockDescription(std::string(args[at + 1]), block, reason) ||
        !linkformat::WriteConfigurationBlock(block, bytes, reason)) {
      std::cerr << "zevra-link: " << reason << "\n";
      return static_cast<int>(LinkOutcome::kInternalError);
    }
    // SendBlock fills version, which the success message then prints with the device count and
    // encoded size.
    auto outcome = client.SendBlock(bytes, version);
    return Report(outcome, client,
                  "stored: " + std::to_string(block.devices.size()) + " devices, " +
                      std::to_string(bytes.size()) + " bytes, service version " +
                      linkformat::VersionText(version));
  }
  return Usage();
}
