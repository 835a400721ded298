#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "service/runtime/Log.h"

namespace runtime {

// Lines of one cause that a peer or a file can repeat at will, such as refused
// connections: the first line of a burst is written, the others are only
// counted, and their number is written when the burst's period is over. So a
// flood costs two lines a period, whatever its size. Used by one thread at a time.
class LogBurst {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // cause: the count line's text, e.g. "Подключения отклонены".
  LogBurst(std::string cause, int level,
           std::chrono::milliseconds period = std::chrono::seconds(10),
           Clock clock = std::chrono::steady_clock::now);
  ~LogBurst();
  LogBurst(const LogBurst&) = delete;
  LogBurst& operator=(const LogBurst&) = delete;

  // One more of the cause; the line is written when it opens a burst.
  void Occurred(std::string_view line);
  // Writes the count of a burst whose period is over; for the owner's idle loop.
  void Tick();
  // A burst is counting: Tick is due when its period is over.
  bool Open() const { return open_; }

 private:
  void End();

  std::string cause_;
  int level_;
  std::chrono::milliseconds period_;
  Clock clock_;
  bool open_ = false;
  std::chrono::steady_clock::time_point first_;
  std::chrono::steady_clock::time_point last_;
  long counted_ = 0;
};

}  // namespace runtime
