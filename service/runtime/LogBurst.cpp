/*
 * Collapses repeated lines of one cause. Occurred writes the first line of a burst and counts the
 * rest; End, reached through Tick once the period is over or through the destructor, writes the
 * count.
 */
#include "service/runtime/LogBurst.h"

#include <algorithm>

namespace runtime {

LogBurst::LogBurst(std::string cause, int level, std::chrono::milliseconds period, Clock clock)
    : cause_(std::move(cause)), level_(level), period_(period), clock_(std::move(clock)) {}

LogBurst::~LogBurst() {
  End();
}

void LogBurst::Occurred(std::string_view line) {
  Tick();
  last_ = clock_();
  if (open_) {
    ++counted_;
    return;
  }
  open_ = true;
  first_ = last_;
  Log(line, level_);
}

void LogBurst::Tick() {
  // Checked before each occurrence, so one arriving after the period starts a new burst and has
  // its line written.
  if (open_ && clock_() - first_ >= period_) End();
}

void LogBurst::End() {
  if (open_ && counted_ > 0) {
    // Whole seconds, rounded up: a burst within one second says "1 с".
    auto seconds = std::chrono::ceil<std::chrono::seconds>(last_ - first_).count();
    Log(cause_ + ": ещё " + std::to_string(counted_) + " за " +
            std::to_string(std::max<long long>(seconds, 1)) + " с",
        level_);
  }
  open_ = false;
  counted_ = 0;
}

}  // namespace runtime
