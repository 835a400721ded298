#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// A request that other programs of the same user may raise by name, such as
// "send the settings now": a Unix socket of mode 0600 in a private folder. A
// program of another user is refused even where the socket's mode would let it
// connect. The raiser connects and sends ENQ (0x05); the listener answers ACK
// (0x06) once it has taken the request. A connection that sends nothing raises
// nothing, so finding out whether someone listens is harmless.
class UserSignalListener {
 public:
  // Calls raised on the listener's own thread for each request. Nothing when
  // it cannot listen at path, error saying why; a socket left there by a
  // program that ended is replaced, one that is listened to is not.
  static std::unique_ptr<UserSignalListener> Listen(const std::filesystem::path& path,
                                                    std::function<void()> raised,
                                                    std::string& error);
  // Stops listening, after the request being answered, and removes the socket.
  ~UserSignalListener();
  UserSignalListener(const UserSignalListener&) = delete;
  UserSignalListener& operator=(const UserSignalListener&) = delete;

 private:
  UserSignalListener(int socket, int stopRead, int stopWrite, std::filesystem::path path,
                     std::function<void()> raised);
  void Run();
  void Answer(int connection);

  int socket_;
  int stopRead_;
  int stopWrite_;
  std::filesystem::path path_;
  std::function<void()> raised_;
  std::thread thread_;
};

// Raises the request listened for at path: true once a listener of this user
// has taken it within the time-out.
bool RaiseUserSignal(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                     std::string& error);

// Where this user's requests are listened for: $XDG_RUNTIME_DIR when it is an
// absolute path to a folder of this user that nobody else may enter, else the
// private TemporaryDirectory(home).
std::filesystem::path UserRuntimeDirectory(const std::filesystem::path& home);

}  // namespace platform
