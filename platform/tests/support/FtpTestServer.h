#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

// One account of the test server: its home is a folder of the server's disk.
struct FtpTestAccount {
  std::string user;
  std::string password;
  std::filesystem::path home;
  std::string permissions = "elradfmw";  // pyftpdlib's letters; "elr" is read-only
};

// Which data connections the server takes.
enum class FtpDataMode { kEither, kActiveOnly, kPassiveOnly };

// A real FTP server (pyftpdlib under Debian's python3) on a loopback address,
// for as long as the object lives, and never longer than its lifetime.
class FtpTestServer {
 public:
  // Port 0 picks a free port. Nothing when the server did not come up.
  static std::unique_ptr<FtpTestServer> Start(
      const std::string& address, uint16_t port, const std::vector<FtpTestAccount>& accounts,
      std::chrono::seconds lifetime = std::chrono::seconds(60),
      FtpDataMode dataMode = FtpDataMode::kEither);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  uint16_t Port() const { return port_; }

 private:
  FtpTestServer(int pid, int input, uint16_t port) : pid_(pid), input_(input), port_(port) {}
  int pid_;
  int input_;
  uint16_t port_;
};

}  // namespace platform::testing
