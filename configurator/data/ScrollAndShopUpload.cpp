/*
 * Uploads the scroll rows and then the shop name to each device that the uploader's target admits,
 * in two separate passes over the devices. For each device, the model's text form and the
 * uploader's FTP mode decide the route. Non-record forms in FTP mode go as written files by FTP;
 * otherwise the data goes over a connection as text records or record lists. The scroll files
 * written for an address in the first pass are remembered and put again beside the shop-name file
 * in the second. Failures go to the uploader's report and, in hidden mode, to its hidden-failure
 * flag.
 */
#include <chrono>
#include <map>
#include <thread>

#include "configurator/data/DeviceModels.h"
#include "configurator/data/DirectFtp.h"
#include "configurator/data/OperationFiles.h"
#include "configurator/data/ScrollAndShop.h"
#include "configurator/data/UploadOperations.h"
#include "configurator/data/Uploader.h"
#include "scaleproto/ModelTraits.h"
#include "scaleproto/ShopName.h"
#include "scaleproto/TextRecords.h"

namespace configurator {
namespace {

// A bench platform needs a moment after its scroll rows.
constexpr int kBenchPlatform = 3;

// Holds the scroll plan made once from the settings, plus the per-address scroll files that link
// the two passes; each method acts on whichever device was last selected on the uploader.
class ScrollAndShopLoad {
 public:
  // The plan is built before any device is visited, so every device gets the same rows; rows whose
  // type is unknown are only logged, not dropped.
  explicit ScrollAndShopLoad(TUploader& uploader)
      : uploader_(uploader), plan_(PlanScrollRows(uploader.Settings().scroll)) {
    for (int row : plan_.unknownTypeRows) {
      uploader_.Log("ScrollMessageType" + std::to_string(row) +
                    " is none of 0 to 4: the row is sent standing still");
    }
  }

  // All scroll rows go first and all shop names after, in separate passes; each device is selected
  // before its load because Form, ByFtp and Files read the selected device.
  void Run() {
    const auto admit = [this](const DeviceFields& device) {
      return uploader_.TargetAdmits(device);
    };
    // Stays -1 when no device is admitted, so no pause is taken; otherwise it ends as the type of
    // the last admitted device only, and only that device decides the 100 ms pause.
    int lastType = -1;
    uploader_.ForEachDevice(admit, [&](const DeviceFields& device) {
      uploader_.SelectDevice(device);
      lastType = device.deviceType;
      LoadScrollRows();
    });
    if (lastType == kBenchPlatform) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    uploader_.ForEachDevice(admit, [&](const DeviceFields& device) {
      uploader_.SelectDevice(device);
      // Done is reported here only for the shop-name pass; the scroll pass reports its own results
      // inside LoadScrollRows.
      if (LoadShopName()) uploader_.Report(UploadCode::kDone);
    });
  }

 private:
  // The text form of the selected device's model; it is only meaningful after SelectDevice.
  TextForm Form() const { return ModelOf(uploader_.DeviceType()).textForm; }
  // Record-form models never go by FTP, even in FTP mode.
  bool ByFtp() const { return Form() != TextForm::kRecords && uploader_.FtpMode(); }
  bool NoScrollMessages() const { return uploader_.Settings().scroll.noScrollMessages; }
  OperationFiles Files() const {
    return {uploader_.TemporaryFolder(), uploader_.Address(),
            *scalelink::TraitsOf(uploader_.DeviceType()).ftp};
  }

  // Connect(true) failing is flagged in hidden mode; callers just return, so no disconnect follows
  // a failed connect.
  bool Connect() {
    if (uploader_.Connect(true)) return true;
    uploader_.FailInHiddenMode(HiddenFailure::kNoConnection);
    return false;
  }

  // The FTP side's result, reported unless it is success; false on failure.
  bool PutByFtp(int operation, const std::vector<FtpFile>& files) {
    // Starts as an FTP error so that a missing FTP tool is reported as one, after the log line.
    UploadCode code = UploadCode::kFtpError;
    if (uploader_.Tools().ftp) {
      code = TUploader::FtpResultToCode(uploader_.Tools().ftp->Put(
          uploader_.Settings(), uploader_.Address(), uploader_.DeviceType(), operation, files));
    } else {
      uploader_.Log("no FTP uploads here: nothing goes to " + uploader_.Address());
    }
    if (code == UploadCode::kDone) return true;
    uploader_.Report(code);
    uploader_.FailInHiddenMode(HiddenFailure::kFtpError);
    return false;
  }

