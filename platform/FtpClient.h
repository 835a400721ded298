#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Where and as whom to log in. The password is only handed to the FTP library,
// never put into a URL or a message.
struct FtpLogin {
  std::string host;
  uint16_t port = 21;
  std::string user;
  std::string password;
  // Bounds the connect, every reply of the server and a stalled transfer.
  std::chrono::milliseconds timeout{100000};
  // Passive: the client opens the data connections; active: the server does.
  bool passive = true;
};

// One FTP session, in passive mode unless the login asks for active mode. Paths and names are bytes
// as the server stores them (a Cyrillic name is sent in the scale's own code page). A file name is
// one plain name in the current folder: names with "/", "\", control characters, "." and ".." are
// refused before anything is sent. Every operation returns whether it worked; a failure leaves a
// number and a plain-words reason in LastErrorCode() and LastError().
class FtpSession {
 public:
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Nothing when the library could not give a handle.
  static std::unique_ptr<FtpSession> Create();

  // Connects and logs in.
  bool Open(const FtpLogin& login);
  // "/" separated; a path that begins with "/" is absolute, else it is taken
  // from the login folder. The change is checked on the server.
  bool ChangeDirectory(std::string_view path);
  bool Delete(std::string_view name);
  // Stores a local file under the name in the current folder.
  bool PutFile(const std::filesystem::path& local, std::string_view name);
  // Stores the bytes as a binary file under the name in the current folder.
  bool Write(std::string_view name, std::span<const uint8_t> bytes);
  // Says goodbye to the server; the session can be opened again.
  void Close();

  int LastErrorCode() const { return errorCode_; }
  // The server answered the last request with an error (a refused login,
  // folder, file or command), rather than the connection failing.
  bool LastFailureWasRefusal() const { return refused_; }
  const std::string& LastError() const { return error_; }

 private:
  struct Handle;
  explicit FtpSession(std::unique_ptr<Handle> handle);
  bool RefuseName(std::string_view name);
  // Sets the options every request shares; false when there is no handle.
  bool Prepare();
  std::string UrlFor(std::string_view folder, std::string_view name) const;
  bool Perform(const std::string& url);

  std::unique_ptr<Handle> handle_;
  FtpLogin login_;
  bool open_ = false;
  std::string folder_;  // current folder, "" for the login folder, else absolute and ending in "/"
  int errorCode_ = 0;
  bool refused_ = false;
  std::string error_;
};

}  // namespace platform
