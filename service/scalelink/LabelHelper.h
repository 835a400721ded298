#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/RegularFile.h"
#include "scaleproto/RecordUpload.h"
#include "scaleproto/ScaleConnection.h"
#include "scaleproto/StepResult.h"

namespace scalelink {

// Cuts hex text into data-file records: 8 digits record number, 4 hex digits
// length L, then the rest of the L bytes; any other character counts as the
// digit 0. Line breaks between records are passed over. Nothing when a record
// is shorter than its header, runs past the text or would not fit one packet.
std::optional<std::vector<DataRecord>> SplitLabelRecords(std::string_view text);

// Sends a label format group of the export folder over the load's connection:
// the format to data file 0x34, the texts to 0x38 (re-coded for models that
// take ISO 8859-5), then the extra texts to 0x38 when there are any.
class TLabelHelper {
 public:
  TLabelHelper(ScaleConnection& link, platform::ReadRules rules);

  // A file that cannot be read or cut ends the upload with 2003, 2004 or 2005
  // before anything of it is sent.
  StepResult UploadLabel(const std::filesystem::path& formatFile,
                         const std::filesystem::path& textFile,
                         const std::optional<std::filesystem::path>& extraFile);

  // The records of one label file as they go to file; nothing when it cannot
  // be read or cut.
  std::optional<std::vector<DataRecord>> ReadLabelFile(const std::filesystem::path& path,
                                                       uint8_t file) const;

 private:
  StepResult Upload(const std::filesystem::path& path, uint8_t file, int32_t failure);

  ScaleConnection& link_;
  platform::ReadRules rules_;
};

}  // namespace scalelink
