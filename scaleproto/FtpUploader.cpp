/*
 * Uploads CSV files, a time file or pictures to one scale over FTP, on a thread of its own. A
 * factory function stores the settings and the addresses of the caller's lists, then starts the
 * thread. Execute picks the work by kind and runs it inside a session whose account depends on the
 * model family. WaitFor joins the thread and returns the recorded result code. Failures go through
 * Fail, which keeps only the first code and the session's reason for it. Most steps go on after a
 * failed file.
 */
#include "scaleproto/FtpUploader.h"

#include <algorithm>
#include <exception>

#include "common/Cp1251.h"
#include "scaleproto/FtpRetry.h"
#include "scaleproto/LogSink.h"
#include "scaleproto/Pictures.h"
#include "scaleproto/ResultCode.h"

namespace media {

namespace {

namespace fs = std::filesystem;
using scalelink::kLogError;
using scalelink::kLogFtpTrace;
using scalelink::kLogTrace;
using scalelink::kLogWarning;
using scalelink::WriteLog;

// File names and folders are Windows-1251 bytes; the log is UTF-8.
std::string ForLog(const fs::path& path) {
  return common::Cp1251ToUtf8(path.string());
}

// For "12=apple.bmp" this gives "12"; with no '=', find returns npos and the whole entry comes
// back.
std::string KeyOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// For "12=apple.bmp" this gives "apple.bmp"; with no '=' it gives an empty string.
std::string ValueOf(const std::string& entry) {
  size_t equals = entry.find('=');
  return equals == std::string::npos ? std::string() : entry.substr(equals + 1);
}

bool IsNonEmptyFile(const fs::path& path) {
  std::error_code error;
  // The error_code forms never throw; a failed file_size returns a huge value, which the final
  // !error check turns into false.
  return fs::is_regular_file(path, error) && fs::file_size(path, error) > 0 && !error;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

TFTPUploader::TFTPUploader(UploadKind kind, const FtpFacts& facts, std::string host,
                           FtpUploadSettings settings)
    : kind_(kind), facts_(facts), host_(std::move(host)), settings_(std::move(settings)) {}

std::unique_ptr<TFTPUploader> TFTPUploader::CreateForPictures(
    const std::vector<ExportPicture>& pictures, const FtpFacts& facts, bool twoGroupMode,
    std::string host, FtpUploadSettings settings) {
  std::unique_ptr<TFTPUploader> uploader(
      new TFTPUploader(UploadKind::kPictures, facts, std::move(host), std::move(settings)));
  // Only the address is kept, so the caller's list must outlive the thread, that is, until WaitFor
  // or destruction.
  uploader->exportPictures_ = &pictures;
  uploader->twoGroupMode_ = twoGroupMode;
  // Start comes last because the thread reads every field set above.
  uploader->Start();
  return uploader;
}

std::unique_ptr<TFTPUploader> TFTPUploader::Create(
    UploadKind kind, bool deleteAll, const FtpFacts& facts, fs::path commonPicturesDir,
    fs::path picturesDir, std::string host, const std::vector<GroupPicture>& groups,
    const std::vector<std::string>& pluPictures, const std::vector<std::string>& buttonNumbers,
    FtpUploadSettings settings) {
  std::unique_ptr<TFTPUploader> uploader(
      new TFTPUploader(kind, facts, std::move(host), std::move(settings)));
  uploader->deleteAll_ = deleteAll;
  uploader->commonPicturesDir_ = std::move(commonPicturesDir);
  uploader->picturesDir_ = std::move(picturesDir);
  // These lists are also held by address and must stay alive until the thread has been joined.
  uploader->groups_ = &groups;
  uploader->pluPictures_ = &pluPictures;
  uploader->buttonNumbers_ = &buttonNumbers;
  uploader->Start();
  return uploader;
}

TFTPUploader::~TFTPUploader() {
  // Destruction waits for an upload still running.
  if (thread_.joinable()) thread_.join();
}

void TFTPUploader::Start() {
  thread_ = std::thread([this] { Execute(); });
}

int32_t TFTPUploader::WaitFor() {
  if (thread_.joinable()) thread_.join();
  return errorCode_;
}

void TFTPUploader::Execute() {
  try {
    switch (kind_) {
      case UploadKind::kCsvFiles:
        UploadCsvFiles();
        break;
      case UploadKind::kTimeFile:
        UploadTimeFile();
        break;
      default:
        // Every kind other than the two above is a picture upload with the picture account.
        InSession(settings_.accounts.ForPictures(facts_.family), [this] {
          if (twoGroupMode_) {
            WritePictures2GroupMode();
          } else {
            WriteKeyboardPictures();
          }
        });
        break;
    }
  } catch (const std::exception& error) {
    // An exception becomes a transfer failure, unless an earlier failure was already recorded.
    Fail(scalelink::kResultFtpTransfer);
    WriteLog(std::string("FTPINTERNALERROR:") + error.what(), kLogError);
  }
  // Runs after an exception too, so no session is left open.
  CloseSession();
}

void TFTPUploader::Fail(int32_t code) {
  // First failure wins: later calls keep the first code and reason.
  if (errorCode_ != 0) return;
  errorCode_ = code;
  if (session_) reason_ = session_->LastError();
}

bool TFTPUploader::OpenInternet() {
  // A fresh session object for each session; a null one counts as a connect failure.
  session_ = platform::FtpSession::Create();
  if (session_ == nullptr) Fail(scalelink::kResultFtpConnect);
  return session_ != nullptr;
}

bool TFTPUploader::OpenSession(const FtpAccount& account) {
  platform::FtpLogin login{host_, settings_.port, account.user, account.password,
                           settings_.timeout};
  // The sleep is settings_.pause, so tests can replace the waiting along with the times.
  const FtpRetryTiming timing{settings_.retryPause, settings_.retryWindow, settings_.pause};
  if (!TryWithinWindow(timing, [&] { return session_->Open(login); })) {
    Fail(scalelink::kResultFtpSession);
    WriteLog("FTPOPENSESSION_ERR on " + host_ +
                 " ext. info:" + std::to_string(session_->LastErrorCode()),
             kLogError);
    return false;
  }
  // Tells CloseSession whether Close must be called.
  sessionOpen_ = true;
  return true;
}

void TFTPUploader::CloseSession() {
  if (sessionOpen_) session_->Close();
  sessionOpen_ = false;
  session_.reset();
}

void TFTPUploader::InSession(const FtpAccount& account, const std::function<void()>& work) {
  // The work runs only when both steps succeed; the session is closed either way.
  if (OpenInternet() && OpenSession(account)) work();
  CloseSession();
}

bool TFTPUploader::ChangeRemoteDir(std::string_view path) {
  std::string folder(path);
  // Backslashes become slashes, so "\img\plu\" is sent as "/img/plu/".
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  if (session_->ChangeDirectory(folder)) return true;
  WriteLog("FTPINTERNALERROR:не удалось выбрать папку на весах", kLogError);
  return false;
}

bool TFTPUploader::WriteRemoteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto started = std::chrono::steady_clock::now();
  for (;;) {
    if (session_->Write(name, bytes)) return true;
    // Only a refusal is tried again; any other write failure fails at once.
    if (!session_->LastFailureWasRefusal()) {
      Fail(scalelink::kResultFtpTransfer);
      WriteLog("FTPINTERNALERROR: не удалось записать файл на весы", kLogError);
      return false;
    }
    // kind_ is kKeyboardPictures once WriteKeyboardPictures has run; in that mode a refusal is
    // never retried. Other kinds pause first, then retry while no more than retryWindow has passed
    // since the first write.
    bool retry = kind_ != UploadKind::kKeyboardPictures;
    if (retry) {
      settings_.pause(settings_.retryPause);
      retry = std::chrono::steady_clock::now() - started <= settings_.retryWindow;
    }
    if (!retry) {
      Fail(scalelink::kResultFtpTransfer);
      WriteLog("FTPINTERNALERROR:не удалось открыть файл", kLogError);
      return false;
    }
  }
}

bool TFTPUploader::PutLocalFile(const fs::path& local, std::string_view name) {
  if (session_->PutFile(local, name)) {
    WriteLog(ForLog(local) + " - OK:" + host_, kLogFtpTrace);
    return true;
  }
  // The caller decides whether to go on; the failure is already recorded.
  Fail(scalelink::kResultFtpTransfer);
  WriteLog("Ftp put " + ForLog(local) + " failed: " + std::to_string(session_->LastErrorCode()),
           kLogFtpTrace);
  WriteLog("FtpPutFile" + ForLog(local) + "error:" + host_, kLogFtpTrace);
  return false;
}

void TFTPUploader::UploadCsvFiles() {
  bool first = true;
  // Each existing file gets its own session. Missing or empty files are skipped without
  // connecting.
  for (std::string_view name : facts_.uploadOrder) {
    // The first entry of the order counts as the PLU file. If that file is missing, no later file
    // takes its place.
    bool isPluFile = first;
    first = false;
    fs::path local = settings_.temporaryDirectory / (host_ + std::string(name));
    if (!IsNonEmptyFile(local)) continue;
    InSession(settings_.accounts.ForData(facts_.family), [&] {
      // The result of this delete is ignored.
      if (isPluFile && settings_.deleteFtl5800File) session_->Delete("FTL0UALL.CSV");
      if (name == facts_.keyFile || name == facts_.groupFile) {
        WriteLog("Ftp delete " + std::string(name) + " from the scales", kLogTrace);
        // A failed delete is only logged; the put is still tried.
        if (!session_->Delete(name)) {
          WriteLog("Ftp deleting " + std::string(name) +
                       " from the scales failed :" + session_->LastError(),
                   kLogError);
        }
      }
      if (isPluFile && deleteAll_ && facts_.deletePluFileForAll) {
        WriteLog("5800.Deleting plu file (by command ALL)", kLogTrace);
        session_->Delete(name);
      }
      if (name == facts_.groupFile && facts_.pauseBeforeGroupFile) {
        settings_.pause(settings_.groupFilePause);
      }
      // A failed put is recorded, but the loop goes on to the next file.
      PutLocalFile(local, name);
    });
  }
}

void TFTPUploader::UploadTimeFile() {
  // Each scale thread writes its own time file, so parallel loads never share one.
  fs::path local = settings_.temporaryDirectory / (host_ + std::string(facts_.timeFile));
  InSession(settings_.accounts.ForData(facts_.family), [&] {
    // Without a local time file, the session opens and closes with nothing put.
    if (Exists(local)) PutLocalFile(local, facts_.timeFile);
  });
}

void TFTPUploader::WritePictures2GroupMode() {
  WriteLog("TFTPUploader.WritePictures2GroupMode entered", kLogTrace);
  WriteExportPictures();
  WriteLog("TFTPUploader.WritePictures2GroupMode finished", kLogTrace);
}

void TFTPUploader::WriteExportPictures() {
  for (const ExportPicture& picture : *exportPictures_) {
    // Its fault was logged when it was read; the scale still gets the others.
    if (picture.fault != PictureFault::kNone) {
      // The picture's own fault code is recorded, unless an earlier failure was.
      Fail(picture.Code());
      continue;
    }
    std::string remote =
        AsciiLower(ScaleFileName(std::string(facts_.pictureNamePrefix) + picture.name));
    for (std::string_view folder : facts_.keyPictureFolders) {
      if (folder.empty()) break;
      // A folder that cannot be chosen stops every remaining picture.
      if (!ChangeRemoteDir(folder)) {
        Fail(scalelink::kResultFtpFolderPlu);
        return;
      }
      WriteLog("file: " + common::Cp1251ToUtf8(remote), kLogTrace);
      // The delete's result is ignored, so a name not yet on the scale still gets written.
      session_->Delete(remote);
      if (!WriteRemoteFile(remote, picture.jpeg)) return;
    }
  }
}

platform::ReadRules TFTPUploader::PictureReadRules() const {
  // The pictures are capped at maxPictureBytes and read even while being written.
  return {.maxBytes = settings_.maxPictureBytes, .refuseWhileWritten = false};
}

bool TFTPUploader::IsPictureFile(const fs::path& path) const {
  // Only a clean read counts; every other status means no picture.
  return platform::ProbeRegularFile(path, PictureReadRules()) == platform::ReadStatus::kRead;
}

bool TFTPUploader::WriteKeyboardPictures() {
  std::optional<fs::path> fallback = commonPicturesDir_ / "empty.bmp";
  if (!IsPictureFile(*fallback)) {
    WriteLog("File not found:" + ForLog(*fallback), kLogError);
    // Without a readable fallback, pictures that are missing or unreadable are skipped.
    fallback.reset();
  }
  // From here on, refused writes are not retried.
  kind_ = UploadKind::kKeyboardPictures;
  // If the group pictures fail, no key pictures are written.
  return WriteGroupPictures(fallback) && WriteKeyPictures(fallback);
}

bool TFTPUploader::WriteGroupPictures(const std::optional<fs::path>& fallback) {
  if (!ChangeRemoteDir(facts_.groupPictureFolder)) {
    Fail(scalelink::kResultFtpFolderGroups);
    return false;
  }
  for (const GroupPicture& group : *groups_) {
    // Groups without a picture file are skipped silently.
    if (group.pictureFile.empty()) continue;
    fs::path local = commonPicturesDir_ / group.pictureFile;
    // A name that IsPlainFileName rejects is handled like a missing file.
    if (!IsPlainFileName(group.pictureFile) || !IsPictureFile(local)) {
      WriteLog("Файл не найден:" + ForLog(local), kLogWarning);
      if (!fallback) continue;
      local = *fallback;
    }
    // With groupPictureByNumber, group number 7 goes as "7.bmp"; otherwise the running index names
    // it.
    std::string remote =
        std::to_string(facts_.groupPictureByNumber ? group.groupNumber : group.pictureIndex) +
        ".bmp";
    session_->Delete(remote);
    // The first failed put stops the remaining groups.
    if (!PutLocalFile(local, remote)) return false;
  }
  return true;
}

// The key picture as it goes to the scale: the file, or with the button's
// number drawn on it; nothing when it cannot be read or drawn on.
std::optional<std::vector<uint8_t>> TFTPUploader::KeyPicture(size_t entry, const fs::path& file) {
  std::string error;
  auto bytes = ReadPictureFile(file, PictureReadRules(), error);
  // Without button numbers, the file's bytes go unchanged.
  if (bytes && !settings_.showButtonNumber) return bytes;
  if (bytes) {
    // The number is the value after '=' in the button entry at the same index; an index beyond
    // that list draws an empty number.
    std::string number = entry < buttonNumbers_->size() ? ValueOf((*buttonNumbers_)[entry]) : "";
    bytes = DrawButtonNumber(*bytes, number, settings_.buttonNumberSize, error);
  }
  // A failed read and a failed drawing are logged alike.
  if (!bytes) WriteLog("ошибка преобразования изображения в bmp-формат:" + ForLog(file), kLogError);
  return bytes;
}

bool TFTPUploader::WriteKeyPictures(const std::optional<fs::path>& fallback) {
  // Every picture is read once and then sent to each folder.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
  for (size_t j = 0; j < pluPictures_->size(); ++j) {
    const std::string& entry = (*pluPictures_)[j];
    // Entries have the form key=file; the file is looked up in picturesDir_.
    fs::path local = picturesDir_ / ValueOf(entry);
    bool missing = !IsPlainFileName(ValueOf(entry)) || !IsPictureFile(local);
    if (missing) {
      WriteLog("File not found :" + ForLog(local), kLogError);
      if (!fallback) continue;
      local = *fallback;
    }
    auto picture = KeyPicture(j, local);
    // If a found file cannot be read or drawn on, the fallback is tried instead; this is not done
    // when the fallback was already in use.
    if (!picture && fallback && !missing) picture = KeyPicture(j, *fallback);
    if (!picture) continue;
    // The remote name is the prefix plus the key, through ScaleFileName, plus ".bmp". With prefix
    // "plu" and key "12", that is ScaleFileName("plu12") + ".bmp". Unlike the export pictures, it
    // is not lowercased.
    pictures.emplace_back(
        ScaleFileName(std::string(facts_.pictureNamePrefix) + KeyOf(entry)) + ".bmp",
        std::move(*picture));
  }
  // Every folder gets the whole set; an empty entry ends the list.
  for (std::string_view folder : facts_.keyPictureFolders) {
    if (folder.empty()) break;
    if (!ChangeRemoteDir(folder)) {
      Fail(scalelink::kResultFtpFolderPlu5800);
      return false;
    }
    for (const auto& [remote, bytes] : pictures) {
      session_->Delete(remote);
      // The first failed write stops all remaining pictures and folders.
      if (!WriteRemoteFile(remote, bytes)) return false;
    }
  }
  return true;
}

}  // namespace media
