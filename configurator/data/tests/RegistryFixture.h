#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/Devices.h"
#include "platform/FileLock.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::testing {

// A program folder with its CZevraSimple.ini and log.
class RegistryFixture : public ::testing::Test {
 protected:
  std::filesystem::path IniPath() const { return temp_ / kSettingsFileName; }
  // The packaged service's home for these tests: empty unless a test fills it.
  std::filesystem::path ServiceHome() const { return temp_ / "service"; }
  void WriteIni(const std::string& text) { testsupport::WriteFileBytes(IniPath(), text); }
  std::string Ini() const { return testsupport::ReadFileBytes(IniPath()); }
  std::string LogText() const { return testsupport::ReadFileBytes(log_.Path()); }

  TDevices& Load() {
    registry_ = std::make_unique<TDevices>(temp_.Path(), log_, ServiceHome());
    std::string error;
    EXPECT_TRUE(registry_->Load(error)) << error;
    return *registry_;
  }

  // Every write of the file fails while a folder that cannot be removed is in
  // the way of its draft.
  void BlockWrites() {
    // A folder where the writers' lock file belongs: every write fails, reads still work.
    const auto lockFile = platform::LockFileOf(IniPath());
    std::filesystem::remove(lockFile);
    std::filesystem::create_directory(lockFile);
  }

  testsupport::TempDir temp_;
  ConfiguratorLog log_{temp_ / kLogFileName};
  std::unique_ptr<TDevices> registry_;
};

}  // namespace configurator::testing
