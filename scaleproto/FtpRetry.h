#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace media {

// How the scales' FTP steps try again: after each pause, for as long as the
// window since the first attempt has not passed. Tests shorten the times.
struct FtpRetryTiming {
  std::chrono::milliseconds pause{500};
  std::chrono::milliseconds window{5000};
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
  };
};

// Runs the attempt until it works or the window has passed; whether it worked.
// One slow attempt may use up the whole window and be the only one.
bool TryWithinWindow(const FtpRetryTiming& timing, const std::function<bool()>& attempt);

}  // namespace media
