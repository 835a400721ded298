/*
 * Drives FTP through the one libcurl easy handle an FtpSession keeps, so the control connection
 * stays open between requests. Each request calls Prepare, which resets the handle and reapplies
 * the login and time-outs. The request then sets its own options and passes a URL built by UrlFor
 * from the remembered folder to Perform, which records the outcome in errorCode_, error_ and
 * refused_. Open logs in with a request that transfers nothing, and ChangeDirectory remembers a
 * folder only after the server accepts it.
 */
#include "platform/FtpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

void InitialiseLibraryOnce() {
  static std::once_flag once;
  // call_once runs the global setup at most once, however many threads create sessions.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Each "/"-separated part escaped on its own, so that the library turns the
// parts back into exactly these bytes.
std::string EscapePath(CURL* curl, std::string_view path) {
  std::string escaped;
  size_t start = 0;
  // "<=" lets the part after the last slash be handled even when it is empty. "a/" gives "a", then
  // "/", then nothing, and "a b/c" becomes "a%20b/c".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto part = path.substr(start, end - start);
    char* text = curl_easy_escape(curl, part.data(), static_cast<int>(part.size()));
    if (text != nullptr) {
      escaped += text;
      curl_free(text);
    }
    if (end < path.size()) escaped += '/';
    start = end + 1;
  }
  return escaped;
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // A carriage return or line feed in a name would end the FTP command line and begin another.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A name that stays in the current folder and cannot smuggle a second command.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos && !HasControlCharacter(name);
}

size_t DiscardBody(char*, size_t size, size_t count, void*) {
  // Bodies such as listings are dropped. Returning the whole size tells the library that
  // everything was taken; any other value aborts the transfer.
  return size * count;
}

struct MemoryReader {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
};

size_t ReadMemory(char* buffer, size_t size, size_t count, void* user) {
  auto* reader = static_cast<MemoryReader*>(user);
  // Copies what fits and then advances. Ten bytes through a 4-byte buffer go out as 4, 4 and 2,
  // then 0, which ends the upload.
  size_t length = std::min(size * count, reader->bytes.size() - reader->offset);
  std::memcpy(buffer, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return length;
}

size_t ReadFile(char* buffer, size_t size, size_t count, void* user) {
  auto* file = static_cast<std::FILE*>(user);
  size_t length = std::fread(buffer, 1, size * count, file);
  // Zero without an error means end of file and ends the upload. On a read error, aborting fails
  // the request rather than sending a short file.
  if (length == 0 && std::ferror(file) != 0) return CURL_READFUNC_ABORT;
  return length;
}

}  // namespace

struct FtpSession::Handle {
  CURL* curl = nullptr;
  curl_slist* commands = nullptr;
  // Registered with the library in SetCommonOptions, where it receives the detailed message of a
  // failed request.
  char error[CURL_ERROR_SIZE] = {};

