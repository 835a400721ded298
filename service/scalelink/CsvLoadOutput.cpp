/*
 * Serves the CSV list steps of one load: PLU lines, texts and deletions go through a CsvPluWriter
 * into the load's files, and the time is written to its own file and uploaded at once. A failure
 * in the time step is logged and becomes false.
 */
#include "service/scalelink/CsvLoadOutput.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {

CsvLoadOutput::CsvLoadOutput(ScaleConnection& link, const CsvFileSet& files,
                             const PluSettings& settings, const media::FtpUploadSettings& ftp)
    : link_(link),
      files_(files),
      ftp_(ftp),
      writer_(link, files, settings.showNullSellByDate, settings.ingrFontSize,
              settings.messFontSize) {}

bool CsvLoadOutput::StartPluFiles() {
  return writer_.CreateFiles();
}

bool CsvLoadOutput::WritePlu(const PluWorkRecord& record) {
  std::string hex;
  return writer_.WriteCsvPluLine(record, hex) && writer_.WritePluTexts(record);
}

bool CsvLoadOutput::WriteDeletion(std::string_view pluDigits) {
  // Text that does not read as an integer fails the deletion; a number is padded to eight digits
  // by the writer.
  auto number = importfile::ReadInteger(pluDigits);
  return number && writer_.WriteDeletion(*number);
}

bool CsvLoadOutput::SendTime(const ScaleTime& time) {
  try {
    const std::filesystem::path file =
        ftp_.temporaryDirectory / (link_.Address() + std::string(link_.Traits().ftp->timeFile));
    if (!CsvFileSet::Create(file) || !CsvFileSet::Append(file, TimeText(time))) {
      throw std::runtime_error("cannot write " + file.string());
    }
    // The uploader borrows its lists until WaitFor has returned.
    const std::vector<media::GroupPicture> noGroups;
    const std::vector<std::string> noPictures;
    auto uploader =
        media::TFTPUploader::Create(media::UploadKind::kTimeFile, false, *link_.Traits().ftp, {},
                                    {}, link_.Address(), noGroups, noPictures, noPictures, ftp_);
    // The uploader's code is kept on the connection; only kResultOk counts as success.
    link_.SetReturnValue(uploader->WaitFor());
    return link_.ReturnValue() == runtime::kResultOk;
  } catch (const std::exception& e) {
    link_.Logger().Raw(std::string("Sync. time filed for 5800:") + e.what(), runtime::kLogMain);
    return false;
  }
}

}  // namespace scalelink
