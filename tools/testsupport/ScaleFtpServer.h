#pragma once

#include <filesystem>
#include <memory>

#include "platform/tests/support/FtpTestServer.h"

namespace scalelink::testing {

// A real FTP server on the simulated scale's address with the factory accounts
// of every model; disk holds the folders the scales have, for all accounts.
std::unique_ptr<platform::testing::FtpTestServer> StartScaleFtpServer(
    const std::filesystem::path& disk);

}  // namespace scalelink::testing
