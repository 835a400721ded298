/*
 * Wraps IPv4 TCP and UDP sockets in owning classes whose time-outs come from poll. A TcpConnection
 * comes from Connect or from TcpListener::Accept. Its send and receive calls leave the reason for
 * a failure in error_, and timedOut_ tells whether that failure was a time-out. Addresses are
 * taken only as strict dotted quads, and every socket is created with close-on-exec.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Common codes get short wording; any other code gets the system's text.
std::string ErrnoText(int code) {
  switch (code) {
    case ECONNREFUSED:
      return "connection refused";
    case ETIMEDOUT:
      return "timed out";
    case EHOSTUNREACH:
      return "host unreachable";
    case ENETUNREACH:
      return "network unreachable";
    case ECONNRESET:
      return "connection reset by peer";
    case EPIPE:
      return "connection closed by peer";
    case EADDRINUSE:
      return "address already in use";
    default:
      return std::strerror(code);
  }
}

bool ToAddress(const std::string& ipv4, uint16_t port, sockaddr_in& address) {
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  return IsDottedIPv4(ipv4) && inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) == 1;
}

// Waits until fd is ready for the events (without a time-out, for as long as
// it takes); false on time-out (errno ETIMEDOUT) or error.
bool WaitReady(int fd, short events, std::optional<std::chrono::milliseconds> timeout) {
  pollfd entry{fd, events, 0};
  // No time-out becomes -1, which poll takes as waiting without end.
  const int wait = timeout ? static_cast<int>(timeout->count()) : -1;
  for (;;) {
    int ready = poll(&entry, 1, wait);
    if (ready > 0) return true;
    if (ready == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

// A non-blocking TCP socket for the address; -1 with error set when either fails.
int OpenTcpSocket(const std::string& ipv4, uint16_t port, sockaddr_in& address,
                  std::string& error) {
  if (!ToAddress(ipv4, port, address)) {
    error = "not an IPv4 address: " + ipv4;
    return -1;
  }
  // Non-blocking, so connect returns EINPROGRESS and Connect can bound the wait itself.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) error = ErrnoText(errno);
  return fd;
}

}  // namespace

bool IsDottedIPv4(const std::string& text) {
  int parts = 0;
  size_t i = 0;
  while (i <= text.size()) {
    size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    size_t digits = i - start;
    // "0" passes but "01" does not; "256" fails on its value.
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    ++parts;
    if (i == text.size()) break;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

TcpConnection::~TcpConnection() {
  Close();
}

std::unique_ptr<TcpConnection> TcpConnection::Connect(const std::string& ipv4, uint16_t port,
                                                      std::chrono::milliseconds timeout,
                                                      std::string& error) {
  sockaddr_in address;
  int fd = OpenTcpSocket(ipv4, port, address, error);
  if (fd < 0) return nullptr;
  // The fd is owned at once, so every early return below closes it.
  std::unique_ptr<TcpConnection> connection(new TcpConnection(fd));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) {
      error = ErrnoText(errno);
      return nullptr;
    }
    if (!WaitReady(fd, POLLOUT, timeout)) {
      error = ErrnoText(errno);
      return nullptr;
    }
    int status = 0;
    socklen_t length = sizeof status;
    // Once the socket is writable, SO_ERROR holds the outcome of the connect, for example
    // ECONNREFUSED.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length);
    if (status != 0) {
      error = ErrnoText(status);
      return nullptr;
    }
  }
  int one = 1;
  // Disables Nagle's delay so that small requests leave at once.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return connection;
}

bool TcpConnection::SendAll(std::span<const uint8_t> bytes, std::chrono::milliseconds timeout) {
  // The flag is reset here so it reflects this call alone.
  timedOut_ = false;
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (fd_ < 0) {
      error_ = "connection closed";
      return false;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE.
    ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full buffer waits for room and retries. The time-out applies to each wait, not to the
    // whole send, and a failed wait leaves ETIMEDOUT for Fail.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitReady(fd_, POLLOUT, timeout)) {
      continue;
    }
    Fail(errno);
    return false;
  }
  return true;
}

long TcpConnection::Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
  timedOut_ = false;
  if (fd_ < 0) {
    error_ = "connection closed";
    return -1;
  }
  // Waits first: a reply is rarely there yet, and a recv that finds nothing costs a call.
  for (;;) {
    if (!WaitReady(fd_, POLLIN, timeout)) break;
    // After poll says readable, EAGAIN still loops back to wait again.
    ssize_t n = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) return static_cast<long>(n);
    // 0 is an orderly close by the peer, with error_ set; -1 is an error or a time-out.
    if (n == 0) {
      error_ = "connection closed by peer";
      return 0;
    }
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) break;
  }
  Fail(errno);
  return -1;
}

bool TcpConnection::ReceiveExact(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
  size_t got = 0;
  while (got < buffer.size()) {
    // Each piece gets the full time-out; on failure the buffer is left partly filled.
    long n = Receive(buffer.subspan(got), timeout);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

std::vector<uint8_t> TcpConnection::TakePending() {
  // Bounded, so that a peer that never stops sending cannot hold the caller here.
  constexpr size_t kMostTaken = 65536;
  std::vector<uint8_t> pending;
  uint8_t buffer[512];
  // Reads 512 bytes at a time without waiting, and stops once 64 KiB or a little more has been
  // gathered.
  while (fd_ >= 0 && pending.size() < kMostTaken) {
    ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nothing more waiting, closed by the peer, or an error the next call sees
    pending.insert(pending.end(), buffer, buffer + n);
  }
  return pending;
}

void TcpConnection::Fail(int code) {
  error_ = ErrnoText(code);
  // Only a poll time-out sets ETIMEDOUT here, so timedOut_ tells a slow peer from a broken one.
  timedOut_ = code == ETIMEDOUT;
}

void TcpConnection::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void TcpConnection::Shutdown() {
  // Ends both directions but keeps the descriptor open, so its number cannot pass to a new socket
  // while another thread still uses it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::string TcpConnection::PeerAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // An empty string when the connection is closed or has no peer.
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

TcpListener::~TcpListener() {
  Close();
}

std::unique_ptr<TcpListener> TcpListener::Listen(const std::string& ipv4, uint16_t port,
                                                 std::string& error) {
  sockaddr_in address;
  int fd = OpenTcpSocket(ipv4, port, address, error);
  if (fd < 0) return nullptr;
  int one = 1;
  // Lets a restarted service bind the port again while old connections sit in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    error = ErrnoText(errno);
    ::close(fd);
    return nullptr;
  }
  socklen_t length = sizeof address;
  // Reads back the port that was bound, so asking for port 0 yields the one the kernel chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return std::unique_ptr<TcpListener>(new TcpListener(fd, ntohs(address.sin_port)));
}

std::unique_ptr<TcpConnection> TcpListener::Accept(
    std::optional<std::chrono::milliseconds> timeout) {
  // Null on a time-out, a closed listener or a failed accept, with no reason given.
  if (fd_ < 0 || !WaitReady(fd_, POLLIN, timeout)) return nullptr;
  int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return nullptr;
  int one = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::unique_ptr<TcpConnection>(new TcpConnection(client));
}

void TcpListener::Shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpListener::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

UdpSender::~UdpSender() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<UdpSender> UdpSender::Open(std::string& error) {
  // Unbound and blocking: the kernel picks a source port at the first send.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = ErrnoText(errno);
    return nullptr;
  }
  return std::unique_ptr<UdpSender>(new UdpSender(fd));
}

bool UdpSender::SendTo(const std::string& ipv4, uint16_t port, std::span<const uint8_t> bytes) {
  sockaddr_in address;
  if (!ToAddress(ipv4, port, address)) {
    error_ = "not an IPv4 address: " + ipv4;
    return false;
  }
  // One datagram per call; one too large for the path fails, for example with EMSGSIZE.
  if (sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address) < 0) {
    error_ = ErrnoText(errno);
    return false;
  }
  return true;
}

UdpReceiver::~UdpReceiver() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<UdpReceiver> UdpReceiver::Bind(const std::string& ipv4, uint16_t port,
                                               std::string& error) {
  sockaddr_in address;
  if (!ToAddress(ipv4, port, address)) {
    error = "not an IPv4 address: " + ipv4;
    return nullptr;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error = ErrnoText(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return std::unique_ptr<UdpReceiver>(new UdpReceiver(fd, ntohs(address.sin_port)));
}

std::optional<std::vector<uint8_t>> UdpReceiver::Receive(std::chrono::milliseconds timeout) {
  if (!WaitReady(fd_, POLLIN, timeout)) return std::nullopt;
  // 65536 bytes exceed the largest IPv4 UDP payload, so no datagram is cut short.
  std::vector<uint8_t> datagram(65536);
  ssize_t n = recv(fd_, datagram.data(), datagram.size(), 0);
  // A failed recv gives nothing, just as a time-out does.
  if (n < 0) return std::nullopt;
  datagram.resize(static_cast<size_t>(n));
  return datagram;
}

}  // namespace platform
