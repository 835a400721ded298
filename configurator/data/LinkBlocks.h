#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "configurator/data/RegistrySnapshot.h"
#include "link/ConfigurationBlock.h"
#include "link/MarkersBlock.h"

// The two blocks the configurator sends, made from a snapshot of the registry.
namespace configurator {

// The service's configuration: every device but the packers. False with the
// reason when a value does not fit its field or the block breaks a limit of
// the link; nothing wrapped or cut is ever sent.
bool BuildConfigurationBlock(const RegistrySnapshot& snapshot,
                             const linkformat::VersionNumbers& ownVersion,
                             std::vector<uint8_t>& bytes, std::string& reason);

// The packers of the registry, in its order.
std::vector<linkformat::BlockPacker> PackersOf(const RegistrySnapshot& snapshot);

// The markers server's block: the markers settings and the packers.
bool BuildMarkersBlock(const RegistrySnapshot& snapshot, std::vector<uint8_t>& bytes,
                       std::string& reason);

}  // namespace configurator
