#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// What the service tells its service manager: that it is ready, what it is
// doing in words a person reads in `systemctl status`, that it is alive, and
// that it is stopping. Nothing is told before Ready(), so the manager always
// hears READY=1 first. Safe to call from any thread.
class ServiceStatus {
 public:
  // Receives each message, "KEY=value" lines as sd_notify takes them.
  using Sink = std::function<void(const std::string&)>;

  explicit ServiceStatus(Sink sink);

  void Ready();
  void Stopping();
  // Called from the engine's own cycle, so a hung engine stops saying it.
  void Alive();

  void BatchStarted();
  void LoadStarted(std::string_view file, std::string_view address);
  // One result of the batch for a scale; a scale with any failed result counts as
  // failed. A result without an address (an unreadable file) names no scale.
  void ScaleResult(std::string_view address, bool loaded);
  void BatchEnded();

  // The configurator holds the batches until that moment, or no longer.
  void LockTaken(std::chrono::system_clock::time_point until);
  void LockEnded();

  // The STATUS text as it stands.
  std::string Text() const;

  // What the service is doing, for the status feed.
  struct Activity {
    bool batchRunning = false;
    std::vector<std::string> files = {};   // of the running batch
    std::vector<std::string> scales = {};  // of the running batch
    std::optional<std::chrono::system_clock::time_point> lockedUntil = std::nullopt;
  };
  Activity Now() const;

 private:
  std::string TextLocked() const;
  void TellStatusLocked();

  mutable std::mutex lock_;
  Sink sink_;
  bool ready_ = false;
  bool stopping_ = false;
  bool batchRunning_ = false;
  // Of the running batch, in the order they started.
  std::vector<std::string> files_;
  std::vector<std::string> scales_;
  // Of the running batch: whether every result of the scale was a success.
  std::map<std::string, bool, std::less<>> results_;
  // Of the last batch that ended: scales loaded and failed.
  std::optional<std::pair<size_t, size_t>> lastOutcome_;
  std::optional<std::chrono::system_clock::time_point> lockedUntil_;
};

}  // namespace runtime
