/*
 * Runs the label-format and logo uploads over every device the job's target admits:
 * LoadEveryTarget builds one loader for the run and calls its Load for each admitted device.
 * LabelFormatsLoad chooses by the model's text form. Record models get the format, the texts and,
 * where the model keeps a text table, the table, each as a hex record list over one connection.
 * The other forms get their three label files by FTP, or as text records after a delete command.
 * LogosLoad reads the logo bits and sends them as a hex record, as a text record, or by FTP
 * followed by a record that names the picture. Each path reports its own outcome.
 */
#include <chrono>
#include <thread>

#include "configurator/data/DeviceModels.h"
#include "configurator/data/DirectFtp.h"
#include "configurator/data/LabelsAndLogos.h"
#include "configurator/data/MediaLibrary.h"
#include "configurator/data/UploadOperations.h"
#include "configurator/data/Uploader.h"
#include "scaleproto/PicturePathRecord.h"
#include "scaleproto/ScaleConnection.h"
#include "scaleproto/TextRecords.h"

namespace configurator {
namespace {

// What the hidden mode leaves in ReturnValue for the first failure.
constexpr int kHiddenNoConnection = 2;
// kHiddenNoConnection is written only when Connect fails on the record path; every other label
// failure writes kHiddenNotSent.
constexpr int kHiddenNotSent = 3;

// A pause before each device's formats, so that a clearing has settled.
constexpr auto kAfterClearing = std::chrono::milliseconds(100);

// What an SM 120 is sent before its label files: delete every label format.
constexpr std::string_view kDeleteLabelFormats = "1,2\r\n";

// Holds the uploader by reference and a MediaLibrary built once from the registry's program
// folder, so one library serves every device of the run.
class LabelFormatsLoad {
 public:
  explicit LabelFormatsLoad(TUploader& uploader)
      : uploader_(uploader), library_(uploader.Job().registry.programFolder) {}

  // Order per device: select it, clear its label formats when the settings ask for it and FTP mode
  // is off, select it again, pause, then send. The pause is taken even when nothing was cleared.
  void Load(const DeviceFields& device) {
    uploader_.SelectDevice(device);
    if (!uploader_.FtpMode() && uploader_.Settings().clearLabels) {
      uploader_.ClearDeviceFile(RecordKind::kLabelFormats);
      // The clearing names the device by its address; its reports name it by its own.
      uploader_.SelectDevice(device);
    }
    std::this_thread::sleep_for(kAfterClearing);
    // Any text form other than kRecords takes the text path. Its outcome is reported here as kDone
    // or kFtpError, on top of any report made inside it.
    if (ModelOf(device.deviceType).textForm != TextForm::kRecords) {
      if (LoadTextLabelFormats(device)) {
        uploader_.Report(UploadCode::kDone);
      } else {
        uploader_.Report(UploadCode::kFtpError);
        Fail(kHiddenNotSent);
      }
      return;
    }
    if (!uploader_.Connect(true)) {
      Fail(kHiddenNoConnection);
      return;
    }
    // The chain stops at the first file that fails, so the texts are not sent after a failed
    // format. The table is sent only for a model whose labelTextTable is set. Disconnect runs in
    // both outcomes.
    const bool sent = SendLabelFile(device, RecordKind::kLabelFormat) &&
                      SendLabelFile(device, RecordKind::kLabelTexts) &&
                      (!ModelOf(device.deviceType).labelTextTable ||
                       SendLabelFile(device, RecordKind::kLabelTexts5300));
    if (sent) {
      uploader_.Report(UploadCode::kDone);
    } else {
      Fail(kHiddenNotSent);
    }
    uploader_.Disconnect();
  }

 private:
  void Fail(int hiddenCode) {
    if (uploader_.Job().hidden) uploader_.SetReturnValue(hiddenCode);
  }

  // The record list is cleared and the kind is set before CutHexRecords fills the list from the
  // prepared text. When preparing fails, the reason is logged with the address, kInternalError is
  // reported and nothing is sent.
  bool SendLabelFile(const DeviceFields& device, RecordKind kind) {
    std::string error;
    const auto text = PrepareLabelFile(library_, device, kind, error);
    if (!text) {
      uploader_.Log("label format of " + uploader_.Address() + ": " + error);
      uploader_.Report(UploadCode::kInternalError);
      return false;
    }
    uploader_.Records().clear();
    uploader_.SetRecordKind(kind);
    return uploader_.CutHexRecords(*text) && uploader_.SendRecordList();
  }

  // The SM 120 and the RM-5800: their three label files by FTP, or as text
  // records. False when they did not all go; the failure is reported.
  bool LoadTextLabelFormats(const DeviceFields& device) {
    // The f35 file is required here. Without it, only a log line is written and false is returned;
    // Load makes the report.
    const auto files = FindLabelFiles(library_.PatternDir(device.patternIndex), false);
    if (!files || files->f35.empty()) {
      uploader_.Log("no label format with its f35 file for " + uploader_.Address());
      return false;
    }
    // FTP mode hands over the file paths without reading the files.
    if (uploader_.FtpMode()) return PutByFtp(device, *files);

    // Every file is read before anything is sent: half a format is worse than none.
    const std::pair<uint8_t, const std::filesystem::path*> sources[] = {
        {scalelink::kFileLabelFormat, &files->f34},
        {scalelink::kFileLabelText, &files->f38},
        {kFileLabelExtra, &files->f35}};
    // Each record list is paired with the file number it is sent to: the format, the texts, then
    // kFileLabelExtra for f35.
    std::vector<std::pair<uint8_t, std::vector<std::string>>> records;
    for (const auto& [file, path] : sources) {
      auto read = TextLabelRecords(*path);
      if (!read) {
        uploader_.Log("label file " + path->filename().string() + " cannot be read");
        uploader_.Report(UploadCode::kInternalError);
        return false;
      }
      records.emplace_back(file, std::move(*read));
    }
    // When the connection fails, false is returned before the delete command is sent.
    if (!uploader_.Connect(true)) return false;
    // Whether the scale deleted its old formats or not, the new ones follow.
    uploader_.SendTextRecord(scalelink::kFileLabelFormat,
                             scalelink::TextRecord(1, kDeleteLabelFormats));
    for (const auto& [file, texts] : records) {
      for (const auto& text : texts) {
        // The first text record that fails ends the load, and the records after it stay unsent.
        if (!uploader_.SendTextRecord(file, text)) return false;
      }
    }
    uploader_.Disconnect();
    return true;
  }

