#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Event.h"
#include "service/runtime/Engine.h"

namespace runtime {

// Polls the export folder every interval and asks the engine for a batch when
// files wait; when none wait it does the housekeeping of logs and old files.
class TEventTimer : public Watcher {
 public:
  // Starts at once with polling on.
  TEventTimer(TEngine& engine, std::chrono::milliseconds interval, bool watchPictures);
  ~TEventTimer() override;

  void SetPolling(bool enabled) override { enabled_ = enabled; }
  void Stop() override;

 private:
  void Run();
  void Poll();
  void Housekeeping();

  TEngine& engine_;
  std::chrono::milliseconds interval_;
  bool watchPictures_;
  std::atomic<bool> enabled_ = true;
  platform::Event stop_;
  std::thread thread_;
};

// Moves sclogo.csv of logoDir to LogArchive when it is more than days old and
// starts the new one with the archiving status line.
void ArchiveResultLogIfOld(ResultLog& results, int days, std::chrono::system_clock::time_point now);

// Deletes the files in the BadFiles and unsent folders of exportDir that are
// more than days old.
void DeleteOldFiles(const std::filesystem::path& exportDir, int days,
                    std::chrono::system_clock::time_point now);

}  // namespace runtime
