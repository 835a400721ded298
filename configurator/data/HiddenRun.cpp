/*
 * Carries out a hidden run for one scale. It checks the address argument, removes the old result
 * file, loads the device registry, runs the hidden upload command, and then checks that a result
 * file appeared. Every early exit goes through notRun, which writes the reason to the error stream
 * and to the log and returns the status. Upload failures are only logged, through LoggingListener,
 * because the result file carries the outcome to the service.
 */
#include "configurator/data/HiddenRun.h"

#include <exception>
#include <system_error>
#include <thread>

#include "common/Version.h"
#include "configurator/data/AddressForms.h"
#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Devices.h"
#include "configurator/data/HiddenMode.h"
#include "configurator/data/ServiceIntake.h"

namespace configurator {
namespace {

// Nobody watches a hidden run: the log keeps what failed for each scale.
class LoggingListener final : public UploadListener {
 public:
  explicit LoggingListener(ConfiguratorLog& log) : log_(log) {}

  void DeviceStarted(quint32 /*packedAddress*/, int /*position*/, int /*count*/) override {}
  void Result(UploadCode code, quint32 packedAddress) override {
    // Only failing codes reach the log; successes and progress are dropped.
    if (!IsUploadFailure(code)) return;
    log_.Write("upload code " + std::to_string(static_cast<int>(code)) + " for " +
               InAddrToText(packedAddress));
  }

 private:
  ConfiguratorLog& log_;
};

}  // namespace

int RunHidden(HiddenRunSettings settings, std::ostream& errors) {
  ConfiguratorLog log(settings.folders.program / kLogFileName);
  const std::string& ip = settings.argument;
  auto notRun = [&](const std::string& why, int status) {
    errors << "CZevraSimple: " << why << "\n";
    log.Write("hidden mode for \"" + ip + "\" not run: " + why);
    return status;
  };
  if (!IsDeviceAddress(ip)) {
    return notRun("the argument is no scale address (four decimal octets 0 to 255)",
                  kHiddenBadArgument);
  }
  log.Write(std::string("CZevraSimple ") + common::kVersionText + " started in hide mode for ip " +
            ip);

  // An answer of an earlier run must never pass for this one's.
  const auto result = HiddenResultFile(settings.folders.temporary, ip);
  std::error_code error;
  // The error_code overload reports a failure instead of throwing. A missing file is no error, so
  // only a file that cannot be removed stops the run.
  std::filesystem::remove(result, error);
  if (error) {
    return notRun("the old " + result.string() + " stays: " + error.message(), kHiddenNotRun);
  }

  TDevices devices(settings.folders.program, log, PackagedServiceHome());
  std::string loadError;
  bool loaded = false;
  // The settings file may be anything, even a folder: its reader throws then.
  try {
    loaded = devices.Load(loadError);
  } catch (const std::exception& failure) {
    loadError = failure.what();
  }
  if (!loaded) return notRun("the settings cannot be read: " + loadError, kHiddenNotRun);
  // The result is dereferenced without a check because the address has already passed
  // IsDeviceAddress.
  const auto number = IpToNumber(ip);
  if (devices.FindByIpNumber(*number) == nullptr) {
    // An unknown device is only logged, and the run goes on.
    log.Write("no device " + ip + " in " + kSettingsFileName + ": nothing goes to it");
  }

  std::this_thread::sleep_for(settings.startDelay);
  settings.tools.temporaryFolder = settings.folders.temporary;
  LoggingListener listener(log);
  // The flag is const, so nothing here can cancel the upload.
  const std::atomic<bool> cancelled = false;
  TUploader uploader({UploadCommand::kHidden, ip, devices.Snapshot(), true},
                     std::move(settings.tools), listener, cancelled, &log);
  uploader.Execute();
  // The uploader returns no status here, so the presence of the file is the only check that the
  // command got as far as writing a result.
  if (!std::filesystem::exists(result, error)) {
    return notRun("no result written to " + result.string(), kHiddenNotRun);
  }
  return kHiddenDone;
}

}  // namespace configurator
