#include "service/ServiceParts.h"

#include "service/runtime/LoadReports.h"
#include "service/runtime/Watcher.h"

namespace service {

using runtime::TEngine;

runtime::HostParts MakeHostParts() {
  runtime::HostParts parts;
  parts.engine.watcher = [](TEngine& engine) {
    auto settings = engine.Settings().Engine();
    return std::make_unique<runtime::TEventTimer>(
        engine, std::chrono::seconds(settings.verInterval), settings.monitorPictures);
  };
  parts.engine.statusServer = [](TEngine& engine) {
    return std::make_unique<runtime::TStatusServer>(engine,
                                                    engine.Settings().Engine().ports.statusQuery);
  };
  parts.engine.udpReporter = [](TEngine& engine) {
    auto settings = engine.Settings().Engine();
    return std::make_unique<runtime::TUDPReporter>(engine, settings.monitorIP,
                                                   settings.ports.udpReport);
  };
  return parts;
}

}  // namespace service
