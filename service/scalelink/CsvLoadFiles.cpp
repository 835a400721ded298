/*
 * Serves the CSV list steps of one load by handing PLU lines and texts to a CsvPluWriter and
 * appending deletions to the PLU file itself. The time is written to the scale's time file and
 * uploaded at once; the upload's code and reason become the step's result.
 */
#include "service/scalelink/CsvLoadFiles.h"

#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/ListRecords.h"

namespace scalelink {

CsvLoadFiles::CsvLoadFiles(ScaleConnection& link, const CsvFileSet& files,
                           const PluSettings& settings, media::FtpUploadSettings upload)
    : link_(link),
      files_(files),
      writer_(link, files, settings.showNullSellByDate, settings.ingrFontSize,
              settings.messFontSize),
      upload_(std::move(upload)) {}

bool CsvLoadFiles::StartPluFiles() {
  return writer_.CreateFiles();
}

bool CsvLoadFiles::WritePlu(const PluWorkRecord& record) {
  std::string hexRecord;
  return writer_.WriteCsvPluLine(record, hexRecord) && writer_.WritePluTexts(record);
}

bool CsvLoadFiles::PluLineRecord(const PluWorkRecord& record, std::string& hexRecord) {
  return writer_.WriteCsvPluLine(record, hexRecord);
}

StepResult CsvLoadFiles::SendPluTexts(const PluWorkRecord& record) {
  return writer_.WritePluTexts(record);
}

bool CsvLoadFiles::WriteDeletion(std::string_view pluDigits) {
  // The digits go in as given, without the eight-digit padding of CsvPluDeletionLine.
  return CsvFileSet::Append(files_.PluFile(), std::string(pluDigits) + ",1\r\n");
}

StepResult CsvLoadFiles::SendTime(const ScaleTime& time) {
  // Named by the scale's address: scales loaded at the same time each have their own.
  if (!CsvFileSet::Create(files_.TimeFile()) ||
      !CsvFileSet::Append(files_.TimeFile(), TimeText(time))) {
    link_.Logger().Raw("Sync. time filed for 5800:cannot write " + files_.TimeFile().string(),
                       runtime::kLogMain);
    // No upload is tried when the time file cannot be written.
    return StepResult::Failed(runtime::kResultInternalError);
  }
  // A time upload carries no groups or pictures; the empty lists live until WaitFor has returned.
  std::vector<media::GroupPicture> noGroups;
  std::vector<std::string> noPictures;
  auto uploader =
      media::TFTPUploader::Create(media::UploadKind::kTimeFile, false, *link_.Traits().ftp, {}, {},
                                  link_.Address(), noGroups, noPictures, noPictures, upload_);
  int32_t code = uploader->WaitFor();
  return StepResult::Of(code, uploader->Reason());
}

}  // namespace scalelink
