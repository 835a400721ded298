#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Tells the service manager (systemd) a state change such as "READY=1" or
// "STATUS=...". Does nothing when the process was not started by one.
void NotifyServiceManager(const std::string& state);

// How often the service manager wants to hear that the service is alive;
// nothing when it does not watch.
std::optional<std::chrono::milliseconds> WatchdogInterval();

// True when stdout is the journal's stream, so that lines written to it may
// carry a "<priority>" prefix.
bool StdoutIsJournal();

// "device:inode" of a file, as JOURNAL_STREAM names a stream; empty when it cannot be read.
std::string StreamIdentity(const std::filesystem::path& file);

}  // namespace platform
