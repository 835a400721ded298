#pragma once

#include <filesystem>

#include "platform/IniFile.h"
#include "scaleproto/FtpFacts.h"
#include "scaleproto/FtpUploader.h"
#include "service/runtime/Settings.h"

namespace runtime {

// The scales' FTP accounts of the settings file; a key that is not set keeps
// the factory account.
media::FtpAccounts ReadFtpAccounts(const platform::IniFile& ini);

// The upload settings of a load from the service's settings; the CSV files
// lie in the given temporary folder.
media::FtpUploadSettings ReadFtpUploadSettings(const EngineSettings& engine,
                                               const BatchSettings& batch,
                                               const platform::IniFile& ini,
                                               std::filesystem::path temporaryDirectory);

}  // namespace runtime
