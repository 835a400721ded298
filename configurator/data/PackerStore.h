#pragma once

#include <string>

#include "configurator/data/PackerSettings.h"
#include "platform/IniFile.h"

// The packer link's settings in [Main] of the configurator's settings file.
// The login is a secret: it is written only into a file that its owner alone
// may read, and never into a log.
namespace configurator {

// A key that is missing, or a code that is not a byte, takes the value of a
// new PackerSettings.
PackerSettings LoadPackerSettings(const platform::IniFile& ini);
// First narrows the file to its owner (0600); false, with nothing written,
// when that or the write fails, error saying why.
bool SavePackerSettings(platform::IniFile& ini, const PackerSettings& settings, std::string& error);

}  // namespace configurator
