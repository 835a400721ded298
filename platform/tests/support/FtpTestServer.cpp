/*
 * Runs a Python FTP server script as a child process and learns its port. Start builds the command
 * line, wires the child's standard input and output to pipes, forks and execs it, then reads the
 * single PORT line it prints. The object keeps the child's pid and the write end of its input. The
 * destructor closes that end, sends SIGTERM and waits for the child, so the server does not
 * outlive the object.
 */
#include "platform/tests/support/FtpTestServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::testing {

namespace {

std::filesystem::path ServerScript() {
  // The source folder comes from the environment when set, else from the value given at build
  // time.
  const char* source = std::getenv("ZEVRA_SOURCE_DIR");
  std::filesystem::path root = source != nullptr ? source : ZEVRA_DEFAULT_SOURCE_DIR;
  return root / "platform/tests/support/ftp_server.py";
}

// Reads the "PORT <n>" line the server prints once it listens; 0 when it does not come.
// Python starts slowly on a loaded machine (a sanitizer run beside a build): a generous wait.
uint16_t ReadPort(int output) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Reads accumulate until a newline arrives, since the line may come in pieces; each round
  // recomputes the time left against one fixed deadline.
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{output, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return 0;
    char buffer[64];
    ssize_t length = read(output, buffer, sizeof buffer);
    if (length <= 0) return 0;
    line.append(buffer, static_cast<size_t>(length));
  }
  // Only a line that starts with exactly "PORT " counts; anything else gives 0.
  if (line.rfind("PORT ", 0) != 0) return 0;
  return static_cast<uint16_t>(std::stoi(line.substr(5)));
}

}  // namespace

std::unique_ptr<FtpTestServer> FtpTestServer::Start(const std::string& address, uint16_t port,
                                                    const std::vector<FtpTestAccount>& accounts,
                                                    std::chrono::seconds lifetime,
                                                    FtpDataMode dataMode) {
  std::vector<std::string> arguments{"/usr/bin/python3", ServerScript().string(), address,
                                     std::to_string(port), std::to_string(lifetime.count())};
  if (dataMode == FtpDataMode::kActiveOnly) arguments.emplace_back("--only=active");
  if (dataMode == FtpDataMode::kPassiveOnly) arguments.emplace_back("--only=passive");
  // Each account goes to the script as one argument of the form user:password:home:permissions.
  for (const auto& account : accounts) {
    arguments.push_back(account.user + ":" + account.password + ":" + account.home.string() + ":" +
                        account.permissions);
  }
  std::vector<char*> argv;
  // argv points into the strings of arguments, which stays alive through fork and execv.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int toServer[2];
  int fromServer[2];
  if (pipe(toServer) != 0) return nullptr;
  if (pipe(fromServer) != 0) {
    close(toServer[0]);
    close(toServer[1]);
    return nullptr;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toServer[0], 0);
    dup2(fromServer[1], 1);
    close(toServer[0]);
    close(toServer[1]);
    close(fromServer[0]);
    close(fromServer[1]);
    // execv returns only on failure; exit status 127 then marks that the server never started.
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(toServer[0]);
  // The parent closes the child's ends, so reads from fromServer reach end-of-file once the child
  // exits.
  close(fromServer[1]);
  if (pid < 0) {
    close(toServer[1]);
    close(fromServer[0]);
    return nullptr;
  }
  uint16_t listening = ReadPort(fromServer[0]);
  close(fromServer[0]);
  // Built before the port is checked, so when no port came the destructor still kills and reaps
  // the child.
  std::unique_ptr<FtpTestServer> server(new FtpTestServer(pid, toServer[1], listening));
  if (listening == 0) return nullptr;
  return server;
}

FtpTestServer::~FtpTestServer() {
  close(input_);
  // waitpid blocks until the child has ended, so no zombie is left behind.
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace platform::testing
