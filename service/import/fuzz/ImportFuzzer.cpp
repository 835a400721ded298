// Any bytes as an import file of every ImportType, and every PLU line the
// reader keeps through the parser of that type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/import/ImportRecord.h"
#include "service/import/UploadRecordsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the switches and the separator; the rest is the file.
  if (size == 0) return 0;
  uint8_t switches = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char separator = (switches & 0x80) ? ',' : ';';
  for (int importType = 0; importType <= 3; ++importType) {
    importfile::UploadRecords lists;
    importfile::ReadUploadRecordsText(text, importfile::ImportFormat{importType, separator}, lists);
    importfile::PluLineSettings settings;
    settings.importType = importType;
    settings.separator = separator;
    settings.oldFormat11Fields = switches & 0x01;
    settings.loadPrice2 = switches & 0x02;
    settings.deleteFirstFlag = switches & 0x04;
    settings.imageNumberEnabled = switches & 0x08;
    settings.decimalSeparator = (switches & 0x10) ? ',' : 0;
    importfile::PluLineState state;
    // A copy: the parser adds to the lists of the load while the lines are read.
    auto lines = lists.PluLines;
    for (const auto& line : lines) importfile::ParsePluLine(line, settings, state, lists);
  }
  return 0;
}
