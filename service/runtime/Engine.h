#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/Event.h"
#include "service/runtime/BatchLock.h"
#include "service/runtime/ExportFolder.h"
#include "service/runtime/LoadFigures.h"
#include "service/runtime/ResultLog.h"
#include "service/runtime/RetrySchedule.h"
#include "service/runtime/ServiceStatus.h"
#include "service/runtime/Settings.h"

namespace runtime {

class TEngine;

// A long-lived part of the engine that runs on its own and stops on request.
class EnginePart {
 public:
  virtual ~EnginePart() = default;
  // Asks the part to end and waits until it has.
  virtual void Stop() = 0;
};

// The export directory watcher as the engine drives it.
class Watcher : public EnginePart {
 public:
  virtual void SetPolling(bool enabled) = 0;
};

// The configuration-link server as the engine sees it.
class ConfigurationLink : public EnginePart {
 public:
  virtual bool SessionOpen() const = 0;
};

// One batch; it runs as soon as it is created and sets the engine's end-of-batch
// event as its last step.
class Batch {
 public:
  virtual ~Batch() = default;
  virtual void WaitUntilFinished() = 0;
};

// Where the later parts of the service plug into the engine. An empty factory
// leaves its part out.
struct EngineParts {
  std::function<std::unique_ptr<Watcher>(TEngine&)> watcher;
  std::function<std::unique_ptr<ConfigurationLink>(TEngine&)> configurationLink;
  std::function<std::unique_ptr<EnginePart>(TEngine&)> statusServer;
  std::function<std::unique_ptr<EnginePart>(TEngine&)> udpReporter;
  std::function<std::unique_ptr<EnginePart>(TEngine&)> httpFeed;
  std::function<std::unique_ptr<Batch>(TEngine&)> batch;
  // Where the engine's messages to the service manager go; empty: nowhere.
  ServiceStatus::Sink notify;
  // How often the engine's cycle says it is alive; nothing: never.
  std::optional<std::chrono::milliseconds> aliveInterval;
};

// Where the service lives: home stands for the directory of the executable.
struct ServicePaths {
  std::filesystem::path home;
  std::filesystem::path IniFile() const { return home / "ZEVRASMD.ini"; }
  std::filesystem::path LogFile() const { return home / "zevrasmd.log"; }
  // Held by the running service: one service per home.
  std::filesystem::path RunLockFile() const { return home / "zevrasmd.pid"; }
  std::filesystem::path CommonPictures() const { return home / "Common"; }
  // How often each file kept for another attempt failed, and how long it rests.
  std::filesystem::path RetryStateFile() const { return home / "zevrasmd.retries"; }
  // What the status feed counts of each device's loads, across restarts.
  std::filesystem::path LoadFiguresFile() const { return home / "zevrasmd.figures"; }
};

// The top of the service: owns the settings and every long-lived thread, and
// turns start requests into batches, one at a time.
class TEngine {
 public:
  // Runs the constructor's steps. When the settings cannot be read or the
  // folders cannot be made, nothing is started and Failure() tells why.
  TEngine(ServicePaths paths, EngineParts parts, std::string version);
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // False when the settings could not be read: nothing runs.
  bool Running() const { return terminate_ != nullptr; }
  const std::string& Failure() const { return failure_; }

  void StartExport();
  void RequestTerminate();
  // Waits until the engine thread has ended.
  void WaitUntilEnded();

  bool ExportRunning() const { return exportRunning_; }
  // Taken by the configurator over the link: no batch starts while it is held.
  BatchLock& Lock() { return lock_; }
  const BatchLock& Lock() const { return lock_; }

  // Rereads the engine-wide settings (configuration link); false with a logged reason.
  bool ReadSettings();

  ServiceSettings& Settings() { return settings_; }
  const ServicePaths& Paths() const { return paths_; }
  const std::string& Version() const { return version_; }
  ResultLog& Results() { return *results_; }
  ServiceStatus& Status() { return status_; }
  // Set by the batch as its last step.
  platform::Event& EndOfBatchEvent() { return *endOfBatch_; }
  // Files of ExportDir that could not be deleted or moved, across batches.
  StuckFiles& Stuck() { return stuck_; }
  // Files kept for another attempt, across batches and restarts.
  RetrySchedule& Retries() { return retries_; }
  LoadFigures& Figures() { return figures_; }

 private:
  void Run();
  void ReleaseBatch();
  // Waits for one of the two events, telling the service manager at every
  // alive interval that the cycle still turns; the index of the set one.
  size_t WaitAlive(const std::array<const platform::Event*, 2>& events);

  ServicePaths paths_;
  EngineParts parts_;
  std::string version_;
  std::string failure_;
  ServiceSettings settings_;
  ServiceStatus status_;
  BatchLock lock_{status_};
  std::shared_ptr<platform::Event> terminate_;
  std::shared_ptr<platform::Event> endOfBatch_;
  std::shared_ptr<platform::Event> start_;
  std::unique_ptr<ResultLog> results_;
  StuckFiles stuck_;
  RetrySchedule retries_;
  LoadFigures figures_;
  std::unique_ptr<Watcher> watcher_;
  std::unique_ptr<ConfigurationLink> configurationLink_;
  std::unique_ptr<EnginePart> statusServer_;
  std::unique_ptr<EnginePart> udpReporter_;
  std::unique_ptr<EnginePart> httpFeed_;
  std::unique_ptr<Batch> batch_;
  std::atomic<bool> exportRunning_ = false;
  std::thread thread_;
};

// Creates ExportDir/Pictures, and ExportDir/Pictures/Common seeded with the
// *.bmp of commonSource when it did not exist.
void SeedCommonPictures(const std::filesystem::path& exportDir,
                        const std::filesystem::path& commonSource);

}  // namespace runtime
