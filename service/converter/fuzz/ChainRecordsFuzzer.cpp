// Any bytes as each of the chain files the converter reads, and the lines it
// writes from them read back as an import file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/converter/ChainRecords.h"
#include "service/converter/Converter.h"
#include "service/import/UploadRecordsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the switches and the separator; the rest is the file.
  if (size == 0) return 0;
  uint8_t switches = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  converter::OutputFormat format{(switches & 0x01) ? ',' : ';', (switches & 0x02) != 0};

  std::string out;
  converter::Ingredients ingredients;
  converter::ReadIngredientBlocks(text, ingredients);
  for (std::string_view line : converter::SplitLines(text)) {
    converter::AppendFixedPluRecords(line, ingredients, format, out);
  }
  out += converter::RecordFileLines(text, "23", format);
  auto texts = converter::ReadGorvikTexts(text, (switches & 0x04) != 0);
  for (const auto& plu : converter::ReadGorvikPlus(text)) {
    converter::AppendGorvikRecords(plu, texts, format, out);
  }
  converter::ParseLookupTable(text, 1, format.separator);
  converter::ParseLookupTable(text, 2, format.separator);
  converter::ParseDirTable(text, format.separator);

  importfile::UploadRecords lists;
  importfile::ReadUploadRecordsText(out, importfile::ImportFormat{1, format.separator}, lists);
  return 0;
}
