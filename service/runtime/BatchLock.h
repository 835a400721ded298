#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "service/runtime/ServiceStatus.h"

namespace runtime {

// The configurator's hold on the batches, taken and released over the link. It
// lapses by itself after the time it was taken for, so that a configurator that
// crashed or was forgotten cannot keep the loads waiting until a restart. Each
// change is logged and shown in the service status.
class BatchLock {
 public:
  explicit BatchLock(ServiceStatus& status);
  ~BatchLock();
  BatchLock(const BatchLock&) = delete;
  BatchLock& operator=(const BatchLock&) = delete;

  // Taken again while held, it runs for the new lifetime from now.
  void Take(std::chrono::milliseconds lifetime);
  void Release();
  bool Held() const;

 private:
  using Clock = std::chrono::steady_clock;
  void LapseWhenDue();

  ServiceStatus& status_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> lapses_;
  std::chrono::milliseconds lifetime_{};
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace runtime
