/*
 * Relays the link engine's configuration result as ParametersResult and hands parameter sending to
 * the engine, while an upload started here finishes at once without reaching any device.
 */
#include "configurator/ui/OperationLink.h"

#include <utility>

#include "configurator/ui/UploadCodes.h"

namespace configurator::ui {

ServiceOperationLink::ServiceOperationLink(ConfiguratorLog& log, QObject* parent)
    : OperationLink(parent), engine_(log) {
  connect(&engine_, &LinkEngine::ConfigurationResult, this, &OperationLink::ParametersResult);
}

void ServiceOperationLink::StartUpload(int command, const std::string& /*target*/) {
  // Recorded before the two signals, so a handler reading LastCommand sees this upload; the error
  // comes before the finish, so the window counts the upload as incomplete.
  lastCommand_ = command;
  emit UploadResult(kUploadInternalError, 0);
  emit UploadResult(kUploadFinished, 0);
}

void ServiceOperationLink::SendParameters(RegistrySnapshot snapshot) {
  engine_.Post(LinkEngine::Request::kSendConfiguration, std::move(snapshot));
}

}  // namespace configurator::ui
