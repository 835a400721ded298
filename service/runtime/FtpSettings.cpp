/*
 * Builds one load's FTP upload settings from the engine and batch settings plus the scales' FTP
 * accounts; every call rereads the accounts from the settings file.
 */
#include "service/runtime/FtpSettings.h"

#include <algorithm>

#include "service/runtime/SettingsFile.h"

namespace runtime {

media::FtpAccounts ReadFtpAccounts(const platform::IniFile& ini) {
  using enum Setting;
  SettingsFile file(ini, Occasion::kBatch);
  media::FtpAccounts accounts;
  // A Read whose key is absent leaves the account field as FtpAccounts built it.
  file.Read(kFtpUser5800, accounts.data5800.user);
  file.Read(kFtpPassword5800, accounts.data5800.password);
  file.Read(kFtpPictureUser5800, accounts.pictures5800.user);
  file.Read(kFtpPicturePassword5800, accounts.pictures5800.password);
  file.Read(kFtpUser5300, accounts.all5300.user);
  file.Read(kFtpPassword5300, accounts.all5300.password);
  return accounts;
}

media::FtpUploadSettings ReadFtpUploadSettings(const EngineSettings& engine,
                                               const BatchSettings& batch,
                                               const platform::IniFile& ini,
                                               std::filesystem::path temporaryDirectory) {
  media::FtpUploadSettings settings;
  settings.port = engine.ports.scaleFtp;
  // A timeout of 0 or below becomes 1 second.
  settings.timeout = std::chrono::seconds(std::max(batch.ftpTimeout, 1));
  settings.deleteFtl5800File = engine.deleteFtl5800File;
  settings.imageSize150x180 = batch.imageSize150x180;
  // Megabytes become bytes by a shift of 20: 3 gives 3145728, and 0 or a negative value gives
  // 1048576.
  settings.maxPictureBytes = static_cast<uint64_t>(std::max(batch.maxPictureFileSize, 1)) << 20;
  settings.showButtonNumber = engine.sm5500ShowButtonNumber;
  settings.buttonNumberSize = engine.sm5500ButtonNumberSize;
  settings.accounts = ReadFtpAccounts(ini);
  // Moved, since the parameter was taken by value for this.
  settings.temporaryDirectory = std::move(temporaryDirectory);
  return settings;
}

}  // namespace runtime
