#include <string>
#include <vector>

#include "configurator/data/DeviceModels.h"
#include "configurator/data/MediaLibrary.h"
#include "configurator/data/PictureRecords.h"
#include "configurator/data/UploadOperations.h"
#include "configurator/data/Uploader.h"
#include "platform/RegularFile.h"
#include "scaleproto/PicturePathRecord.h"

namespace configurator {
namespace {

// What the hidden mode leaves in ReturnValue for the first failure.
constexpr int kHiddenNoConnection = 2;
constexpr int kHiddenNotSent = 2;
constexpr int kHiddenUnreadable = 7;
constexpr int kHiddenFtpError = 19;

// The SM 700/800 finds every picture it was sent by this one record.
constexpr int32_t kPathRecordNumber = 10001;
// Far beyond any picture a scale shows; a larger file is not read at all.
constexpr uint64_t kMaxPictureFileBytes = 16 << 20;
// Deletes every picture record of the scale.
constexpr uint8_t kDeleteAllPictures[] = {0xF2, 0x37, 0x00, 0x00};

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class PicturesLoad {
 public:
  PicturesLoad(TUploader& uploader, PictureAction action)
      : uploader_(uploader),
        library_(uploader.Job().registry.programFolder),
        deleting_(action == PictureAction::kDelete) {}

  void Run() {
    uploader_.PictureSlotsToDelete().fill(false);
    uploader_.ForEachDevice(
        [this](const DeviceFields& device) { return uploader_.TargetAdmits(device); },
        [this](const DeviceFields& device) {
          uploader_.SelectDevice(device);
          Serve(device);
        });
  }

 private:
  void Serve(const DeviceFields& device) {
    switch (ModelOf(device.deviceType).pictures) {
      case PictureRoute::kFiles:
        PutFiles(device);
        break;
      case PictureRoute::kFileAndPathRecord:
        if (deleting_) {
          DeleteFiles();
        } else {
          LoadPicturesByPathRecord(device);
        }
        break;
      case PictureRoute::kPixelRecords:
      case PictureRoute::kTextRecords:
        if (deleting_) {
          DeleteRecords();
        } else {
          LoadRecords(device);
        }
        break;
      case PictureRoute::kNone:
        break;
    }
  }

  PictureRoute Route() const { return ModelOf(uploader_.DeviceType()).pictures; }

  static bool AllPicturesForm(const DeviceFields& device) { return device.pictIndex[10] != -1; }

  // The chosen pictures with their scale slots; in the all-pictures form every
  // library slot the device holds a number for, slot n on scale slot n + 1.
  std::vector<DevicePicture> PicturesOf(const DeviceFields& device) const {
    if (!AllPicturesForm(device)) {
      return PictureFiles(library_, device, uploader_.Settings().img10);
    }
    std::vector<DevicePicture> all;
    for (int slot = 0; slot < kLibraryPictureSlots; ++slot) {
      if (device.pictIndex.at(static_cast<size_t>(slot)) >= 0) {
        all.push_back({library_.PictureFile(slot), slot + 1});
      }
    }
    return all;
  }

  std::filesystem::path ForThisDevice(const std::filesystem::path& file) const {
    return PictureForDevice(file, uploader_.DeviceType(), uploader_.TemporaryFolder());
  }

  void Fail(int hiddenCode) {
    if (uploader_.Job().hidden) uploader_.SetReturnValue(hiddenCode);
  }

  bool Connect() {
    if (uploader_.Connect(true)) return true;
    Fail(kHiddenNoConnection);
    return false;
  }

  // The image FTP uploader's result; without an FTP side, the result of a
  // client that could not be opened.
  int PutImages(const std::vector<FtpFile>& files, bool deleteMode) {
    if (!uploader_.Tools().ftp) {
      uploader_.Log("no FTP uploads here: no picture goes to " + uploader_.Address());
      return static_cast<int>(ImageFtpResult::kNoClient);
    }
    return uploader_.Tools().ftp->PutImages(uploader_.Settings(), uploader_.Address(),
                                            uploader_.DeviceType(), files, deleteMode);
  }

  static std::vector<FtpFile> EverySlotName() {
    std::vector<FtpFile> names;
    for (int slot = 1; slot <= TUploader::kPictureSlots; ++slot) {
      names.push_back({{}, SlotFileName(slot)});
    }
    return names;
  }

  // A failure of a Linux-based scale ends the whole operation.
  void PutFiles(const DeviceFields& device) {
    std::vector<FtpFile> files;
    if (deleting_) {
      files = EverySlotName();
    } else {
      for (const DevicePicture& picture : PicturesOf(device)) {
        files.push_back({ForThisDevice(picture.file), SlotFileName(picture.scaleSlot)});
      }
    }
    const int result = PutImages(files, deleting_);
    if (result != 0) {
      uploader_.Log("Upload picture(4) ftp error:" + std::to_string(result));
      uploader_.Report(UploadCode::kFtpError);
      uploader_.SetReturnValue(kHiddenFtpError);
      uploader_.StopDeviceLoop();
      return;
    }
    uploader_.Report(UploadCode::kDone);
  }

  // The SM 700/800 deletes its slot files as the Linux-based scales do; no
  // record names a picture that is gone.
  void DeleteFiles() {
    const int result = PutImages(EverySlotName(), true);
    if (result != 0) {
      uploader_.Log("Upload picture(2) ftp error:" + std::to_string(result));
      uploader_.Report(UploadCode::kFtpError);
      uploader_.SetReturnValue(kHiddenFtpError);
      return;
    }
    uploader_.Report(UploadCode::kDone);
  }

  // Each picture goes by FTP as it stands, then a connection of its own
  // carries the record that names it.
  void LoadPicturesByPathRecord(const DeviceFields& device) {
    for (const DevicePicture& picture : PicturesOf(device)) {
      if (uploader_.Job().hidden && uploader_.ReturnValue() != 0) return;
      const std::string name = SlotFileName(picture.scaleSlot);
      const int result = PutImages({{picture.file, name}}, false);
      if (result != 0) {
        uploader_.Log("Upload picture(2) ftp error:" + std::to_string(result));
        uploader_.Report(UploadCode::kFtpError);
        uploader_.SetReturnValue(kHiddenFtpError);
        return;
      }
      if (!Connect()) continue;
      SendPathRecord(name);
      uploader_.Disconnect();
    }
  }

  void SendPathRecord(const std::string& name) {
    const std::optional<std::string> record = scalelink::PicturePathRecord(kPathRecordNumber, name);
    if (!record) {
      uploader_.Report(UploadCode::kInternalError);
      return;
    }
    uploader_.Records() = {*record};
    uploader_.SetRecordKind(RecordKind::kPictures);
    if (uploader_.SendRecordList()) {
      uploader_.Report(UploadCode::kDone);
      return;
    }
    uploader_.Log("Upload picture(3) ftp error");
    uploader_.Report(UploadCode::kFtpError);
    Fail(kHiddenNotSent);
  }

  void DeleteRecords() {
    if (!Connect()) return;
    if (uploader_.SendCommand(kDeleteAllPictures) == scalelink::kReplyAck) {
      uploader_.Report(UploadCode::kDone);
    } else {
      uploader_.Log("Upload picture(5)");
      uploader_.Report(UploadCode::kFtpError);
    }
    uploader_.Disconnect();
  }

  void LoadRecords(const DeviceFields& device) {
    if (!Connect()) return;
    if (LoadPictureRecords(device)) {
      if (Route() == PictureRoute::kTextRecords) {
        uploader_.Report(UploadCode::kDone);
      } else {
        uploader_.DeletePictureRecords();
        if (uploader_.SendRecordList()) {
          uploader_.Report(UploadCode::kDone);
        } else {
          uploader_.Report(UploadCode::kSocketError);
          Fail(kHiddenNotSent);
        }
      }
    }
    uploader_.Disconnect();
  }

  // The records of every picture of the device, or for the SM 120 each
  // picture sent at once; true when every picture was handled. A picture
  // that cannot be read is reported 7: in the all-pictures form the next
  // slot is still tried.
  bool LoadPictureRecords(const DeviceFields& device) {
    uploader_.Records().clear();
    uploader_.SetRecordKind(RecordKind::kPictures);
    auto& marks = uploader_.PictureSlotsToDelete();
    marks.fill(false);
    const bool allForm = AllPicturesForm(device);
    const bool textRecords = Route() == PictureRoute::kTextRecords;
    bool whole = true;
    for (const DevicePicture& picture : PicturesOf(device)) {
      const std::filesystem::path file = ForThisDevice(picture.file);
      const platform::RegularFileRead read = platform::ReadRegularFile(
          file, {.maxBytes = kMaxPictureFileBytes, .refuseWhileWritten = false});
      if (read.status != platform::ReadStatus::kRead) {
        Unreadable(file, "it cannot be read");
        if (!textRecords || !allForm) return false;
        whole = false;
        continue;
      }
      if (textRecords) {
        const std::optional<PictureBits> bits = ReadPictureBits(AsBytes(read.bytes));
        if (!bits) {
          Unreadable(file, "its header is not that of a monochrome picture");
          if (!allForm) return false;
          whole = false;
          continue;
        }
        if (!uploader_.SendTextRecord(ModelOf(uploader_.DeviceType()).pictureFile,
                                      PictureTextRecord(picture.scaleSlot, *bits))) {
          Fail(kHiddenNotSent);
          return false;
        }
        continue;
      }
      if (!allForm) marks.at(static_cast<size_t>(picture.scaleSlot)) = true;
      std::string error;
      auto records = BuildPictureRecords(AsBytes(read.bytes), picture.scaleSlot, error);
      if (!records) {
        Unreadable(file, error);
        return false;
      }
      uploader_.Records().insert(uploader_.Records().end(), records->begin(), records->end());
    }
    return whole;
  }

  void Unreadable(const std::filesystem::path& file, const std::string& why) {
    uploader_.Log("the picture " + file.string() + " is not sent: " + why);
    uploader_.Report(UploadCode::kInternalError);
    Fail(kHiddenUnreadable);
  }

  TUploader& uploader_;
  const MediaLibrary library_;
  const bool deleting_;
};

}  // namespace

void LoadPictures(TUploader& uploader, PictureAction action) {
  PicturesLoad(uploader, action).Run();
}

}  // namespace configurator
