#include "tools/testsupport/ServiceProgram.h"

#include <gtest/gtest.h>

#include "platform/Socket.h"
#include "platform/System.h"

namespace service::testing {

std::filesystem::path ServiceProgram() {
  // Tests are built beside bin/ in the build folder.
  return platform::ExecutableDirectory().parent_path() / "bin" / "ZevraSMD";
}

std::unique_ptr<platform::ChildProcess> LaunchService(
    const std::vector<std::string>& arguments, const std::filesystem::path& temp,
    const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::string> argv{ServiceProgram().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::pair<std::string, std::string>> variables{{"TMPDIR", (temp / "tmp").string()}};
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::string error;
  auto service = platform::ChildProcess::Start({argv, {}, variables, temp / "output.txt"}, error);
  EXPECT_TRUE(service) << error;
  return service;
}

uint16_t FreeTcpPort() {
  std::string error;
  return platform::TcpListener::Listen("127.0.0.1", 0, error)->Port();
}

}  // namespace service::testing
