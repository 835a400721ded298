/*
 * Finds the service executable in the bin folder next to the tests' own folder and starts it as a
 * child process, with its temporary folder and its output redirected into a folder the test
 * chooses.
 */
#include "service/tests/ServiceProgram.h"

#include <gtest/gtest.h>

#include "platform/System.h"

namespace service::testing {

std::filesystem::path ServiceProgram() {
  // Tests are built beside bin/ in the build folder.
  return platform::ExecutableDirectory().parent_path() / "bin" / "ZevraSMD";
}

std::unique_ptr<platform::ChildProcess> LaunchService(const std::vector<std::string>& arguments,
                                                      const std::filesystem::path& temp) {
  std::vector<std::string> argv{ServiceProgram().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string error;
  auto service = platform::ChildProcess::Start(
      {argv, {}, {{"TMPDIR", (temp / "tmp").string()}}, temp / "output.txt"}, error);
  // A failed start only marks the test failed. The empty pointer is still returned, so callers
  // must check it before using it.
  EXPECT_TRUE(service) << error;
  return service;
}

}  // namespace service::testing
