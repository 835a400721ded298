#pragma once

#include <filesystem>
#include <vector>

#include "configurator/data/Devices.h"
#include "configurator/ui/DeviceEditor.h"

namespace configurator::ui {

// The device dialog as a person sees it, for a look at every text: new, edit
// and copy of device, new with "Self-Service" chosen, and edit on the picture
// page. Each is shown without waiting, drawn into folder as a PNG named after
// its state, and closed. Returns the files written.
inline constexpr size_t kDevPropScreenshots = 5;
std::vector<std::filesystem::path> SaveDevPropScreenshots(DeviceEditor& editor,
                                                          const TDevice& device,
                                                          const std::filesystem::path& folder);

}  // namespace configurator::ui
