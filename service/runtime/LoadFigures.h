#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace runtime {

// What the status feed tells of one device's data loads.
struct DeviceFigures {
  std::optional<int32_t> lastCode = std::nullopt;
  std::optional<int64_t> lastLoad = std::nullopt;     // seconds since the epoch
  std::optional<int64_t> lastSuccess = std::nullopt;  // seconds since the epoch
  int consecutiveFailures = 0;
  uint64_t recordsLastLoad = 0;
  uint64_t recordsSent = 0;
  uint64_t bytesSent = 0;
  std::map<int32_t, uint64_t> loadsByCode = {};

  bool operator==(const DeviceFigures&) const = default;
};

// How long loads took, counted into fixed buckets.
struct LoadDurations {
  // Upper bounds in seconds; the last bucket takes everything above.
  static constexpr std::array<double, 8> kBounds{0.5, 1, 2, 5, 10, 30, 60, 300};
  std::array<uint64_t, kBounds.size() + 1> buckets{};
  double sumSeconds = 0;

  void Add(double seconds);
  uint64_t Count() const;
  bool operator==(const LoadDurations&) const = default;
};

// Everything the feed counts, as one copy.
struct FeedFigures {
  std::map<std::string, DeviceFigures> devices;  // by address
  LoadDurations durations;
  uint64_t filesTaken = 0;
  uint64_t filesToBadfiles = 0;
  uint64_t filesToUnsent = 0;
  std::optional<int64_t> lastBatchEnd;  // seconds since the epoch

  bool operator==(const FeedFigures&) const = default;
};

// The batch counts here as loads end; the feed copies the figures under a
// short lock, so a load never waits on a reader. Kept in a small file of the
// home, replaced whole, so that a restart keeps the night's figures.
class LoadFigures {
 public:
  using Clock = std::chrono::system_clock;

  // Reads the file; a missing or unreadable one starts empty.
  explicit LoadFigures(std::filesystem::path file);

  // What one load sent: the records it had to send, and the bytes that went out.
  struct Sent {
    uint64_t records = 0;
    uint64_t bytes = 0;
  };
  // One data load of a device ended with code.
  void LoadEnded(const std::string& address, int32_t code, Sent sent,
                 std::chrono::duration<double> took, Clock::time_point now);
  void FilesTaken(uint64_t count);
  void FileMovedAside(bool toBadfiles);
  // Marks the batch's end and writes the file; false with the reason.
  bool BatchEnded(Clock::time_point now, std::string& error);

  FeedFigures Copy() const;

 private:
  std::filesystem::path file_;
  mutable std::mutex lock_;
  FeedFigures figures_;
};

}  // namespace runtime
