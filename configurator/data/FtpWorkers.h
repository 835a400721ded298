#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "configurator/data/Settings.h"
#include "platform/FtpClient.h"
#include "scaleproto/FtpFacts.h"
#include "scaleproto/FtpRetry.h"

// The configurator's two FTP workers: TImageFtp puts pictures and logos into a
// scale's picture folder (active mode), TFTP120Uploader the CSV files of the
// SM 120 and the RM-5800 into the login folder (passive mode). Each serves one
// scale for one operation on a thread of its own that starts at once; the
// creator waits for it and reads its result.
namespace configurator {

// Where and how long to try; the pauses are the scales' unless a test shortens them.
struct ScaleFtpTarget {
  std::string host;
  uint16_t port = 21;
  std::chrono::milliseconds timeout{100000};  // "FtpTimeout" seconds
  media::FtpRetryTiming retry;
};

// One file of an upload: the file on this machine and its name on the scale
// (Windows-1251).
struct FtpFile {
  std::filesystem::path local;
  std::string remote;
};

enum class ImageFtpResult : int {
  kDone = 0,
  kRaisedError = 7,  // an error was raised on the way
  kNoSession = 10,
  kNoClient = 12,
  kNoFolder = 17,
  kFileNotWritten = 18,
};

// The picture folder and login of a model.
struct ImageFtpPlace {
  std::string folder;
  media::FtpAccount account;
};
ImageFtpPlace ImageFtpPlaceFor(int deviceType, const FtpLogins& logins);

class TImageFtp {
 public:
  // Writes each file in order, or in delete mode deletes each remote name;
  // the first failure ends the work.
  TImageFtp(ScaleFtpTarget target, ImageFtpPlace place, std::vector<FtpFile> files,
            bool deleteMode);
  ~TImageFtp();
  TImageFtp(const TImageFtp&) = delete;
  TImageFtp& operator=(const TImageFtp&) = delete;

  ImageFtpResult WaitFor();

 private:
  void Execute();
  ImageFtpResult Work(platform::FtpSession& session) const;
  ImageFtpResult WriteFile(platform::FtpSession& session, const FtpFile& file) const;

  ScaleFtpTarget target_;
  ImageFtpPlace place_;
  std::vector<FtpFile> files_;
  bool deleteMode_;
  ImageFtpResult result_ = ImageFtpResult::kDone;
  std::thread thread_;
};

// Results of TFTP120Uploader, which the direct uploader turns into its codes.
enum class Ftp120Result : int {
  kDone = 0,
  kNoClient = 1008,
  kNoSession = 1009,
  kPutFailed = 1012,
};

// The login of a model's CSV files.
media::FtpAccount Ftp120AccountFor(int deviceType, const FtpLogins& logins);

// The label format files of the SM 120 and the RM-5800 under their names on
// the scale; none unless all three exist.
std::vector<FtpFile> LabelFormatPuts(const std::filesystem::path& f34,
                                     const std::filesystem::path& f35,
                                     const std::filesystem::path& f38, bool new5800Format);

class TFTP120Uploader {
 public:
  // Puts every file that exists locally, in order; a failed put does not stop
  // the others. With deleteFirst, the first file is deleted on the scale
  // before anything is put (a missing one is no error).
  TFTP120Uploader(ScaleFtpTarget target, media::FtpAccount account, std::vector<FtpFile> files,
                  bool deleteFirst = false);
  ~TFTP120Uploader();
  TFTP120Uploader(const TFTP120Uploader&) = delete;
  TFTP120Uploader& operator=(const TFTP120Uploader&) = delete;

  Ftp120Result WaitFor();

 private:
  void Execute();
  Ftp120Result PutFiles(platform::FtpSession& session) const;

  ScaleFtpTarget target_;
  media::FtpAccount account_;
  std::vector<FtpFile> files_;
  bool deleteFirst_;
  Ftp120Result result_ = Ftp120Result::kDone;
  std::thread thread_;
};

}  // namespace configurator
