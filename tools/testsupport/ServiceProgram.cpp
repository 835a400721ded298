/*
 * Starts the service program for tests as a child process, in three ways: directly, under a shell
 * that first lowers its open-descriptor limit, or inside a fresh mount namespace whose shell runs
 * setup and teardown commands around it. Every variant goes through Launch, which appends the
 * caller's arguments, sets TMPDIR to temp/tmp, adds any extra environment pairs and sends output
 * to temp/output.txt. MountNamespacesPermitted lets a test check first whether the namespace
 * variant can work here. FreeTcpPort supplies a port number for the service to listen on.
 */
#include "tools/testsupport/ServiceProgram.h"

#include <gtest/gtest.h>

#include "platform/Socket.h"
#include "platform/System.h"

namespace service::testing {

std::filesystem::path ServiceProgram() {
  // Tests are built beside bin/ in the build folder.
  return platform::ExecutableDirectory().parent_path() / "bin" / "ZevraSMD";
}

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// argv is taken by value so that each caller's fixed prefix (a shell, unshare) can be extended in
// place with the test's arguments.
std::unique_ptr<platform::ChildProcess> Launch(std::vector<std::string> argv,
                                               const std::vector<std::string>& arguments,
                                               const std::filesystem::path& temp,
                                               const Environment& environment) {
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // TMPDIR goes in first, and the caller's pairs are added after it.
  Environment variables{{"TMPDIR", (temp / "tmp").string()}};
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::string error;
  auto service = platform::ChildProcess::Start({argv, {}, variables, temp / "output.txt"}, error);
  // EXPECT_TRUE is non-fatal, so the test carries on and the caller receives a null pointer when
  // the start failed.
  EXPECT_TRUE(service) << error;
  return service;
}

}  // namespace

std::unique_ptr<platform::ChildProcess> LaunchService(const std::vector<std::string>& arguments,
                                                      const std::filesystem::path& temp,
                                                      const Environment& environment) {
  return Launch({ServiceProgram().string()}, arguments, temp, environment);
}

std::unique_ptr<platform::ChildProcess> LaunchServiceWithDescriptorLimit(
    int limit, const std::vector<std::string>& arguments, const std::filesystem::path& temp) {
  // The script is followed by the service path, which the shell sees as $0, and the test arguments
  // become "$@"; for limit 64 it runs "ulimit -n 64 && exec ...". exec replaces the shell, so the
  // child is the service itself with the lower limit, and a failing ulimit stops it from starting
  // at all.
  return Launch({"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\"",
                 ServiceProgram().string()},
                arguments, temp, {});
}

bool MountNamespacesPermitted() {
  std::string error;
  auto probe =
      platform::ChildProcess::Start({{"/usr/bin/unshare", "-m", "true"}, {}, {}, {}}, error);
  // Permitted only if unshare starts and WaitForExit yields 0 within ten seconds; a failed start
  // or any other result counts as not permitted.
  return probe && probe->WaitForExit(std::chrono::seconds(10)) == 0;
}

std::unique_ptr<platform::ChildProcess> LaunchServiceInMountNamespace(
    const std::string& setup, const std::string& teardown,
    const std::vector<std::string>& arguments, const std::filesystem::path& temp) {
  // The shell passes a stop request on and waits for the service to end.
  std::string script = "set -e; " + setup +
                       "; set +e; \"$0\" \"$@\" & service=$!; "
                       "trap 'kill -TERM $service' TERM; "
                       "wait $service; status=$?; "
                       "if [ $status -gt 128 ]; then wait $service; status=$?; fi; " +
                       teardown + "; exit $status";
  // set -e aborts the script, and so the service start, if a setup command fails. set +e lets a
  // non-zero service exit still reach teardown. While the shell is blocked in wait, a TERM runs
  // the trap, which forwards TERM to the service, and that wait returns a status above 128 (143
  // for TERM). The second wait then collects the service's own exit status, which the shell passes
  // on after teardown.
  return Launch({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, ServiceProgram().string()},
                arguments, temp, {});
}

uint16_t FreeTcpPort() {
  std::string error;
  // Port 0 asks the system to pick an unused port; the number is read back from that listener.
  return platform::TcpListener::Listen("127.0.0.1", 0, error)->Port();
}

}  // namespace service::testing