  // With no FTP tool, kFtpError is reported here. Put returns 0 on success; any other result is
  // turned into a report through FtpResultToCode.
  bool PutByFtp(const DeviceFields& device, const LabelFiles& files) {
    if (!uploader_.Tools().ftp) {
      uploader_.Log("no FTP uploads here: no label format goes to " + uploader_.Address());
      uploader_.Report(UploadCode::kFtpError);
      return false;
    }
    const int result = uploader_.Tools().ftp->Put(
        uploader_.Settings(), uploader_.Address(), device.deviceType, kFtpLabelFormats,
        LabelFormatPuts(files.f34, files.f35, files.f38, device.new5800Format));
    if (result == 0) return true;
    uploader_.Report(TUploader::FtpResultToCode(result));
    return false;
  }

  // The file number that the records of f35 are sent to.
  static constexpr uint8_t kFileLabelExtra = 0x35;

  TUploader& uploader_;
  const MediaLibrary library_;
};

class LogosLoad {
 public:
  explicit LogosLoad(TUploader& uploader)
      : uploader_(uploader), library_(uploader.Job().registry.programFolder) {}

  // The logo bits are read before the form is checked, so a file that fails the bitmap checks
  // stops even the FTP form, which sends only the file itself.
  void Load(const DeviceFields& device) {
    uploader_.SelectDevice(device);
    const std::filesystem::path file = library_.LogoFile(device.logoIndex);
    const auto bits = ReadLogoBits(file);
    if (!bits) {
      uploader_.Log("the logo " + file.string() + " is no 1-bit bitmap of 1024 pixel bytes");
      uploader_.Report(UploadCode::kInternalError);
      return;
    }
    const LogoForm form = ModelOf(device.deviceType).logoForm;
    if (form == LogoForm::kPicturePath) {
      LoadByFtp(file);
      return;
    }
    if (!uploader_.Connect(true)) return;
    bool sent = false;
    // A text record goes to the model's logoFile number. Otherwise the record list is replaced by
    // the single hex record.
    if (form == LogoForm::kTextRecord) {
      sent = uploader_.SendTextRecord(ModelOf(device.deviceType).logoFile, LogoTextRecord(*bits));
    } else {
      uploader_.Records() = {LogoHexRecord(form, *bits)};
      uploader_.SetRecordKind(RecordKind::kLogo);
      sent = uploader_.SendRecordList();
    }
    if (sent) uploader_.Report(UploadCode::kDone);
    uploader_.Disconnect();
  }

 private:
  // The file into the picture folder, then the record that names it.
  void LoadByFtp(const std::filesystem::path& file) {
    // With no FTP client, the result is kNoClient's value, which fails like any nonzero result: a
    // log line, a kFtpError report, and kFtpError as the return value.
    const int result = uploader_.Tools().ftp
                           ? uploader_.Tools().ftp->PutImages(
                                 uploader_.Settings(), uploader_.Address(), uploader_.DeviceType(),
                                 {{file, std::string(kLogoName)}}, false)
                           : static_cast<int>(ImageFtpResult::kNoClient);
    if (result != 0) {
      uploader_.Log("Upload picture(1) ftp error:" + std::to_string(result));
      uploader_.Report(UploadCode::kFtpError);
      uploader_.SetReturnValue(static_cast<int>(UploadCode::kFtpError));
      return;
    }
    if (!uploader_.Connect(true)) return;
    // The record names the uploaded picture by kLogoName under record kLogoRecord. When the record
    // cannot be built, kInternalError is reported and nothing is sent.
    const auto record = scalelink::PicturePathRecord(kLogoRecord, kLogoName);
    if (!record) {
      uploader_.Report(UploadCode::kInternalError);
    } else {
      uploader_.Records() = {*record};
      uploader_.SetRecordKind(RecordKind::kLogo);
      if (uploader_.SendRecordList()) uploader_.Report(UploadCode::kDone);
    }
    uploader_.Disconnect();
  }

  static constexpr std::string_view kLogoName = "Logotype.bmp";
  static constexpr int32_t kLogoRecord = 10000;

  TUploader& uploader_;
  const MediaLibrary library_;
};

// One Load object serves the whole run, and only devices the target admits reach its Load.
template <class Load>
void LoadEveryTarget(TUploader& uploader) {
  Load load(uploader);
  uploader.ForEachDevice(
      [&uploader](const DeviceFields& device) { return uploader.TargetAdmits(device); },
      [&load](const DeviceFields& device) { load.Load(device); });
}

}  // namespace

void LoadLabelFormats(TUploader& uploader) {
  LoadEveryTarget<LabelFormatsLoad>(uploader);
}

void LoadLogos(TUploader& uploader) {
  LoadEveryTarget<LogosLoad>(uploader);
}

}  // namespace configurator
