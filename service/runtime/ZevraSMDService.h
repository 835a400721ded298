#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/FileLock.h"
#include "service/runtime/Engine.h"

namespace runtime {

// Parts that the service host owns beside the engine.
struct HostParts {
  EngineParts engine;
  // The converter host; it lives from start to shutdown and is left alone by a stop.
  // Nothing, with the reason in failure, when its settings stop the start.
  std::function<std::unique_ptr<EnginePart>(const ServicePaths&, std::string& failure)> converter;
};

// The service as the service manager sees it: create, start, stop, shutdown.
class TZevraSMDService {
 public:
  TZevraSMDService(ServicePaths paths, HostParts parts, std::string version);
  ~TZevraSMDService();

  // Takes the home for this process alone and opens the log with its banner,
  // then removes the settings drafts of writers killed before this service
  // began; false when another service runs on the home or the log cannot be written.
  bool ScaleServiceCreate(std::string& failure);
  // Starts the engine and the converter host, then tells the service manager it is
  // ready; false (logged) when the engine could not start.
  bool ScaleServiceStart(std::string& failure);
  // Ends the engine after its batch, then "Server finished." and "End Of Log".
  void ScaleServiceStop();
  // System shutdown: ends the engine and the converter host; writes nothing.
  void ScaleServiceShutdown();

  TEngine* Engine() { return engine_.get(); }

 private:
  void EndEngine();
  void RemoveOldSettingsDrafts();

  const std::chrono::system_clock::time_point began_ = std::chrono::system_clock::now();
  ServicePaths paths_;
  HostParts parts_;
  std::string version_;
  std::unique_ptr<platform::ProcessLock> onlyServiceOfHome_;
  std::unique_ptr<TEngine> engine_;
  std::unique_ptr<EnginePart> converter_;
};

}  // namespace runtime
