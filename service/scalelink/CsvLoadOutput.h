#pragma once

#include <filesystem>
#include <string_view>

#include "service/media/FtpUploader.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/CsvPluWriter.h"
#include "service/scalelink/ListTransmission.h"
#include "service/scalelink/PluSettings.h"

namespace scalelink {

// The list steps' file side for one load: PLU, ingredient and message lines
// and deletions into the load's CSV files, the time as a time file by FTP.
class CsvLoadOutput : public CsvListOutput {
 public:
  CsvLoadOutput(ScaleConnection& link, const CsvFileSet& files, const PluSettings& settings,
                const media::FtpUploadSettings& ftp);

  bool StartPluFiles() override;
  bool WritePlu(const PluWorkRecord& record) override;
  bool WriteDeletion(std::string_view pluDigits) override;
  // False also when the upload failed, so that the load does not end as a success.
  bool SendTime(const ScaleTime& time) override;

 private:
  ScaleConnection& link_;
  const CsvFileSet& files_;
  const media::FtpUploadSettings& ftp_;
  CsvPluWriter writer_;
};

}  // namespace scalelink
