#pragma once

#include <filesystem>
#include <string_view>

#include "service/import/UploadRecords.h"

namespace runtime {
struct EngineSettings;
}  // namespace runtime

namespace importfile {

// How data files are written: ImportType 0 fixed width, 1 and 2 separated, 3
// separated with the M and S records exchanged; the field separator.
struct ImportFormat {
  int importType = 1;
  char separator = ';';

  static ImportFormat From(const runtime::EngineSettings& engine);
};

// Reads one data file into lists (Messages is kept, the rest refilled). True
// when the whole file was read and there is something to send
// (UploadRecords::HasContent); false for a file that cannot be opened or read,
// or an A line without a separator (logged), which the batch records as code 6.
bool ReadUploadRecords(const std::filesystem::path& path, const ImportFormat& format,
                       UploadRecords& lists);
// The same for the whole text of a file.
bool ReadUploadRecordsText(std::string_view text, const ImportFormat& format, UploadRecords& lists);

}  // namespace importfile
