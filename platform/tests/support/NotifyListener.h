#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::testing {

// Stands in for the service manager's notification socket: a datagram socket
// bound to a path, which a test names in NOTIFY_SOCKET of the program it starts.
class NotifyListener {
 public:
  // Nothing when the socket could not be bound; error says why.
  static std::unique_ptr<NotifyListener> Bind(const std::filesystem::path& path,
                                              std::string& error);
  ~NotifyListener();
  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  // The next message, or nothing when none came within the time-out.
  std::optional<std::string> Receive(std::chrono::milliseconds timeout);

 private:
  NotifyListener(int socket, std::filesystem::path path)
      : socket_(socket), path_(std::move(path)) {}
  int socket_;
  std::filesystem::path path_;
};

}  // namespace platform::testing
