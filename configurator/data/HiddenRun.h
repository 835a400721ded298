#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "configurator/data/ProgramFolders.h"
#include "configurator/data/Uploader.h"

// The configurator started by the service with a scale's address: no window,
// only command 21 for that scale, then the end.
namespace configurator {

struct HiddenRunSettings {
  std::string argument;  // the address of the command line, as given
  ProgramFolders folders;
  // After start, as the service's configurator has always waited.
  std::chrono::milliseconds startDelay{1000};
  UploaderTools tools;
};

// Exit statuses of the hidden mode. The upload's own outcome is in the result file.
inline constexpr int kHiddenDone = 0;
inline constexpr int kHiddenNotRun = 1;       // settings unreadable, or no result written
inline constexpr int kHiddenBadArgument = 2;  // no address: nothing touched but the log

// Checks the argument (four decimal octets 0 to 255: it names the file the run
// deletes and writes), removes an older result, reads the registry and runs
// command 21. Why it could not run goes to errors and to the log.
int RunHidden(HiddenRunSettings settings, std::ostream& errors);

}  // namespace configurator
