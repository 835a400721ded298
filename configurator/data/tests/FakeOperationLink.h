#pragma once

#include <string>
#include <utility>
#include <vector>

#include "configurator/data/OperationLink.h"

namespace configurator::testing {

// A link that records what it is asked; the tests post its outcomes.
class FakeOperationLink : public OperationLink {
 public:
  bool Busy() const override { return busy; }
  void StartUpload(UploadCommand command, const std::string& target) override {
    started.emplace_back(static_cast<int>(command), target);
    lastCommand = command;
  }
  void SendParameters(RegistrySnapshot snapshot) override {
    ++sent;
    lastSent = std::move(snapshot);
  }
  UploadCommand LastCommand() const override { return lastCommand; }

  bool busy = false;
  UploadCommand lastCommand{};
  int sent = 0;
  RegistrySnapshot lastSent;
  std::vector<std::pair<int, std::string>> started;
};

}  // namespace configurator::testing
