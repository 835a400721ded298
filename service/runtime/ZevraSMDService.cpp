/*
 * Hosts the engine for the service manager. Create claims the home and opens the log. Start builds
 * the engine and then the optional converter host, and stop or shutdown end them. The engine lives
 * only from a successful start to the next stop or shutdown; the converter host outlives a stop
 * and goes only at shutdown.
 */
#include "service/runtime/ZevraSMDService.h"

#include "platform/IniFile.h"
#include "platform/System.h"
#include "service/runtime/Log.h"

namespace runtime {

TZevraSMDService::TZevraSMDService(ServicePaths paths, HostParts parts, std::string version)
    : paths_(std::move(paths)), parts_(std::move(parts)), version_(std::move(version)) {}

TZevraSMDService::~TZevraSMDService() = default;

bool TZevraSMDService::ScaleServiceCreate(std::string& failure) {
  std::error_code error;
  if (!std::filesystem::is_directory(paths_.home, error)) {
    failure = "the home folder " + paths_.home.string() + " does not exist";
    return false;
  }
  std::string holder;
  std::string lockError;
  onlyServiceOfHome_ = platform::ProcessLock::Claim(paths_.RunLockFile(), holder, lockError);
  // A holder name means another process has the lock; this is refused before the log is opened.
  if (!holder.empty()) {
    failure = "ZevraSMD already runs on the home " + paths_.home.string() + " (" + holder +
              "); stop it before starting another";
    return false;
  }
  auto& log = LogWriter::Instance();
  log.Open(paths_.LogFile(), false);
  if (!log.IsOpen()) {
    failure = "cannot write the log " + paths_.LogFile().string() + " (is the folder writable?)";
    return false;
  }
  // A claim that failed without a holder is refused only after the log opened, with the lock's own
  // error as the reason.
  if (!onlyServiceOfHome_) {
    failure = lockError;
    return false;
  }
  Log("Server started. ver " + version_, kLogMain);
  if (platform::CurrentUserId() == 0) {
    // Root may write anywhere: a bad folder in the settings would reach the whole system.
    Log("Служба запущена от имени root; запускайте её от пользователя zevrasmd", kLogWarning);
  }
  RemoveOldSettingsDrafts();
  return true;
}

void TZevraSMDService::RemoveOldSettingsDrafts() {
  try {
    // began_ is fixed when the object is built, so drafts that this process writes later are kept.
    // An exception is logged and does not fail the creation.
    int removed = platform::IniFile(paths_.IniFile()).RemoveDraftsWrittenBefore(began_);
    if (removed > 0) {
      Log("Удалены недописанные черновики ZEVRASMD.ini: " + std::to_string(removed), kLogWarning);
    }
  } catch (const std::exception& e) {
    Log(std::string("Черновики ZEVRASMD.ini не удалены: ") + e.what(), kLogError);
  }
}

bool TZevraSMDService::ScaleServiceStart(std::string& failure) {
  engine_ = std::make_unique<TEngine>(paths_, parts_.engine, version_);
  if (!engine_->Running()) {
    failure = engine_->Failure();
    engine_.reset();
    return false;
  }
  if (parts_.converter) {
    converter_ = parts_.converter(paths_, failure);
    if (!converter_) {
      Log("Сервис не запущен: " + failure, kLogError);
      // The engine already runs at this point, so it is ended before returning.
      EndEngine();
      return false;
    }
  }
  engine_->Status().Ready();
  return true;
}

void TZevraSMDService::EndEngine() {
  // engine_ is null before a start, after a failed start and after an earlier end, so stop and
  // shutdown may both run in any order.
  if (!engine_) return;
  engine_->Status().Stopping();
  engine_->RequestTerminate();
  engine_->WaitUntilEnded();
  engine_.reset();
}

void TZevraSMDService::ScaleServiceStop() {
  EndEngine();
  Log("Server finished.", kLogMain);
  LogWriter::Instance().Close(false);
}

void TZevraSMDService::ScaleServiceShutdown() {
  EndEngine();
  if (converter_) {
    converter_->Stop();
    converter_.reset();
  }
}

}  // namespace runtime
