/*
 * Runs the sessions of the two FTP workers and picks the remote names and logins they use. Each
 * worker's constructor starts its thread last, after every field the thread reads is set. The
 * thread calls Execute, which hands a SessionWork to InScaleSession; that creates the session,
 * logs in within the retry window, runs the worker's step and closes the session. WaitFor and the
 * destructor both join the thread, so result_ is read only after the thread has written it. The
 * pictures worker stops at its first failure, while the CSV worker tries every file and reports a
 * failure at the end.
 */
#include "configurator/data/FtpWorkers.h"

#include <exception>
#include <functional>
#include <span>

#include "common/CodePages.h"
#include "configurator/data/DeviceModels.h"
#include "platform/RegularFile.h"
#include "scaleproto/ModelTraits.h"

namespace configurator {

namespace {

namespace fs = std::filesystem;

// The largest picture or logo that is read into memory for its upload.
constexpr uint64_t kMaxPictureBytes = 16 << 20;

// What an FTP worker answers when it gets no session, and what it does in one.
template <class Result>
struct SessionWork {
  bool passive;
  // These are the three failure codes a worker reports: no session object, no login within the
  // retry window, and a std::exception raised during login or work.
  Result noClient;
  Result noSession;
  Result raised;
  std::function<Result(platform::FtpSession&)> work;
};

// Logs in (a failed login is tried again within the retry window), works and
// closes the session whatever happened; no exception leaves the worker.
template <class Result>
Result InScaleSession(const ScaleFtpTarget& target, const media::FtpAccount& account,
                      const SessionWork<Result>& steps) {
  std::unique_ptr<platform::FtpSession> session = platform::FtpSession::Create();
  // Without a session object there is nothing to open or close, so the worker answers at once.
  if (session == nullptr) return steps.noClient;
  const platform::FtpLogin login{target.host,      target.port,    account.user,
                                 account.password, target.timeout, steps.passive};
  // This stays the no-session code when every login attempt in the window fails; only the work's
  // own result replaces it.
  Result result = steps.noSession;
  try {
    if (media::TryWithinWindow(target.retry, [&] { return session->Open(login); })) {
      result = steps.work(*session);
    }
  } catch (const std::exception&) {
    result = steps.raised;
  }
  // The session is closed after success, after a failed login and after a caught std::exception
  // alike.
  session->Close();
  return result;
}

bool Exists(const fs::path& path) {
  // The error_code overload keeps an unreadable path from throwing; such a path counts as missing.
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

ImageFtpPlace ImageFtpPlaceFor(int deviceType, const FtpLogins& logins) {
  // Models flagged for RM-5800 pictures use a relative folder and their own login; every other
  // model uses the absolute common image folder.
  if (ModelOf(deviceType).rm5800Pictures) return {"image_rct/", logins.pictures5800};
  return {"/opt/pcscale/files/img/common/", logins.pictures};
}

TImageFtp::TImageFtp(ScaleFtpTarget target, ImageFtpPlace place, std::vector<FtpFile> files,
                     bool deleteMode)
    : target_(std::move(target)),
      place_(std::move(place)),
      files_(std::move(files)),
      deleteMode_(deleteMode),
      thread_([this] { Execute(); }) {}

TImageFtp::~TImageFtp() {
  if (thread_.joinable()) thread_.join();
}

ImageFtpResult TImageFtp::WaitFor() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void TImageFtp::Execute() {
  result_ = InScaleSession<ImageFtpResult>(
      target_, place_.account,
      {.passive = false,
       .noClient = ImageFtpResult::kNoClient,
       .noSession = ImageFtpResult::kNoSession,
       .raised = ImageFtpResult::kRaisedError,
       .work = [this](platform::FtpSession& session) { return Work(session); }});
}

ImageFtpResult TImageFtp::Work(platform::FtpSession& session) const {
  std::string folder = place_.folder;
  // Backslashes become slashes, so a folder written in Windows form still names the remote folder;
  // for example "a\b/" becomes "a/b/".
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  // A folder that cannot be entered ends the work before any file is deleted or written.
  if (!session.ChangeDirectory(folder)) return ImageFtpResult::kNoFolder;
  for (const FtpFile& file : files_) {
    ImageFtpResult written = WriteFile(session, file);
    if (written != ImageFtpResult::kDone) return written;
  }
  return ImageFtpResult::kDone;
}

// The local file is read before the remote one is deleted, so that a file
// that cannot be read leaves the scale's picture in place.
ImageFtpResult TImageFtp::WriteFile(platform::FtpSession& session, const FtpFile& file) const {
  const std::string remote = common::ConvertCyrillic(file.remote, common::kWin1251ToIso);
  std::string content;
  if (!deleteMode_) {
    platform::RegularFileRead read = platform::ReadRegularFile(
        file.local, {.maxBytes = kMaxPictureBytes, .refuseWhileWritten = false});
    if (read.status != platform::ReadStatus::kRead) return ImageFtpResult::kFileNotWritten;
    content = std::move(read.bytes);
  }
  // A picture that is not on the scale is no error.
  session.Delete(remote);
  // In delete mode the delete is the whole job, and its outcome is not checked.
  if (deleteMode_) return ImageFtpResult::kDone;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  // Each write is retried within the same window as the login. The bytes stay in content for every
  // attempt.
  return media::TryWithinWindow(target_.retry, [&] { return session.Write(remote, bytes); })
             ? ImageFtpResult::kDone
             : ImageFtpResult::kFileNotWritten;
}

media::FtpAccount Ftp120AccountFor(int deviceType, const FtpLogins& logins) {
  // The login follows the FTP family in the model's traits: the 5800 family gets the 5800 login,
  // and any other family gets the common one.
  return scalelink::TraitsOf(deviceType).ftp->family == media::FtpFamily::k5800 ? logins.files5800
                                                                                : logins.files;
}

std::vector<FtpFile> LabelFormatPuts(const fs::path& f34, const fs::path& f35, const fs::path& f38,
                                     bool new5800Format) {
  // If any one file is missing, the list is empty, so no partial set of label formats is ever put.
  if (!Exists(f34) || !Exists(f35) || !Exists(f38)) return {};
  // The new 5800 format changes the names of the first two files; the text file keeps its name
  // either way.
  if (new5800Format) return {{f34, "prd0uall.csv"}, {f35, "pfd0uall.csv"}, {f38, "tex0uall.csv"}};
  return {{f34, "prf0uall.csv"}, {f35, "pff0uall.csv"}, {f38, "tex0uall.csv"}};
}

TFTP120Uploader::TFTP120Uploader(ScaleFtpTarget target, media::FtpAccount account,
                                 std::vector<FtpFile> files, bool deleteFirst)
    : target_(std::move(target)),
      account_(std::move(account)),
      files_(std::move(files)),
      deleteFirst_(deleteFirst),
      thread_([this] { Execute(); }) {}

TFTP120Uploader::~TFTP120Uploader() {
  if (thread_.joinable()) thread_.join();
}

Ftp120Result TFTP120Uploader::WaitFor() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void TFTP120Uploader::Execute() {
  result_ = InScaleSession<Ftp120Result>(
      target_, account_,
      {.passive = true,
       .noClient = Ftp120Result::kNoClient,
       .noSession = Ftp120Result::kNoSession,
       .raised = Ftp120Result::kPutFailed,
       .work = [this](platform::FtpSession& session) { return PutFiles(session); }});
}

Ftp120Result TFTP120Uploader::PutFiles(platform::FtpSession& session) const {
  // The old file goes first: the scale takes the new one only then.
  if (deleteFirst_ && !files_.empty()) session.Delete(files_.front().remote);
  Ftp120Result result = Ftp120Result::kDone;
  for (const FtpFile& file : files_) {
    // A file missing on this machine is skipped without error. A failed put marks the result but
    // the loop goes on, so later files are still tried.
    if (Exists(file.local) && !session.PutFile(file.local, file.remote)) {
      result = Ftp120Result::kPutFailed;
    }
  }
  return result;
}

}  // namespace configurator
