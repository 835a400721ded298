#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The folder of the running program.
std::filesystem::path ExecutableDirectory();

// This user's folder of settings: $XDG_CONFIG_HOME when it is an absolute path,
// else ".config" in the home ($HOME, or the user database when that is unset).
std::filesystem::path UserConfigDirectory();

// The threads this process runs now.
size_t ThreadCount();

// A private folder (mode 0700, this user's own, no link) for the files the service
// hands to itself and to the configurator, so other local users can neither plant
// nor read them: "zevrasmd-<uid>" in $TMPDIR when that is set and such a folder
// can be had there, else "tmp" under home. Created when missing.
std::filesystem::path TemporaryDirectory(const std::filesystem::path& home);

// $TMPDIR as the program that started this one set it; none when unset or empty.
std::optional<std::filesystem::path> TemporaryDirectoryVariable();

// The user the service runs as.
uint32_t CurrentUserId();

// Whether this process may create and remove entries in the folder, as the
// system judges its effective user and groups.
bool MayWriteInFolder(const std::filesystem::path& folder);

// When the file was created: its birth time where the file system records one,
// else the time of its last status change (the nearest the system keeps).
std::optional<std::chrono::system_clock::time_point> FileCreationTime(
    const std::filesystem::path& path);

// How many descriptors this process may hold open at once.
uint64_t DescriptorLimit();

// Lifts this process's limit of open descriptors to the hard limit (at most
// kRaisedDescriptorLimit): the usual soft 1024 is too few for a shop's scales
// loading at once. Nothing changes when the limit is already that high.
inline constexpr uint64_t kRaisedDescriptorLimit = 65536;
void RaiseDescriptorLimit();

// Resident memory of this process in bytes, 0 when unknown.
uint64_t ProcessResidentBytes();

// Control requests of the service manager, delivered as signals here.
enum class ControlRequest { Stop, Shutdown };

// Blocks the control signals in the calling thread and every thread it starts
// later, and ignores SIGHUP: the service runs on when its terminal closes.
// Call once at the start of main, before any thread exists.
void BlockControlSignals();
// Waits for SIGTERM or SIGINT (stop) or SIGPWR (system shutdown).
ControlRequest WaitForControlRequest();

}  // namespace platform

namespace platform {

// A moment broken down in the local time zone.
struct LocalDateTime {
  int year, month, day, hour, minute, second, millisecond;
};
LocalDateTime ToLocal(std::chrono::system_clock::time_point moment);

}  // namespace platform
