#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The folder of the running program.
std::filesystem::path ExecutableDirectory();

// The threads this process runs now.
size_t ThreadCount();

// $TMPDIR when set; otherwise the private folder "tmp" (mode 0700) under home,
// created when missing, so other local users cannot plant files the service trusts.
std::filesystem::path TemporaryDirectory(const std::filesystem::path& home);

// When the file was created: its birth time where the file system records one,
// else the time of its last status change (the nearest the system keeps).
std::optional<std::chrono::system_clock::time_point> FileCreationTime(
    const std::filesystem::path& path);

// Resident memory of this process in bytes, 0 when unknown.
uint64_t ProcessResidentBytes();

// Control requests of the service manager, delivered as signals here.
enum class ControlRequest { Stop, Shutdown };

// Blocks the control signals in the calling thread and every thread it starts
// later; call once at the start of main, before any thread exists.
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
