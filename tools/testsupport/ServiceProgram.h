#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"

namespace service::testing {

// The ZevraSMD program of this build.
std::filesystem::path ServiceProgram();

// Starts ZevraSMD with the arguments and the environment added; its temporary
// files go to temp/tmp and what it prints to temp/output.txt. Nothing (and a
// test failure) when it did not start.
std::unique_ptr<platform::ChildProcess> LaunchService(
    const std::vector<std::string>& arguments, const std::filesystem::path& temp,
    const std::vector<std::pair<std::string, std::string>>& environment = {});

// Starts ZevraSMD as LaunchService does, allowed at most limit open descriptors.
std::unique_ptr<platform::ChildProcess> LaunchServiceWithDescriptorLimit(
    int limit, const std::vector<std::string>& arguments, const std::filesystem::path& temp);

// Whether this user may give a program a mount namespace of its own (root may).
bool MountNamespacesPermitted();

// Starts ZevraSMD as LaunchService does, in a mount namespace of its own after the
// shell commands setup ran there (as root). When ZevraSMD has ended, the shell
// commands teardown run there too, before the namespace goes.
std::unique_ptr<platform::ChildProcess> LaunchServiceInMountNamespace(
    const std::string& setup, const std::string& teardown,
    const std::vector<std::string>& arguments, const std::filesystem::path& temp);

// A loopback TCP port that was free a moment ago, for the service's own listeners.
uint16_t FreeTcpPort();

}  // namespace service::testing
