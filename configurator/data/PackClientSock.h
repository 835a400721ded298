#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "configurator/data/OperationOutcomes.h"

namespace configurator {

// One exchange with the packers' server on a connection of its own: ENQ and
// its answer, the block until it is taken (three tries), EOT.
class TPackClientSock {
 public:
  static constexpr int kBlockTries = 3;

  TPackClientSock(std::string address, uint16_t port, std::chrono::milliseconds timeout);

  // kDone, or why not: no connection, a socket error, busy, or refused (the
  // block three times, or an answer to ENQ that is neither ACK nor BS).
  PackerOutcome Exchange(std::span<const uint8_t> block);
  // Why the last exchange did not end with kDone, in plain words.
  const std::string& LastError() const { return error_; }

 private:
  std::string address_;
  uint16_t port_;
  std::chrono::milliseconds timeout_;
  std::string error_;
};

}  // namespace configurator
