/*
 * Holds the configurator's lock on batches until Release or a deadline. The constructor starts a
 * thread that sleeps on changed_ until the deadline in lapses_. Take and Release change the
 * deadline under mutex_ and wake the thread, which clears an overdue lock and reports it. Held
 * compares with the clock itself, so a lock past its deadline reads as free even before the thread
 * has cleared it.
 */
#include "service/runtime/BatchLock.h"

#include <string>

#include "service/runtime/Log.h"

namespace runtime {

BatchLock::BatchLock(ServiceStatus& status) : status_(status) {
  thread_ = std::thread([this] { LapseWhenDue(); });
}

BatchLock::~BatchLock() {
  {
    std::lock_guard guard(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BatchLock::Take(std::chrono::milliseconds lifetime) {
  {
    std::lock_guard guard(mutex_);
    lapses_ = Clock::now() + lifetime;
    lifetime_ = lifetime;
    status_.LockTaken(std::chrono::system_clock::now() + lifetime);
  }
  changed_.notify_all();
  Log("Загрузки заблокированы конфигуратором на " + SecondsText(lifetime), kLogMain);
}

void BatchLock::Release() {
  {
    std::lock_guard guard(mutex_);
    // Releasing a lock that is not held logs nothing and leaves the status alone.
    if (!lapses_) return;
    lapses_.reset();
    status_.LockEnded();
  }
  changed_.notify_all();
  Log("Блокировка загрузок снята конфигуратором", kLogMain);
}

bool BatchLock::Held() const {
  std::lock_guard guard(mutex_);
  return lapses_ && Clock::now() < *lapses_;
}

void BatchLock::LapseWhenDue() {
  std::unique_lock guard(mutex_);
  while (!ending_) {
    if (!lapses_) {
      changed_.wait(guard);
    } else if (Clock::now() < *lapses_) {
      changed_.wait_until(guard, *lapses_);
    } else {
      lapses_.reset();
      status_.LockEnded();
      Log("Блокировка загрузок конфигуратором истекла через " + SecondsText(lifetime_) +
              ": загрузки продолжаются",
          kLogMain);
    }
  }
}

}  // namespace runtime
