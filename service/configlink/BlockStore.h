#pragma once

#include <string>

#include "link/ConfigurationBlock.h"
#include "service/runtime/Settings.h"
#include "service/runtime/SettingsFile.h"

namespace configlink {

// Why the service will not take the block, in words for the log; empty when it
// will. The folders and the mask decide where files are listed, moved and
// deleted, so they must name a real place of their own.
std::string WhyRefused(const linkformat::ConfigurationBlock& block);

// Why the folders of a block, as they are on disk, are not the service's to
// own; empty when they are. Checked before anything of the block is written.
std::string WhyFoldersRefused(const linkformat::ConfigurationBlock& block);

// Writes the block into the settings in the order the service has always
// written it; current gives the values of the keys that a block does not carry.
void WriteBlock(const linkformat::ConfigurationBlock& block, const runtime::BatchSettings& current,
                runtime::SettingsFile& file);

}  // namespace configlink
