/*
 * Tests the user-signal socket from both ends. A listener made through UserSignalListener::Listen
 * counts its raises in raised_. Clients reach it either through RaiseUserSignal or through Knock,
 * which uses bare system calls. The cases cover the socket's file type and mode, a connection that
 * sends nothing, replacing a left-over socket file, refusing a second listener and an over-long
 * path, and refusing another user. That last case runs only as root, in a forked child that
 * changes its ids. The runtime-folder choice is tested separately.
 */
#include "platform/UserSignal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "tools/testsupport/TestSupport.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// How a connection to the socket went for a client.
enum class Seen { kRefused = 0, kTaken = 1, kNoConnection = 2 };

// Connects to path, optionally sends ENQ, and tells what came of it. Only
// system calls: it also runs in a forked child.
Seen Knock(const std::filesystem::path& path, bool sendRequest) {
  // The struct is value-initialised, so strncpy with one byte less than sun_path always leaves a
  // terminating zero, even when the path is too long.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Any connect failure, such as no socket file or no permission to it, gives kNoConnection.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return Seen::kNoConnection;
  }
  const uint8_t enq = 0x05;
  uint8_t reply = 0;
  pollfd entry{fd, POLLIN, 0};
  // This short-circuits. Without sendRequest, a connection ends as kRefused. With it, kTaken needs
  // all of: the byte sent, a reply within 2000 ms, and that reply being 0x06.
  const bool taken = sendRequest && ::send(fd, &enq, 1, MSG_NOSIGNAL) == 1 &&
                     ::poll(&entry, 1, 2000) == 1 && ::recv(fd, &reply, 1, 0) == 1 && reply == 0x06;
  ::close(fd);
  return taken ? Seen::kTaken : Seen::kRefused;
}

class UserSignalTest : public ::testing::Test {
 protected:
  std::unique_ptr<UserSignalListener> Listen(const std::filesystem::path& path) {
    std::string error;
    auto listener = UserSignalListener::Listen(
        path, [this] { ++raised_; }, error);
    EXPECT_TRUE(listener) << error;
    return listener;
  }

  testsupport::TempDir temp_;
  // Declared after temp_, so temp_ is built first and the path can be taken from it.
  std::filesystem::path socket_ = temp_ / "send";
  std::atomic<int> raised_{0};
};

TEST_F(UserSignalTest, ARequestOfThisUserIsTakenAndAConnectionAloneRaisesNothing) {
  auto listener = Listen(socket_);
  struct stat status {};
  ASSERT_EQ(::stat(socket_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // Only the owner may read and write the socket: the permission bits must be exactly 0600.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // A client that connects but sends no request must raise nothing; raised_ being exactly 2 after
  // the two requests below shows it.
  EXPECT_EQ(Knock(socket_, false), Seen::kRefused);
  std::string error;
  EXPECT_TRUE(RaiseUserSignal(socket_, 2s, error)) << error;
  EXPECT_TRUE(RaiseUserSignal(socket_, 2s, error)) << error;
  EXPECT_EQ(raised_, 2);

  // Destroying the listener must remove the socket file, so a later raise finds nobody and fails
  // within its 200 ms.
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(socket_));
  EXPECT_FALSE(RaiseUserSignal(socket_, 200ms, error));
  EXPECT_NE(error.find("nobody listens"), std::string::npos) << error;
}

TEST_F(UserSignalTest, ALeftOverSocketIsReplacedAndAListenedOneIsNot) {
  {
    // A socket file whose program ended without removing it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    // Bound and then closed without listen, so the file stays but connects to it fail.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  auto first = Listen(socket_);
  std::string error;
  // A second listener on a path that is being listened on is refused, while the first keeps taking
  // requests.
  EXPECT_FALSE(UserSignalListener::Listen(
      socket_, [] {}, error));
  EXPECT_NE(error.find("listens already"), std::string::npos) << error;
  EXPECT_TRUE(RaiseUserSignal(socket_, 2s, error)) << error;
  EXPECT_EQ(raised_, 1);

  // A path of the temporary folder plus 120 characters cannot fit sun_path, so Listen fails.
  EXPECT_FALSE(UserSignalListener::Listen(
      temp_ / std::string(120, 'x'), [] {}, error));
}

// A program of another user is refused by the socket's mode, and by the
// listener itself where the mode would let it in.
TEST_F(UserSignalTest, AnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // The other user must be able to enter the temporary folder to reach the socket at all.
  std::filesystem::permissions(temp_.Path(), std::filesystem::perms(0755));
  auto listener = Listen(socket_);
  // Mode 0600 stops the other user at connect. Mode 0666 lets it connect, and then the listener
  // itself must send no answer, so Knock reports kRefused.
  for (auto [mode, seen] : {std::pair{0600, Seen::kNoConnection}, {0666, Seen::kRefused}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(socket_.c_str(), static_cast<mode_t>(mode)), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // Exit code 9 matches no Seen value, so a failure to switch ids fails the expectation below.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
      ::_exit(static_cast<int>(Knock(socket_, true)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(seen));
  }
  EXPECT_EQ(raised_, 0);
  // The listener is still up, and a request from this user is still taken.
  EXPECT_EQ(Knock(socket_, true), Seen::kTaken);
}

// An XDG_RUNTIME_DIR open to others (0755) is passed over for a folder directly under the given
// temporary path. Once it is 0700, it is returned as is.
TEST(UserRuntimeDirectoryTest, OnlyAPrivateFolderOfThisUserIsTaken) {
  testsupport::TempDir temp;
  const auto runtime = temp / "runtime";
  std::filesystem::create_directory(runtime);
  testsupport::ScopedEnvironmentVariable tmpdir("TMPDIR", temp.Path().string());
  testsupport::ScopedEnvironmentVariable xdg("XDG_RUNTIME_DIR", runtime.string());
  std::filesystem::permissions(runtime, std::filesystem::perms(0755));
  const auto fallback = UserRuntimeDirectory(temp.Path());
  EXPECT_NE(fallback, runtime);
  EXPECT_EQ(fallback.parent_path(), temp.Path());
  std::filesystem::permissions(runtime, std::filesystem::perms(0700));
  EXPECT_EQ(UserRuntimeDirectory(temp.Path()), runtime);
}

}  // namespace
}  // namespace platform
