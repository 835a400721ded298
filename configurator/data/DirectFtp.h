#pragma once

#include "configurator/data/Uploader.h"

namespace configurator {

// The FTP operation numbers of the direct uploads.
inline constexpr int kFtpLabelFormats = 1;
inline constexpr int kFtpShopName = 7;
inline constexpr int kFtpScrollRows = 20;

// The FTP side of the direct uploads: each put runs one TFTP120Uploader in
// passive mode, or one TImageFtp in active mode for pictures, with the
// settings' port, time-out and the model's login, and waits for it. Label
// formats delete the first file on the scale first.
class DirectFtp : public ScaleFtp {
 public:
  explicit DirectFtp(media::FtpRetryTiming retry = {}) : retry_(std::move(retry)) {}
  int Put(const CommonSettings& settings, const std::string& address, int deviceType, int operation,
          const std::vector<FtpFile>& files) override;
  int PutImages(const CommonSettings& settings, const std::string& address, int deviceType,
                const std::vector<FtpFile>& files, bool deleteMode) override;

 private:
  media::FtpRetryTiming retry_;
};

}  // namespace configurator
