#pragma once

#include <string>
#include <utility>
#include <vector>

#include "configurator/data/OperationLink.h"

namespace configurator::testing {

// A link that records what it is asked; the tests post its outcomes, or let
// it serve its devices one at a time as the uploader does.
class FakeOperationLink : public OperationLink {
 public:
  bool Busy() const override { return busy; }
  void StartUpload(UploadCommand command, const std::string& target,
                   RegistrySnapshot registry) override {
    started.emplace_back(static_cast<int>(command), target);
    lastCommand = command;
    lastUpload = std::move(registry);
  }
  void SendParameters(RegistrySnapshot snapshot) override {
    ++sent;
    lastSent = std::move(snapshot);
  }
  UploadCommand LastCommand() const override { return lastCommand; }
  void Cancel() override { ++cancels; }

  // Announces the next device of devices and posts its code; after a cancel
  // or the last device, posts the end instead. False once the end is posted.
  bool ServeNext(UploadCode code = UploadCode::kDone) {
    if (cancels > 0 || served == devices.size()) {
      emit UploadResult(UploadCode::kFinished, 0);
      return false;
    }
    const quint32 address = devices.at(served++);
    emit DeviceStarted(address, static_cast<int>(served), static_cast<int>(devices.size()));
    emit UploadResult(code, address);
    return true;
  }

  bool busy = false;
  UploadCommand lastCommand{};
  int sent = 0;
  int cancels = 0;
  std::vector<quint32> devices;  // packed addresses, in the order served
  size_t served = 0;
  RegistrySnapshot lastSent;
  RegistrySnapshot lastUpload;
  std::vector<std::pair<int, std::string>> started;
};

}  // namespace configurator::testing
