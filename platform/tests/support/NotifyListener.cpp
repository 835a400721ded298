/*
 * Binds a datagram socket to a path and reads whole messages from it with a time-out. The
 * destructor closes the socket and removes its file, ignoring any error.
 */
#include "platform/tests/support/NotifyListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::testing {

std::unique_ptr<NotifyListener> NotifyListener::Bind(const std::filesystem::path& path,
                                                     std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Refuses a path with no room for a terminating zero in sun_path; the struct is zeroed, so the
  // memcpy needs not copy one.
  if (path.native().size() >= sizeof address.sun_path) {
    error = "socket path too long: " + path.string();
    return nullptr;
  }
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  // SOCK_CLOEXEC keeps the socket out of any program the test execs.
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = std::string("cannot bind ") + path.string() + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  return std::unique_ptr<NotifyListener>(new NotifyListener(fd, path));
}

NotifyListener::~NotifyListener() {
  close(socket_);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::optional<std::string> NotifyListener::Receive(std::chrono::milliseconds timeout) {
  pollfd waiting{socket_, POLLIN, 0};
  // A time-out or a poll error gives nothing; only a ready descriptor goes on to read.
  if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
  char buffer[4096];
  // One recv takes one datagram; a longer one is cut to 4096 bytes, and an empty one gives an
  // empty string rather than nothing.
  ssize_t size = recv(socket_, buffer, sizeof buffer, 0);
  if (size < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(size));
}

}  // namespace platform::testing
