/*
 * Implements manual-reset events that share one process-wide mutex and condition variable, so
 * WaitAny can test several events under a single lock. Set changes the flag under the lock and
 * wakes every waiter, and each waiter rechecks its own events. Named events come from a registry
 * of weak pointers, so a name maps to one live event until its last holder lets go.
 */
#include "platform/Event.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Events are few and set rarely: one lock and one condition for all of them
// makes waiting on any of several events simple and race-free.
std::mutex& EventLock() {
  static std::mutex lock;
  return lock;
}

std::condition_variable& EventChanged() {
  static std::condition_variable changed;
  return changed;
}

}  // namespace

void Event::Set() {
  {
    std::lock_guard guard(EventLock());
    signalled_ = true;
  }
  // Notified after the lock is released, so that woken waiters do not block on it at once.
  EventChanged().notify_all();
}

// No notification is needed, because no waiter waits for an event to be reset.
void Event::Reset() {
  std::lock_guard guard(EventLock());
  signalled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard guard(EventLock());
  return signalled_;
}

bool Event::Wait(std::optional<std::chrono::milliseconds> timeout) const {
  const Event* self[] = {this};
  return WaitAny(self, timeout).has_value();
}

std::optional<size_t> WaitAny(std::span<const Event* const> events,
                              std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock guard(EventLock());
  std::optional<size_t> found;
  auto anySet = [&] {
    for (size_t i = 0; i < events.size(); ++i) {
      // The lowest index wins when several events are set: with events 1 and 2 set, the result is
      // 1.
      if (events[i]->signalled_) {
        found = i;
        return true;
      }
    }
    return false;
  };
  if (timeout) {
    EventChanged().wait_for(guard, *timeout, anySet);
  } else {
    EventChanged().wait(guard, anySet);
  }
  return found;
}

std::shared_ptr<Event> OpenNamedEvent(const std::string& name) {
  static std::mutex registryLock;
  static std::map<std::string, std::weak_ptr<Event>> registry;
  std::lock_guard guard(registryLock);
  auto& slot = registry[name];
  // Once the last holder has let go this gives nothing, and a new non-signalled event takes the
  // name.
  auto event = slot.lock();
  if (!event) {
    event = std::make_shared<Event>();
    slot = event;
  }
  return event;
}

}  // namespace platform
