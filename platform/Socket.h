#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A connected TCP stream. Every operation is bounded by its time-out; failures
// leave a plain-words reason in LastError().
class TcpConnection {
 public:
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Nothing when the connection could not be made in time; error says why.
  static std::unique_ptr<TcpConnection> Connect(const std::string& ipv4, uint16_t port,
                                                std::chrono::milliseconds timeout,
                                                std::string& error);

  bool SendAll(std::span<const uint8_t> bytes, std::chrono::milliseconds timeout);
  // Bytes received (at least one), 0 when the peer closed, -1 on error or time-out.
  long Receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout);
  // Fills the whole buffer or fails.
  bool ReceiveExact(std::span<uint8_t> buffer, std::chrono::milliseconds timeout);
  // The bytes that have arrived and were not read yet, without waiting for more.
  std::vector<uint8_t> TakePending();
  void Close();
  // Ends the stream both ways, from any thread: a thread waiting on it wakes as
  // if the peer had left. The descriptor stays until Close.
  void Shutdown();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& LastError() const { return error_; }
  // The last failure was a time-out: the connection may still be used.
  bool TimedOut() const { return timedOut_; }
  std::string PeerAddress() const;

 private:
  friend class TcpListener;
  explicit TcpConnection(int fd) : fd_(fd) {}
  void Fail(int code);

  int fd_;
  std::string error_;
  bool timedOut_ = false;
};

// A listening TCP socket with SO_REUSEADDR, so that a restarted service can listen at once.
class TcpListener {
 public:
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Port 0 picks a free port (tests); Port() tells which.
  static std::unique_ptr<TcpListener> Listen(const std::string& ipv4, uint16_t port,
                                             std::string& error);
  // Nothing when no client came within the time-out (none: until one comes) or
  // the listener was shut down or closed.
  std::unique_ptr<TcpConnection> Accept(std::optional<std::chrono::milliseconds> timeout);
  // Wakes a thread waiting in Accept, from any thread; every later Accept gives nothing.
  void Shutdown();
  uint16_t Port() const { return port_; }
  void Close();

 private:
  TcpListener(int fd, uint16_t port) : fd_(fd), port_(port) {}
  int fd_;
  uint16_t port_;
};

class UdpSender {
 public:
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  static std::unique_ptr<UdpSender> Open(std::string& error);
  bool SendTo(const std::string& ipv4, uint16_t port, std::span<const uint8_t> bytes);
  const std::string& LastError() const { return error_; }

 private:
  explicit UdpSender(int fd) : fd_(fd) {}
  int fd_;
  std::string error_;
};

// Receives datagrams on one address and port (a monitor, or a test standing in for one).
class UdpReceiver {
 public:
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Port 0 picks a free port; Port() tells which.
  static std::unique_ptr<UdpReceiver> Bind(const std::string& ipv4, uint16_t port,
                                           std::string& error);
  // One datagram, or nothing when none came within the time-out.
  std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout);
  uint16_t Port() const { return port_; }

 private:
  UdpReceiver(int fd, uint16_t port) : fd_(fd), port_(port) {}
  int fd_;
  uint16_t port_;
};

// True for a strict dotted IPv4 address such as "127.0.0.91".
bool IsDottedIPv4(const std::string& text);

}  // namespace platform
