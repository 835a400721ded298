#pragma once

#include <string_view>

#include "service/media/FtpUploader.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/CsvPluWriter.h"
#include "service/scalelink/ListTransmission.h"
#include "service/scalelink/PluSettings.h"

namespace scalelink {

// The CSV files of one load of an SM 120 or RM-5800: the list steps write the
// PLU, ingredient, message and deletion lines into them, and the time goes at
// once as the model's time file by FTP.
class CsvLoadFiles : public CsvListOutput {
 public:
  CsvLoadFiles(ScaleConnection& link, const CsvFileSet& files, const PluSettings& settings,
               media::FtpUploadSettings upload);

  bool StartPluFiles() override;
  bool WritePlu(const PluWorkRecord& record) override;
  bool PluLineRecord(const PluWorkRecord& record, std::string& hexRecord) override;
  StepResult SendPluTexts(const PluWorkRecord& record) override;
  bool WriteDeletion(std::string_view pluDigits) override;
  // Writes the scale's own time file and uploads it; fails with the uploader's code.
  StepResult SendTime(const ScaleTime& time) override;

 private:
  ScaleConnection& link_;
  const CsvFileSet& files_;
  CsvPluWriter writer_;
  media::FtpUploadSettings upload_;
};

}  // namespace scalelink