  ~Handle() {
    curl_slist_free_all(commands);
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

std::unique_ptr<FtpSession> FtpSession::Create() {
  InitialiseLibraryOnce();
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  // Gives nothing when the library cannot make a handle.
  if (handle->curl == nullptr) return nullptr;
  return std::unique_ptr<FtpSession>(new FtpSession(std::move(handle)));
}

FtpSession::FtpSession(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

FtpSession::~FtpSession() = default;

std::string FtpSession::UrlFor(std::string_view folder, std::string_view name) const {
  std::string url = "ftp://" + login_.host + ":" + std::to_string(login_.port) + "/";
  if (!folder.empty() && folder.front() == '/') {
    // "%2F" makes the library change to the folder from the root, not from the login folder.
    url += "%2F";
    folder.remove_prefix(1);
  }
  url += EscapePath(handle_->curl, folder);
  url += EscapePath(handle_->curl, name);
  return url;
}

// Runs one request on the session's connection with the options the caller set
// after Prepare; the connection stays open between requests.
bool FtpSession::Perform(const std::string& url) {
  CURL* curl = handle_->curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Cleared so that a message left by an earlier request is not reported for this one.
  handle_->error[0] = '\0';
  CURLcode code = curl_easy_perform(curl);
  // The quote list belongs to the handle and is only needed for this one request.
  curl_slist_free_all(handle_->commands);
  handle_->commands = nullptr;
  // refused_ separates answers the server gave (upload, access, missing file, quote command or
  // login refused) from failures to reach the server or talk to it.
  refused_ = code == CURLE_UPLOAD_FAILED || code == CURLE_REMOTE_ACCESS_DENIED ||
             code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_QUOTE_ERROR ||
             code == CURLE_LOGIN_DENIED;
  if (code == CURLE_OK) {
    errorCode_ = 0;
    error_.clear();
    return true;
  }
  errorCode_ = static_cast<int>(code);
  error_ = handle_->error[0] != '\0' ? handle_->error : curl_easy_strerror(code);
  return false;
}

namespace {

void SetCommonOptions(CURL* curl, const FtpLogin& login, char* errorBuffer) {
  // Resetting drops the options of the previous request, such as upload or no-body, while keeping
  // the open connection.
  curl_easy_reset(curl);
  // Never verbose: the library would print the PASS command.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  // Time-outs run without signals, which matters when several threads use the library.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_USERNAME, login.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.c_str());
  // One CWD to the whole folder path, rather than one per path part.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  long milliseconds = std::max<long>(1, static_cast<long>(login.timeout.count()));
  // Seconds round up: 1500 ms gives a 2 s response time-out, and a time-out of 0 becomes 1 ms and
  // 1 s.
  long seconds = std::max<long>(1, (milliseconds + 999) / 1000);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  // A transfer slower than 1 byte per second for that many seconds is aborted.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  // "-": the server connects back to the address of the control connection.
  if (!login.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
}

}  // namespace

bool FtpSession::RefuseName(std::string_view name) {
  // -1 marks a refusal made here, before anything was sent.
  errorCode_ = -1;
  refused_ = false;
  error_ = "not a plain file name: " + std::string(name);
  return false;
}

bool FtpSession::Prepare() {
  // The handle is null after Close until Open makes a new one.
  if (handle_->curl == nullptr) {
    errorCode_ = static_cast<int>(CURLE_FAILED_INIT);
    refused_ = false;
    error_ = "no FTP session";
    return false;
  }
  SetCommonOptions(handle_->curl, login_, handle_->error);
  return true;
}

bool FtpSession::Open(const FtpLogin& login) {
  Close();
  // Close leaves the handle null. A session whose Open failed keeps its handle and reuses it.
  if (handle_->curl == nullptr) handle_->curl = curl_easy_init();
  login_ = login;
  folder_.clear();
  if (!Prepare()) return false;
  // With no body, the request only logs in and reaches the login folder, and transfers nothing.
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  open_ = Perform(UrlFor("", ""));
  return open_;
}

bool FtpSession::ChangeDirectory(std::string_view path) {
  if (HasControlCharacter(path)) return RefuseName(path);
  std::string folder(path);
  // A trailing slash makes the library treat the last part as a folder, so "pub" becomes "pub/".
  // An empty path stays empty and leads to the login folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!Prepare()) return false;
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  if (!Perform(UrlFor(folder, ""))) return false;
  // Remembered only after the server accepted the change, so a failed call keeps the previous
  // folder.
  folder_ = folder;
  return true;
}

bool FtpSession::Delete(std::string_view name) {
  if (!IsPlainName(name)) return RefuseName(name);
  if (!Prepare()) return false;
  curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
  // Sent after the change to the current folder, so the bare name is enough.
  handle_->commands = curl_slist_append(nullptr, ("DELE " + std::string(name)).c_str());
  // Post-quote commands run after the main part of the request, which here is the change to
  // folder_.
  curl_easy_setopt(handle_->curl, CURLOPT_POSTQUOTE, handle_->commands);
  return Perform(UrlFor(folder_, ""));
}

bool FtpSession::PutFile(const std::filesystem::path& local, std::string_view name) {
  if (!IsPlainName(name)) return RefuseName(name);
  if (!Prepare()) return false;
  // Only a regular file is sent: a link or a FIFO put in its place could send
  // without end, or never.
  int fd = ::open(local.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  std::FILE* file = nullptr;
  // fdopen takes over the descriptor, so from here on only fclose closes it.
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    if (fd >= 0) ::close(fd);
    errorCode_ = -1;
    refused_ = false;
    error_ = "cannot open " + local.string() + " as a regular file";
    return false;
  }
  curl_easy_setopt(handle_->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle_->curl, CURLOPT_READFUNCTION, ReadFile);
  curl_easy_setopt(handle_->curl, CURLOPT_READDATA, file);
  // The size from fstat is announced to the server, and the read callback then sends until end of
  // file.
  curl_easy_setopt(handle_->curl, CURLOPT_INFILESIZE_LARGE,
                   static_cast<curl_off_t>(status.st_size));
  bool sent = Perform(UrlFor(folder_, name));
  // Closed only after Perform, because the read callback reads from it for the whole request.
  std::fclose(file);
  return sent;
}

bool FtpSession::Write(std::string_view name, std::span<const uint8_t> bytes) {
  if (!IsPlainName(name)) return RefuseName(name);
  // The reader lives in this stack frame, and the library uses it only during Perform below.
  MemoryReader reader{bytes};
  if (!Prepare()) return false;
  curl_easy_setopt(handle_->curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle_->curl, CURLOPT_READFUNCTION, ReadMemory);
  curl_easy_setopt(handle_->curl, CURLOPT_READDATA, &reader);
  curl_easy_setopt(handle_->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  return Perform(UrlFor(folder_, name));
}

void FtpSession::Close() {
  if (!open_) return;
  open_ = false;
  // Cleaning the handle up sends QUIT on the open connection; Open makes a fresh one.
  curl_easy_cleanup(handle_->curl);
  handle_->curl = nullptr;
}

}  // namespace platform
