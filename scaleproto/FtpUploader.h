#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FtpClient.h"
#include "platform/IniFile.h"
#include "scaleproto/FtpFacts.h"
#include "scaleproto/Pictures.h"

namespace media {

enum class UploadKind : uint8_t {
  kPictures = 6,
  kKeyboardPictures = 7,  // internal: remote files are written without retries
  kCsvFiles = 15,
  kTimeFile = 16,
};

// A keyboard group that names a picture.
struct GroupPicture {
  int groupNumber = 0;
  std::string pictureFile;  // Windows-1251
  int pictureIndex = 0;     // zero-based count among the groups with a picture
};

// What every upload reads from the settings, and the pauses, which tests shorten.
struct FtpUploadSettings {
  uint16_t port = 21;                         // SERVER_PARAMETERS FtpPort
  std::chrono::milliseconds timeout{100000};  // FtpTimeout seconds
  bool deleteFtl5800File = true;              // DeleteFtl5800File
  bool imageSize150x180 = true;               // ImageSize150x180
  uint64_t maxPictureBytes = 16 << 20;        // MaxPictureFileSize
  bool showButtonNumber = false;              // SM5500ShowButtonNumber
  int buttonNumberSize = 12;                  // SM5500ButtonNumberSize
  FtpAccounts accounts;
  std::filesystem::path temporaryDirectory;  // where the scale threads write the CSV files
  std::chrono::milliseconds retryPause{500};
  std::chrono::milliseconds retryWindow{5000};
  std::chrono::milliseconds groupFilePause{1000};
  std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
  };
};

// One FTP operation against one scale, run on a thread of its own that starts
// at once. The creator calls WaitFor and reads the result; 0 is success, else
// the first result code that went wrong. The lists are borrowed: they must
// live until WaitFor has returned.
class TFTPUploader {
 public:
  // Pictures of the export directory, converted by the batch: each goes to every
  // PLU picture folder; one that could not be converted fails the operation.
  static std::unique_ptr<TFTPUploader> CreateForPictures(const std::vector<ExportPicture>& pictures,
                                                         const FtpFacts& facts, bool twoGroupMode,
                                                         std::string host,
                                                         FtpUploadSettings settings);
  // kCsvFiles and kTimeFile need no directories or lists; kPictures sends the
  // keyboard's group and key pictures. PluPictures and ButtonNumbers hold
  // "PLU=value" entries, paired by position.
  static std::unique_ptr<TFTPUploader> Create(
      UploadKind kind, bool deleteAll, const FtpFacts& facts,
      std::filesystem::path commonPicturesDir, std::filesystem::path picturesDir, std::string host,
      const std::vector<GroupPicture>& groups, const std::vector<std::string>& pluPictures,
      const std::vector<std::string>& buttonNumbers, FtpUploadSettings settings);
  ~TFTPUploader();
  TFTPUploader(const TFTPUploader&) = delete;
  TFTPUploader& operator=(const TFTPUploader&) = delete;

  // Waits for the end of the operation and gives its result code.
  int32_t WaitFor();
  int32_t ErrorCode() const { return errorCode_; }
  // What the FTP session said when the first failure came; read after WaitFor.
  const std::string& Reason() const { return reason_; }

 private:
  TFTPUploader(UploadKind kind, const FtpFacts& facts, std::string host,
               FtpUploadSettings settings);
  void Start();
  void Execute();

  // Keeps the first failure: later steps may fail because of it.
  void Fail(int32_t code);
  bool OpenInternet();
  bool OpenSession(const FtpAccount& account);
  void CloseSession();
  // Opens a session, runs the work in it and closes it again.
  void InSession(const FtpAccount& account, const std::function<void()>& work);
  bool ChangeRemoteDir(std::string_view path);
  // Writes a remote file; retried within the retry window unless kKeyboardPictures.
  bool WriteRemoteFile(const std::string& name, const std::vector<uint8_t>& bytes);
  bool PutLocalFile(const std::filesystem::path& local, std::string_view name);

  void UploadCsvFiles();
  void UploadTimeFile();
  void WritePictures2GroupMode();
  void WriteExportPictures();
  // Pictures of the keyboard are read only when they are regular files within the bound.
  platform::ReadRules PictureReadRules() const;
  bool IsPictureFile(const std::filesystem::path& path) const;
  bool WriteKeyboardPictures();
  bool WriteGroupPictures(const std::optional<std::filesystem::path>& fallback);
  bool WriteKeyPictures(const std::optional<std::filesystem::path>& fallback);
  std::optional<std::vector<uint8_t>> KeyPicture(size_t entry, const std::filesystem::path& file);

  UploadKind kind_;
  const FtpFacts& facts_;
  std::string host_;
  FtpUploadSettings settings_;
  bool twoGroupMode_ = false;
  bool deleteAll_ = false;
  const std::vector<ExportPicture>* exportPictures_ = nullptr;
  const std::vector<GroupPicture>* groups_ = nullptr;
  const std::vector<std::string>* pluPictures_ = nullptr;
  const std::vector<std::string>* buttonNumbers_ = nullptr;
  std::filesystem::path picturesDir_;
  std::filesystem::path commonPicturesDir_;
  std::unique_ptr<platform::FtpSession> session_;
  bool sessionOpen_ = false;
  int32_t errorCode_ = 0;
  std::string reason_;
  std::thread thread_;
};

}  // namespace media
