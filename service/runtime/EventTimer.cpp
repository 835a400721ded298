/*
 * Runs the export watcher's own thread. At each pause it copies the engine settings and seeds the
 * common pictures. It then asks the engine for a batch when the export folder, or its Pictures
 * folder if watchPictures is set, holds a matching file. Only when neither does, it archives old
 * logs and deletes old files. Stop sets the event the thread sleeps on and joins it, so the
 * destructor returns only after the last poll has finished. SetPolling turns polls on and off
 * without ending the thread.
 */
#include "service/runtime/EventTimer.h"

#include <algorithm>
#include <exception>

#include "platform/System.h"
#include "service/runtime/ExportFolder.h"
#include "service/runtime/Log.h"

namespace runtime {

namespace fs = std::filesystem;

TEventTimer::TEventTimer(TEngine& engine, std::chrono::milliseconds interval, bool watchPictures)
    : engine_(engine), interval_(interval), watchPictures_(watchPictures) {
  thread_ = std::thread([this] { Run(); });
}

TEventTimer::~TEventTimer() {
  Stop();
}

void TEventTimer::Stop() {
  stop_.Set();
  // joinable guards a second call, such as the destructor's after an explicit Stop; setting stop_
  // first makes the thread's Wait return true so the join does not hang.
  if (thread_.joinable()) thread_.join();
}

void TEventTimer::Run() {
  // Asleep for the whole interval: a wake with nothing to do costs the loads
  // processor time. No shorter than half a second, for an interval of 0.
  const auto pause = std::max(interval_, std::chrono::milliseconds(500));
  // Wait returns true only once stop_ is set, so each pause that runs out polls again; with
  // polling off the loop keeps sleeping and checking for stop.
  while (!stop_.Wait(pause)) {
    if (enabled_) Poll();
  }
}

void TEventTimer::Poll() {
  // auto takes a copy, so one poll uses a single export folder and mask throughout.
  auto settings = engine_.Settings().Engine();
  fs::path exportDir = settings.exportDir;
  try {
    SeedCommonPictures(exportDir, engine_.Paths().CommonPictures());
  } catch (const std::exception& e) {
    // A failed seeding is only logged; the poll still looks for files.
    Log(std::string("Common pictures: ") + e.what(), kLogError);
  }
  std::string memory = std::to_string(platform::ProcessResidentBytes());
  // Files resting before another attempt start no batch until their pause is over.
  auto now = RetrySchedule::Clock::now();
  auto resting = [&](const std::string& name) { return engine_.Retries().Resting(name, now); };
  // A batch request ends the poll, so housekeeping never runs while files wait.
  if (VerifyExportDirs(exportDir, settings.mask.mask, resting)) {
    Log("", kLogTrace);
    Log("  TEventTimer.VerifyExportDirs- ok -> threre are files in ExportDir", kLogTrace);
    Log("  test1 (in TEventTimer):" + memory, kLogTrace);
    engine_.StartExport();
    return;
  }
  // The Pictures folder is checked without the resting filter, so a resting picture file still
  // asks for a batch.
  if (watchPictures_ && VerifyExportDirs(exportDir / "Pictures", settings.mask.mask)) {
    Log(" Verify ExportDirs\\Pictures- ok -> threre are files in ExportDir\\Pictures throw event "
        "StartExport",
        kLogTrace);
    Log("test1:" + memory, kLogTrace);
    engine_.StartExport();
    return;
  }
  Housekeeping();
}

void TEventTimer::Housekeeping() {
  auto now = std::chrono::system_clock::now();
  int daysForLog = engine_.Settings().DaysForLog();
  // A DaysForLog of 0 or below turns archiving off; each archive step has its own try, so a
  // failure of one still lets the other run.
  if (daysForLog > 0) {
    try {
      LogWriter::Instance().ArchiveIfOld(daysForLog, now);
    } catch (const std::exception& e) {
      Log(std::string("Архивания файла zevrasmd.log не удалась:") + e.what(), kLogError);
    }
    try {
      ArchiveResultLogIfOld(engine_.Results(), daysForLog, now);
    } catch (const std::exception& e) {
      Log(std::string("Архивания файла cslogo.csv не удалась:") + e.what(), kLogError);
    }
  }
  int daysForBad = engine_.Settings().DaysForBad();
  if (daysForBad > 0) {
    // Deletion runs in its own try, so a log archiving failure above never keeps old files from
    // being deleted.
    try {
      DeleteOldFiles(engine_.Settings().Engine().exportDir, daysForBad, now);
    } catch (const std::exception& e) {
      Log(e.what(), kLogError);
    }
  }
}

void ArchiveResultLogIfOld(ResultLog& results, int days,
                           std::chrono::system_clock::time_point now) {
  // An age equal to days keeps the file: with days 30, a log 30 days and 23 hours old stays, and
  // one 31 days old moves.
  if (AgeInDays(results.Path(), now) <= days) return;
  // The status line goes into the new log after the move, so it opens the fresh file.
  auto archived = MoveToLogArchive(results.Path());
  std::string text = "АРХИВАЦИЯ sclogo.csv (старше DaysForLog=" + std::to_string(days) +
                     ") ПРОИЗВЕДЕНА в " + archived.string();
  results.WriteStatusLine(text);
  Log(text, kLogMain);
}

void DeleteOldFiles(const fs::path& exportDir, int days,
                    std::chrono::system_clock::time_point now) {
  for (auto name : {"Badfiles", "unsent"}) {
    auto folder = SubfolderNoCase(exportDir, name);
    std::error_code error;
    // A link may lead to any folder: nothing there is the service's to delete.
    if (fs::is_symlink(fs::symlink_status(folder, error))) continue;
    // The error_code form yields no entries when the folder is missing or cannot be opened, so a
    // folder not made yet is passed over quietly.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      auto fileName = entry.path().filename().string();
      if (entry.is_directory(error) || fileName.empty() || fileName.front() == '.') continue;
      if (AgeInDays(entry.path(), now) <= days) continue;
      // A removal that fails throws and ends the whole call, unsent included when it happens in
      // Badfiles; Housekeeping logs the reason.
      fs::remove(entry.path());
      Log("УДАЛЕНИЕ старого файла (старше DaysForBad=" + std::to_string(days) +
              ") : " + entry.path().string(),
          kLogMain);
    }
  }
}

}  // namespace runtime
