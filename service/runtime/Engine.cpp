/*
 * Runs the loading cycle on its own thread. It waits for a start request, hands one batch at a
 * time to the batch part, and waits for that batch's end, reporting liveness to the status
 * meanwhile. The constructor reads the settings, opens the three named events and builds the
 * optional parts from EngineParts factories. The destructor ends the cycle first, then stops those
 * parts in the reverse of their build order. The watcher's polling is off while a batch runs and
 * back on after it.
 */
#include "service/runtime/Engine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "service/runtime/Log.h"

namespace runtime {

TEngine::TEngine(ServicePaths paths, EngineParts parts, std::string version)
    : paths_(std::move(paths)),
      parts_(std::move(parts)),
      version_(std::move(version)),
      settings_(paths_.IniFile(), paths_.home),
      status_(parts_.notify ? parts_.notify : [](const std::string&) {}),
      retries_(paths_.RetryStateFile()),
      figures_(paths_.LoadFiguresFile()) {
  // On failure no event, part or thread is made, and terminate_ stays empty, which the destructor
  // checks. The reason stays in failure_.
  if (!settings_.ApplyStartSteps(failure_) || !settings_.ReadSettings(failure_)) {
    Log("Сервис не запущен: " + failure_, kLogError);
    return;
  }
  auto engine = settings_.Engine();
  Log("DebugMode=" + std::to_string(engine.debugMode), kLogMain);
  terminate_ = platform::OpenNamedEvent("ENG_Terminate_Event");
  endOfBatch_ = platform::OpenNamedEvent("ENG_EndExport_Event");
  start_ = platform::OpenNamedEvent("ENG_InitExport_Event");
  results_ = std::make_unique<ResultLog>(engine.logoDir);
  // The watcher and the configuration link exist before the thread starts, since Run reads both;
  // the servers are built after it.
  if (parts_.watcher) watcher_ = parts_.watcher(*this);
  if (parts_.configurationLink) configurationLink_ = parts_.configurationLink(*this);
  exportRunning_ = false;
  thread_ = std::thread([this] { Run(); });
  if (parts_.statusServer) statusServer_ = parts_.statusServer(*this);
  if (parts_.udpReporter) udpReporter_ = parts_.udpReporter(*this);
  if (parts_.httpFeed) httpFeed_ = parts_.httpFeed(*this);
  // A failure to seed the pictures is only logged, and the engine keeps running.
  try {
    SeedCommonPictures(engine.exportDir, paths_.CommonPictures());
  } catch (const std::exception& e) {
    Log(std::string("Common pictures: ") + e.what(), kLogError);
  }
}

TEngine::~TEngine() {
  if (!terminate_) return;  // never started: nothing to end
  RequestTerminate();
  WaitUntilEnded();
  if (httpFeed_) httpFeed_->Stop();
  if (udpReporter_) udpReporter_->Stop();
  if (statusServer_) statusServer_->Stop();
  if (configurationLink_) configurationLink_->Stop();
  if (watcher_) watcher_->Stop();
  results_->WriteStatusLine("Service stopped");
}

void TEngine::StartExport() {
  if (start_) start_->Set();
}

void TEngine::RequestTerminate() {
  if (terminate_) terminate_->Set();
}

void TEngine::WaitUntilEnded() {
  if (thread_.joinable()) thread_.join();
}

bool TEngine::ReadSettings() {
  std::string failure;
  if (settings_.ReadSettings(failure)) return true;
  Log("Настройки не прочитаны: " + failure, kLogError);
  return false;
}

void TEngine::ReleaseBatch() {
  if (!batch_) return;
  batch_->WaitUntilFinished();
  batch_.reset();
}

// Each aliveInterval without an event marks the status alive and waits again. Returns the index of
// the event that was set; index 0 is terminate in both sets Run passes.
size_t TEngine::WaitAlive(const std::array<const platform::Event*, 2>& events) {
  for (;;) {
    status_.Alive();
    if (auto index = platform::WaitAny(events, parts_.aliveInterval)) return *index;
  }
}

void TEngine::Run() {
  results_->WriteStatusLine("Service Started|ZevraSMD ver " + version_);
  const std::array<const platform::Event*, 2> startSet{terminate_.get(), start_.get()};
  const std::array<const platform::Event*, 2> batchSet{terminate_.get(), endOfBatch_.get()};
  for (;;) {
    exportRunning_ = false;
    if (terminate_->IsSet() || WaitAlive(startSet) == 0) break;
    // Cleared when served rather than at the top of the cycle, so that a
    // request made as soon as polling resumes is never lost.
    start_->Reset();
    ReleaseBatch();
    bool configuring = configurationLink_ && configurationLink_->SessionOpen();
    // start_ is already reset here. A request turned away by the lock, an open configuration
    // session or a missing batch part is therefore dropped, and the next batch needs a new
    // StartExport.
    if (lock_.Held() || configuring || !parts_.batch) continue;
    if (watcher_) watcher_->SetPolling(false);
    exportRunning_ = true;
    // Cleared before the batch is made, so an old end signal cannot end the wait below at once.
    endOfBatch_->Reset();
    Log("Export_Event. Before TThrEngine.Create", kLogTrace);
    status_.BatchStarted();
    // A block may have moved LogoDir since the last batch.
    results_->MoveTo(settings_.Engine().logoDir);
    batch_ = parts_.batch(*this);

    if (WaitAlive(batchSet) == 0) {
      if (watcher_) watcher_->SetPolling(false);
      // The batch is never cut short: a stop waits for it to finish.
      ReleaseBatch();
      break;
    }
    ReleaseBatch();
    status_.BatchEnded();
    // A failure to save the counters is logged, and the cycle goes on.
    if (std::string error; !figures_.BatchEnded(LoadFigures::Clock::now(), error)) {
      Log("Не удалось сохранить счётчики загрузок: " + error, kLogError);
    }
    // Requests made while the batch ran were served by it.
    start_->Reset();
    if (watcher_) watcher_->SetPolling(true);
  }
}

// Refuses symbolic links for Pictures and Common. An existing Common is left as it is, even if
// empty; otherwise it is made and filled with the regular .bmp files of commonSource, matching the
// extension in any letter case. A missing or unreadable source leaves Common empty without
// throwing; other file system errors throw.
void SeedCommonPictures(const std::filesystem::path& exportDir,
                        const std::filesystem::path& commonSource) {
  namespace fs = std::filesystem;
  auto pictures = exportDir / "Pictures";
  auto common = pictures / "Common";
  if (fs::is_symlink(fs::symlink_status(pictures)) || fs::is_symlink(fs::symlink_status(common))) {
    throw std::runtime_error(pictures.string() + " or its Common is a symbolic link, not followed");
  }
  if (!fs::exists(pictures)) fs::create_directories(pictures);
  if (fs::exists(common)) return;
  fs::create_directories(common);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(commonSource, error)) {
    auto extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (entry.is_regular_file() && extension == ".bmp") {
      fs::copy_file(entry.path(), common / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace runtime
