#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scaleproto/RecordWriter.h"
#include "scaleproto/ScaleConnection.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/PluWorkRecord.h"

namespace scalelink {

// Writes the PLUs of an SM 120 or RM-5800 as CSV text: in FTP mode into the
// load's CSV files, which the FTP uploader sends at the end; over TCP the PLU
// line as a file 25 record and every ingredient and message line as a text
// record of file 3A or 3B.
class CsvPluWriter {
 public:
  // Where the lines go: into the load's CSV files, or as records over the connection.
  enum class Output { kFiles, kRecords };

  CsvPluWriter(ScaleConnection& connection, const CsvFileSet& files, Output output,
               bool showNullSellByDate, int ingredientFont, int messageFont);

  // FTP mode: starts the PLU, ingredient and message files empty. False when
  // one of them cannot be created.
  bool CreateFiles();

  // The PLU's line: appended to the PLU file in FTP mode, else written to
  // out as a file 25 record (PLU, line length + 6, the line), which stays
  // empty in FTP mode. False when the file cannot be written or the line does
  // not fit a record.
  bool WriteCsvPluLine(const PluWorkRecord& record, RecordWriter& out);
  // A PLU deletion line in the PLU file.
  bool WriteDeletion(int64_t pluNumber);

  // The ingredient and message lines of the PLU. Failed: a line could not be
  // sent or written, and the PLU counts as not written.
  StepResult WritePluTexts(const PluWorkRecord& record);

  // One line; clearing lines when clear is set.
  StepResult SendIngredientSm120(int32_t plu, int lineNumber, bool clear, std::string_view text);
  StepResult SendMessagesSm120(int32_t plu, int lineNumber, bool clear, std::string_view text);

 private:
  // Into the file (FTP) or as a text record of the file number (TCP).
  StepResult Deliver(const std::filesystem::path& file, uint8_t fileNumber, int32_t plu,
                     int lineNumber, const std::string& line);

  ScaleConnection& connection_;
  const CsvFileSet& files_;
  Output output_;
  bool showNullSellByDate_;
  int ingredientFont_;
  int messageFont_;
};

}  // namespace scalelink
