// Any bytes as sclogo.csv: every non-empty line becomes exactly one row, and a
// row is either a whole result or status with its moment, or the line kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/TextLine.h"
#include "configurator/data/ResultLogReader.h"

namespace {

using configurator::ResultLogRow;
using Kind = ResultLogRow::Kind;

void ExpectWhole(const ResultLogRow& row) {
  const bool dated = row.written.isValid();
  switch (row.kind) {
    case Kind::kResult:
      if (!dated || !row.code || *row.code < 0 || *row.code > 0xFFFF) std::abort();
      break;
    case Kind::kStatus:
      if (!dated || row.code) std::abort();
      break;
    case Kind::kUnreadable:
      if (dated || row.code || row.text.isEmpty() || !row.scale.isEmpty() || !row.file.isEmpty())
        std::abort();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t lines = 0;
  for (std::string_view line : common::SplitLines(bytes)) lines += line.empty() ? 0 : 1;
  const auto rows = configurator::ParseResultLog(bytes);
  if (rows.size() != lines) std::abort();
  for (const auto& row : rows) ExpectWhole(row);
  return 0;
}
