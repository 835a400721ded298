#pragma once

#include "configurator/data/DigiLayouts.h"

namespace configurator::ui {

// A keyboard layout that a device may be given.
using LayoutChoice = LayoutListing;

}  // namespace configurator::ui