  // Three routes: FTP files; text records for non-record forms; record lists for record forms,
  // where no scroll messages means clearing both record files.
  void LoadScrollRows() {
    if (ByFtp()) {
      auto written = Files().WriteScrollFiles(plan_, Form(), NoScrollMessages());
      if (!written) {
        uploader_.Report(UploadCode::kInternalError);
        return;
      }
      // Stored even when empty, so the shop-name pass finds an entry for this address.
      scrollFiles_[uploader_.Address()] = *written;
      // An empty file list is not put, and no result is reported for it.
      if (!written->empty()) PutByFtp(kFtpScrollRows, *written);
      return;
    }
    if (!Connect()) return;
    if (Form() != TextForm::kRecords) {
      // With no scroll messages, a non-record form still connects and disconnects but sends
      // nothing.
      if (!NoScrollMessages()) SendScrollTexts();
    } else if (NoScrollMessages()) {
      // The && stops at the first failed clear, so the settings file is left alone when the rows
      // file cannot be cleared; Done only follows two successful clears.
      if (uploader_.ClearFile(RecordKind::kScrollRows) &&
          uploader_.ClearFile(RecordKind::kScrollSettings)) {
        uploader_.Report(UploadCode::kDone);
      }
    } else {
      SendScrollRecords();
    }
    uploader_.Disconnect();
  }

  // Every record but the last goes to the scroll-rows file and the last to the scroll-settings
  // file; for four records, indexes 0 to 2 are rows and 3 is settings. The first failed send stops
  // the rest.
  void SendScrollTexts() {
    const std::vector<std::string> records = ScrollTextRecords(plan_, Form());
    for (size_t i = 0; i < records.size(); ++i) {
      const uint8_t file = i + 1 < records.size() ? kFileScrollRows : kFileScrollSettings;
      if (!uploader_.SendTextRecord(file, records[i])) {
        uploader_.FailInHiddenMode(HiddenFailure::kNotSent);
        return;
      }
    }
  }

  // Reuses the uploader's shared record list: first the rows numbered from 1, then, only if those
  // went, a single settings record replacing them.
  void SendScrollRecords() {
    std::vector<std::string>& records = uploader_.Records();
    records.clear();
    for (size_t i = 0; i < plan_.rows.size(); ++i) {
      records.push_back(ScrollRowRecord(static_cast<int>(i) + 1, plan_.rows[i]));
    }
    uploader_.SetRecordKind(RecordKind::kScrollRows);
    bool sent = uploader_.SendRecordList();
    if (sent) {
      records = {ScrollSettingsRecord(plan_)};
      uploader_.SetRecordKind(RecordKind::kScrollSettings);
      sent = uploader_.SendRecordList();
    }
    if (!sent) uploader_.FailInHiddenMode(HiddenFailure::kNotSent);
  }

  // True when nothing failed for the device.
  bool LoadShopName() {
    const ShopNames& names = uploader_.Settings().shop;
    if (ByFtp()) {
      auto shop = Files().WriteShopNameFile(names);
      if (!shop) {
        uploader_.Report(UploadCode::kInternalError);
        return false;
      }
      // The scroll files go again only when this operation wrote them.
      std::vector<FtpFile> files{*shop};
      // operator[] yields an empty list for an address the first pass wrote nothing for, so then
      // only the shop-name file goes.
      const auto& scroll = scrollFiles_[uploader_.Address()];
      files.insert(files.end(), scroll.begin(), scroll.end());
      return PutByFtp(kFtpShopName, files);
    }
    if (Form() != TextForm::kRecords) {
      if (!Connect()) return false;
      bool sent = true;
      // Each line is sent even after an earlier failure, because the send is on the left of the
      // &&; the result is false if any line failed.
      for (const auto& [line, text] : ShopNameTexts(names)) {
        sent = uploader_.SendTextRecord(scalelink::kFileShopName,
                                        scalelink::Sm120TextRecord(1, line, text)) &&
               sent;
      }
      uploader_.Disconnect();
      return sent;
    }
    std::vector<std::string>& records = uploader_.Records();
    // The shared list is filled and its kind set before connecting, so a failed connect leaves
    // them set but unsent.
    records = {ShopNameRecordFor(names, uploader_.DeviceType())};
    uploader_.SetRecordKind(RecordKind::kShopName);
    if (!Connect()) return false;
    const bool sent = uploader_.SendRecordList();
    uploader_.Disconnect();
    // Only a failed send of the record list is flagged here; the text route above does not flag.
    if (!sent) uploader_.FailInHiddenMode(HiddenFailure::kNotSent);
    return sent;
  }

  TUploader& uploader_;
  const ScrollPlan plan_;
  // The scroll files written in the first pass, by address.
  std::map<std::string, std::vector<FtpFile>> scrollFiles_;
};

}  // namespace

// Runs a fresh load, so scroll files remembered by one call never reach another.
void LoadScrollAndShop(TUploader& uploader) {
  ScrollAndShopLoad(uploader).Run();
}

}  // namespace configurator
