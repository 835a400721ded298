/*
 * Carries out the direct uploads' FTP puts. Each call builds the target from the settings and the
 * retry timing, then starts one worker that runs on its own thread. It blocks in WaitFor until the
 * worker ends and returns the worker's result as an int.
 */
#include "configurator/data/DirectFtp.h"

#include <algorithm>

namespace configurator {

namespace {

ScaleFtpTarget TargetOf(const CommonSettings& settings, const std::string& address,
                        const media::FtpRetryTiming& retry) {
  // The port is clamped to 1..65535 before the narrowing cast, so a setting of 0 gives 1 and 70000
  // gives 65535 instead of a wrapped value.
  return {address, static_cast<uint16_t>(std::clamp(settings.ftpPort, 1, 65535)),
          std::chrono::seconds(settings.ftpTimeout), retry};
}

}  // namespace

int DirectFtp::Put(const CommonSettings& settings, const std::string& address, int deviceType,
                   int operation, const std::vector<FtpFile>& files) {
  TFTP120Uploader uploader(TargetOf(settings, address, retry_),
                           Ftp120AccountFor(deviceType, settings.ftpLogins), files,
                           operation == kFtpLabelFormats);
  return static_cast<int>(uploader.WaitFor());
}

int DirectFtp::PutImages(const CommonSettings& settings, const std::string& address, int deviceType,
                         const std::vector<FtpFile>& files, bool deleteMode) {
  TImageFtp uploader(TargetOf(settings, address, retry_),
                     ImageFtpPlaceFor(deviceType, settings.ftpLogins), files, deleteMode);
  return static_cast<int>(uploader.WaitFor());
}

}  // namespace configurator
