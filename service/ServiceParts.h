#pragma once

#include "service/runtime/ZevraSMDService.h"

namespace service {

// The parts of the service that plug into the host and the engine.
runtime::HostParts MakeHostParts();

}  // namespace service
