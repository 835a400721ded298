#include "configurator/data/DirectFtp.h"

#include <algorithm>

namespace configurator {

int DirectFtp::Put(const CommonSettings& settings, const std::string& address, int deviceType,
                   int operation, const std::vector<FtpFile>& files) {
  const ScaleFtpTarget target{address,
                              static_cast<uint16_t>(std::clamp(settings.ftpPort, 1, 65535)),
                              std::chrono::seconds(settings.ftpTimeout), retry_};
  TFTP120Uploader uploader(target, Ftp120AccountFor(deviceType, settings.ftpLogins), files,
                           operation == kFtpLabelFormats);
  return static_cast<int>(uploader.WaitFor());
}

}  // namespace configurator
