#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "configurator/data/Settings.h"

// Where and how the service takes its files: a send of the parameters that
// changes them moves the service's work, so it is never done unasked.
namespace configurator {

inline constexpr const char* kServiceSettingsFileName = "ZEVRASMD.ini";

struct ServiceIntake {
  std::string exportDir;  // Windows-1251, as the settings hold it
  std::string logoDir;
  int importType = 0;
  bool operator==(const ServiceIntake&) const = default;
};

// What the configurator would send.
ServiceIntake IntakeOf(const CommonSettings& settings);
// The settings with the service's intake.
void ApplyIntake(const ServiceIntake& intake, CommonSettings& settings);

// Where the packaged service keeps its settings and folders.
std::filesystem::path PackagedServiceHome();

// The packaged service's intake: the values of its settings file in
// serviceHome where readable, else those it is set up with there.
ServiceIntake PackagedServiceIntake(const std::filesystem::path& serviceHome);

// The question to ask before sending to, when it changes from; empty when
// nothing changes.
QString IntakeChangeQuestion(const ServiceIntake& from, const ServiceIntake& to);

}  // namespace configurator
