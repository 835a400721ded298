#include "service/ServiceParts.h"

namespace service {

runtime::HostParts MakeHostParts() {
  return {};
}

}  // namespace service
