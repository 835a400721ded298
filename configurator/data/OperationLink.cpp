/*
 * Runs each upload on a worker thread and relays its progress back as queued signals on the link's
 * thread. Parameter sends go through the link engine. The worker shares cancelled_, the relay and
 * the log with the link.
 */
#include "configurator/data/OperationLink.h"

#include <utility>

namespace configurator {

class ServiceOperationLink::Relay final : public UploadListener {
 public:
  explicit Relay(ServiceOperationLink& link) : link_(link) {}

  void DeviceStarted(quint32 packedAddress, int position, int count) override {
    // This is called on the uploader's thread. Using link_ as the context of a queued call makes
    // the signal fire on the link's thread.
    QMetaObject::invokeMethod(
        &link_,
        [link = &link_, packedAddress, position, count] {
          emit link->DeviceStarted(packedAddress, position, count);
        },
        Qt::QueuedConnection);
  }
  void Result(UploadCode code, quint32 packedAddress) override {
    QMetaObject::invokeMethod(
        &link_,
        [link = &link_, code, packedAddress] {
          // uploading_ is cleared only here, on the link's thread, so Busy stays true until the
          // end has been handled.
          if (code == UploadCode::kFinished) link->uploading_ = false;
          emit link->UploadResult(code, packedAddress);
        },
        Qt::QueuedConnection);
  }

 private:
  ServiceOperationLink& link_;
};

ServiceOperationLink::ServiceOperationLink(ConfiguratorLog& log, UploaderTools tools,
                                           QObject* parent)
    : OperationLink(parent),
      log_(log),
      tools_(std::move(tools)),
      engine_(log),
      relay_(std::make_unique<Relay>(*this)) {
  // Forwards the engine's result unchanged as this link's ParametersResult.
  connect(&engine_, &LinkEngine::ConfigurationResult, this, &OperationLink::ParametersResult);
}

ServiceOperationLink::~ServiceOperationLink() {
  StopUpload();
}

void ServiceOperationLink::StopUpload() {
  cancelled_ = true;
  // Joining waits for the worker to end, so the thread never outlives the members it uses.
  if (uploader_.joinable()) uploader_.join();
}

void ServiceOperationLink::StartUpload(UploadCommand command, const std::string& target,
                                       RegistrySnapshot registry) {
  // The upload before has ended: its end was signalled.
  StopUpload();
  // StopUpload left cancelled_ true. It is cleared only after the old thread has ended, so the new
  // worker starts uncancelled.
  cancelled_ = false;
  uploading_ = true;
  lastCommand_ = command;
  // The thread gets its own copy of tools_ and the job. The relay, cancelled_ and log_ are shared
  // by reference.
  uploader_ = std::thread([this, tools = tools_,
                           job = UploadJob{command, target, std::move(registry), false}]() mutable {
    TUploader uploader(std::move(job), std::move(tools), *relay_, cancelled_, &log_);
    uploader.Execute();
  });
}

void ServiceOperationLink::SendParameters(RegistrySnapshot snapshot) {
  engine_.Post(LinkEngine::Request::kSendConfiguration, std::move(snapshot));
}

}  // namespace configurator
