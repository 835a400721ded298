#include "configurator/data/OperationLink.h"

#include <utility>

namespace configurator {

ServiceOperationLink::ServiceOperationLink(ConfiguratorLog& log, QObject* parent)
    : OperationLink(parent), engine_(log) {
  connect(&engine_, &LinkEngine::ConfigurationResult, this, &OperationLink::ParametersResult);
}

void ServiceOperationLink::StartUpload(UploadCommand command, const std::string& /*target*/) {
  lastCommand_ = command;
  emit UploadResult(UploadCode::kInternalError, 0);
  emit UploadResult(UploadCode::kFinished, 0);
}

void ServiceOperationLink::SendParameters(RegistrySnapshot snapshot) {
  engine_.Post(LinkEngine::Request::kSendConfiguration, std::move(snapshot));
}

}  // namespace configurator
