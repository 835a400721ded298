#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace scalelink {

// How one step of a load ended. A failed step carries the result code that the
// load ends with, and the reason the platform gave (refused, timed out, no
// route); a step that failed without a code only stops the steps that need it.
// Steps return it; the load's step runner alone turns it into the load's code.
struct StepResult {
  bool done = true;
  int32_t code = 0;
  std::string reason;

  static StepResult Done() { return {}; }
  static StepResult Failed(int32_t code, std::string reason = {}) {
    return {false, code, std::move(reason)};
  }
  // Failed without a code of its own.
  static StepResult Stopped() { return {false, 0, {}}; }
  // Done for code 0, else failed with it.
  static StepResult Of(int32_t code, std::string reason = {}) {
    return code == 0 ? Done() : Failed(code, std::move(reason));
  }
  explicit operator bool() const { return done; }
};

}  // namespace scalelink
