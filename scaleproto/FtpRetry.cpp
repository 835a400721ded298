/*
 * Calls the attempt until it succeeds; after each failure it sleeps the pause, then gives up once
 * the window has passed.
 */
#include "scaleproto/FtpRetry.h"

namespace media {

bool TryWithinWindow(const FtpRetryTiming& timing, const std::function<bool()>& attempt) {
  auto started = std::chrono::steady_clock::now();
  while (!attempt()) {
    timing.sleep(timing.pause);
    if (std::chrono::steady_clock::now() - started > timing.window) return false;
  }
  return true;
}

}  // namespace media
