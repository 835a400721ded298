/*
 * Starts an FTP test server on SimulatedScale's address at a free port, after making under disk
 * the folders a scale has. The three factory accounts from media::FtpAccounts all share the same
 * disk root, so a file written through one account is seen through the others.
 */
#include "tools/testsupport/ScaleFtpServer.h"

#include "scaleproto/FtpFacts.h"
#include "tools/testsupport/LinkTestSupport.h"

namespace scalelink::testing {

std::unique_ptr<platform::testing::FtpTestServer> StartScaleFtpServer(
    const std::filesystem::path& disk) {
  for (const char* folder : {"image_mg", "preset", "image_plu", "opt/pcscale/files/img/plu",
                             "opt/pcscale/files/img/common"}) {
    // create_directories makes missing parents and leaves existing folders alone, so a disk used
    // before can be passed again.
    std::filesystem::create_directories(disk / folder);
  }
  const media::FtpAccounts accounts;
  return platform::testing::FtpTestServer::Start(
      SimulatedScale::kAddress, 0,
      {{accounts.data5800.user, accounts.data5800.password, disk},
       {accounts.pictures5800.user, accounts.pictures5800.password, disk},
       {accounts.all5300.user, accounts.all5300.password, disk}});
}

}  // namespace scalelink::testing
