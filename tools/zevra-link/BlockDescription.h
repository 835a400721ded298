#pragma once

#include <filesystem>
#include <string>

#include "link/ConfigurationBlock.h"

namespace zevralink {

// Reads a block from an ini-like description: section [Block] with the
// settings keys, then [Device1], [Device2] … one per device. Keys left out keep
// the block's defaults. False with a reason for a key whose value does not fit.
bool ReadBlockDescription(const std::filesystem::path& path, linkformat::ConfigurationBlock& block,
                          std::string& reason);

}  // namespace zevralink
