#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegularFile.h"
#include "scaleproto/RecordUpload.h"
#include "scaleproto/ScaleConnection.h"
#include "scaleproto/StepResult.h"

namespace scalelink {

// The picture number of a name img<K>...: the digits right after a lower-case
// "img", 1 to 9999; nothing for any other name.
std::optional<int> PictureNumberOf(std::string_view name);

// How a picture file became an image record.
struct ImageRecordResult {
  enum class Outcome {
    kRecord,
    kShortHeader,  // skipped without a code
    kRefused,      // not a 1-bit BMP, or too large for one record: skipped with 3001
  };
  Outcome outcome = Outcome::kRefused;
  DataRecord record;
  std::string reason;  // of a refusal
};

// The image record of picture number of a BMP file: number x 10000 in BCD, the
// length, 08 and every pixel byte as it stands in the file.
ImageRecordResult ImageRecordOf(int number, std::span<const uint8_t> bmp);

// Sends the pictures of the export folder that the batch gave one TCP scale,
// one record of data file 0x37 each, over the load's connection.
class TImageHelper {
 public:
  TImageHelper(ScaleConnection& link, std::filesystem::path exportDir, platform::ReadRules rules);

  // A name without a picture number ends the upload before anything is sent
  // (3003); a picture that is not taken is skipped and the others still go, but
  // the upload ends with 3001.
  StepResult UploadImages(const std::vector<std::string>& imageFiles);

 private:
  StepResult PrepareImageRecords(const std::vector<std::string>& imageFiles);
  void Refuse(const std::string& name, const std::string& reason);

  ScaleConnection& link_;
  std::filesystem::path exportDir_;
  platform::ReadRules rules_;
  std::vector<DataRecord> records_;
  bool refused_ = false;
};

}  // namespace scalelink
