// Any bytes as a line of hex records, walked by both programs' parsers with an
// action that changes every record's data; what comes back is never longer
// than the line plus the error mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/HexRecordParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  for (auto empty : {common::EmptyData::kRejected, common::EmptyData::kAccepted}) {
    size_t position = 0;
    while (auto record = common::ParseHexRecord(line, position, empty)) {
      if (position > line.size() ||
          common::RecordText(*record) != line.substr(record->start, position - record->start)) {
        std::abort();
      }
    }
    std::string text = common::ParseHexRecords(
        line,
        [](common::TRecord38& record) {
          for (auto& c : record.fields[3].text) c = c == '0' ? 'F' : '0';
        },
        empty);
    if (text.size() > line.size()) std::abort();
  }
  return 0;
}
