#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {

// A manual-reset event: once set it stays set until reset, and releases every waiter.
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // False when the time-out passed first.
  bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

 private:
  friend std::optional<size_t> WaitAny(std::span<const Event* const>,
                                       std::optional<std::chrono::milliseconds>);
  bool signalled_ = false;
};

// The event of that name in this process, created non-signalled by its first opener.
std::shared_ptr<Event> OpenNamedEvent(const std::string& name);

// Waits until one of the events is set; gives the index of the first set one in
// the set, or nothing when the time-out passed first.
std::optional<size_t> WaitAny(std::span<const Event* const> events,
                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace platform
