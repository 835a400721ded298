/*
 * Clears a device's PLUs and sets device clocks, both as walks over the job's devices through the
 * uploader. For each device, SetTime selects it, and SendTime then picks one of three forms by
 * model and mode: a time file put over FTP, a text record, or a binary time packet sent as a
 * one-record list. Each path reports its own result to the uploader.
 */
#include <cstdio>
#include <string>
#include <system_error>

#include "configurator/data/DeviceModels.h"
#include "configurator/data/UploadOperations.h"
#include "configurator/data/Uploader.h"
#include "platform/RegularFile.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/TextRecords.h"
#include "scaleproto/TimeRecords.h"

namespace configurator {
namespace {

// The FTP operation number of the time file.
constexpr int kFtpTimeOperation = 13;

scalelink::ScaleTime ScaleTimeOf(const platform::LocalDateTime& now) {
  // Only the last two digits of the year go to the scale.
  return {now.year % 100, now.month, now.day, now.hour, now.minute};
}

// The one line of the time file the FTP side puts on the scale.
std::string TimeFileLine(const scalelink::ScaleTime& time) {
  // The line always has the same shape of five numbers, so 64 bytes hold it. Only the minute is
  // zero-padded, so hour 9 and minute 7 give ",9,07,,".
  char line[64];
  std::snprintf(line, sizeof line, "255,0,%d,%d,%d,%d,%02d,,\r\n", time.year, time.month, time.day,
                time.hour, time.minute);
  return line;
}

void SendTimeByFtp(TUploader& uploader, const scalelink::ScaleTime& time) {
  const std::string remote(scalelink::TraitsOf(uploader.DeviceType()).ftp->timeFile);
  // Named after the device, so that no other device's file, nor an older one, goes.
  const auto local = uploader.TemporaryFolder() / (uploader.Address() + "_" + remote);
  // Any earlier file with the same name is removed first; a failed removal is ignored, and the
  // write that follows decides the outcome.
  std::error_code ignored;
  std::filesystem::remove(local, ignored);
  std::string error;
  if (!platform::WriteFileWhole(local, TimeFileLine(time), error)) {
    uploader.Log("the time file " + local.string() + " cannot be written: " + error);
    uploader.Report(UploadCode::kInternalError);
    return;
  }
  if (!uploader.Tools().ftp) {
    uploader.Log("no FTP uploads here: the time of " + uploader.Address() + " is not set");
    uploader.Report(UploadCode::kFtpError);
    return;
  }
  const int result =
      uploader.Tools().ftp->Put(uploader.Settings(), uploader.Address(), uploader.DeviceType(),
                                kFtpTimeOperation, {{local, remote}});
  // The hidden-mode failure is set before the report. The report goes out for every result, 0
  // included.
  if (result != 0) uploader.FailInHiddenMode(HiddenFailure::kFtpError);
  uploader.Report(TUploader::FtpResultToCode(result));
}

void SendTime(TUploader& uploader, RecordKind kind) {
  const scalelink::TimeRecordKind form = ModelOf(uploader.DeviceType()).timeRecord;
  const bool textRecord = form == scalelink::TimeRecordKind::kSm120Text;
  const bool byFtp = textRecord && uploader.FtpMode();
  // The FTP path needs no socket connection; the other two paths connect here and report a failed
  // connect themselves.
  if (!byFtp && !uploader.Connect(true)) return;
  const scalelink::ScaleTime time = ScaleTimeOf(uploader.Tools().clock());
  if (byFtp) {
    SendTimeByFtp(uploader, time);
    return;
  }
  if (textRecord) {
    if (uploader.SendTextRecord(scalelink::kFileDateTime,
                                scalelink::TextRecord(1, scalelink::TimeText(time)))) {
      uploader.Report(UploadCode::kDone);
    }
    return;
  }
  const auto packet = scalelink::TimePacket(time, form);
  if (!packet) {
    uploader.Report(UploadCode::kInternalError);
    return;
  }
  // The packet after its command and file bytes, which the record kind gives.
  const std::string body(packet->begin() + 2, packet->end());
  // BuildPacket adds those two bytes back from the record kind, and for the time kinds it takes
  // the whole hex text as one record, so the list holds a single record.
  uploader.Records() = {scalelink::StrToHex(body)};
  uploader.SetRecordKind(kind);
  if (uploader.SendRecordList()) uploader.Report(UploadCode::kDone);
}

}  // namespace

void ClearPlus(TUploader& uploader) {
  const std::string& target = uploader.Job().target;
  // The serving callback ignores its device: ClearDeviceFile works from the uploader's own
  // address, which starts as the job's target.
  uploader.ForEachDevice([&](const DeviceFields& device) { return device.ip == target; },
                         [&](const DeviceFields&) { uploader.ClearDeviceFile(RecordKind::kPlus); });
}

void SetTime(TUploader& uploader, TimeTargets targets) {
  const bool oneDevice = targets == TimeTargets::kTargetDevice;
  const std::string& target = uploader.Job().target;
  // With kAllDevices the filter admits every device; the record kind passed on tells which of the
  // two time jobs is running.
  uploader.ForEachDevice(
      [&](const DeviceFields& device) { return !oneDevice || device.ip == target; },
      [&](const DeviceFields& device) {
        uploader.SelectDevice(device);
        SendTime(uploader, oneDevice ? RecordKind::kTimeDevice : RecordKind::kTimeAll);
      });
}

}  // namespace configurator
