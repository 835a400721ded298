/*
 * Carries out the per-user request socket declared in the header. Listen resolves the path, binds
 * it (replacing a socket whose program has ended), narrows its mode, listens and makes a stop
 * pipe, and only then builds the object, whose constructor starts Run on its own thread. Run polls
 * the socket and the pipe's read end; each accepted connection goes to Answer, which checks the
 * peer's user, waits briefly for ENQ, calls the callback and answers ACK. The destructor wakes Run
 * by closing the pipe's write end and joins it. RaiseUserSignal is the other side of this
 * exchange.
 */
#include "platform/UserSignal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/System.h"

namespace platform {
namespace {

constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kAck = 0x06;
// How long a raiser of this user may take to send its request.
constexpr int kRequestWaitMs = 1000;

std::string Reason(const std::string& what, const std::filesystem::path& path) {
  // errno is read at call time, so this must come right after the failing call, before anything
  // else can change it.
  return what + " " + path.string() + ": " + std::strerror(errno);
}

bool ToAddress(const std::filesystem::path& path, sockaddr_un& address, std::string& error) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // memset leaves the terminating zero, so a path as long as sun_path is refused, as is an empty
  // one.
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    error = "no socket can be named " + text;
    return false;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size());
  return true;
}

int OpenUnixSocket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Waits until fd can be read, for at most waitMs (-1: for as long as it takes).
bool Readable(int fd, int waitMs) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, waitMs);
    // 0 means the wait ran out; an interrupted poll starts the full wait again.
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

bool SameUser(int connection) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // SO_PEERCRED reports the user of the connecting process, compared with this process's effective
  // user.
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == ::geteuid();
}

// A socket left by a program that ended refuses connections; one that is
// listened to accepts them (and, since nothing is sent, raises nothing).
bool Listened(const sockaddr_un& address) {
  const int probe = OpenUnixSocket();
  if (probe < 0) return false;
  // Connecting to a socket file whose program has ended fails; a successful probe is closed at
  // once without sending ENQ.
  const bool accepted =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return accepted;
}

bool PrivateFolder(const std::filesystem::path& folder) {
  struct stat status {};
  // The same checks as TemporaryDirectory's folder, but nothing is created and no mode is changed.
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace

// thread_ is declared last, so every other member is set before Run starts.
UserSignalListener::UserSignalListener(int socket, int stopRead, int stopWrite,
                                       std::filesystem::path path, std::function<void()> raised)
    : socket_(socket),
      stopRead_(stopRead),
      stopWrite_(stopWrite),
      path_(std::move(path)),
      raised_(std::move(raised)),
      thread_([this] { Run(); }) {}

std::unique_ptr<UserSignalListener> UserSignalListener::Listen(const std::filesystem::path& path,
                                                               std::function<void()> raised,
                                                               std::string& error) {
  sockaddr_un address{};
  if (!ToAddress(path, address, error)) return nullptr;
  const int fd = OpenUnixSocket();
  if (fd < 0) {
    error = Reason("no socket for", path);
    return nullptr;
  }
  auto bound = [&] {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool ok = bound();
  // A stale file is unlinked and bind retried once; a socket with a live listener is kept, and
  // this call fails.
  if (!ok && errno == EADDRINUSE && !Listened(address)) {
    ::unlink(path.c_str());
    ok = bound();
  }
  // The folder is private, so nobody can reach the socket before its mode is narrowed.
  if (!ok || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    error = Reason(errno == EADDRINUSE ? "someone listens already at" : "cannot listen at", path);
    // The file is unlinked only when this call bound it, so a live listener's socket stays.
    if (ok) ::unlink(path.c_str());
    ::close(fd);
    return nullptr;
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    error = Reason("no stop pipe for", path);
    ::unlink(path.c_str());
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<UserSignalListener>(
      new UserSignalListener(fd, stop[0], stop[1], path, std::move(raised)));
}

UserSignalListener::~UserSignalListener() {
  ::close(stopWrite_);  // the listener's thread sees the pipe end
  thread_.join();
  ::close(stopRead_);
  ::close(socket_);
  ::unlink(path_.c_str());
}

void UserSignalListener::Run() {
  pollfd entries[] = {{socket_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
  for (;;) {
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked before accept, so a connection waiting when stop comes is not answered.
    if (entries[1].revents != 0) return;
    const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void UserSignalListener::Answer(int connection) {
  // Another user's connection is closed without a reply, and its raiser sees no ACK.
  if (!SameUser(connection)) return;
  uint8_t request = 0;
  // A connection that sends nothing holds the thread for at most kRequestWaitMs; one that closes
  // makes recv return 0, so nothing is raised.
  if (!Readable(connection, kRequestWaitMs) || ::recv(connection, &request, 1, 0) != 1 ||
      request != kEnq) {
    return;
  }
  // raised_ runs before the ACK, so an ACK tells the raiser the callback has finished.
  raised_();
  ::send(connection, &kAck, 1, MSG_NOSIGNAL);
}

bool RaiseUserSignal(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                     std::string& error) {
  sockaddr_un address{};
  if (!ToAddress(path, address, error)) return false;
  const int fd = OpenUnixSocket();
  if (fd < 0) {
    error = Reason("no socket for", path);
    return false;
  }
  uint8_t reply = 0;
  bool taken = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = Reason("nobody listens at", path);
  } else if (::send(fd, &kEnq, 1, MSG_NOSIGNAL) != 1 ||
             !Readable(fd, static_cast<int>(timeout.count())) || ::recv(fd, &reply, 1, 0) != 1 ||
             reply != kAck) {
    // A failed send, no reply within the time-out and a wrong reply all give this message.
    error = "the request was not taken at " + path.string();
  } else {
    taken = true;
  }
  ::close(fd);
  return taken;
}

std::filesystem::path UserRuntimeDirectory(const std::filesystem::path& home) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && std::filesystem::path(runtime).is_absolute() && PrivateFolder(runtime)) {
    return runtime;
  }
  return TemporaryDirectory(home);
}

}  // namespace platform
