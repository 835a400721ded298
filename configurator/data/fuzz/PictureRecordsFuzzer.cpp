// Any bytes as a picture file: the records made of it are never more than the
// scale takes, each as long as its length field says and numbered in turn in
// its slot; the SM 120's bits are the file's own tail with a whole row width.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "configurator/data/PictureRecords.h"
#include "scaleproto/HexRecord.h"

namespace {

void CheckRecords(std::span<const uint8_t> bytes, int slot) {
  std::string error;
  const auto records = configurator::BuildPictureRecords(bytes, slot, error);
  if (!records) return;
  if (records->empty() || records->size() > configurator::kMaxPictureChunks) std::abort();
  for (size_t k = 0; k < records->size(); ++k) {
    const std::string& record = (*records)[k];
    const std::string number = std::to_string(slot * configurator::kPictureRecordsPerSlot + k);
    if (record.substr(0, 8) != std::string(8 - number.size(), '0') + number) std::abort();
    const size_t length = size_t{scalelink::HexPairToByte(record.substr(8, 2))} << 8 |
                          scalelink::HexPairToByte(record.substr(10, 2));
    if (length < 8 || record.size() != 12 + 2 * (length - 6)) std::abort();
    if (length - 7 > configurator::kPictureChunkBytes) std::abort();
  }
}

void CheckBits(std::span<const uint8_t> bytes) {
  const auto bits = configurator::ReadPictureBits(bytes);
  if (!bits) return;
  if (bits->rowWidth <= 0 || bits->rowWidth % 4 != 0 || bits->data.empty()) std::abort();
  if (bits->data.size() > bytes.size() ||
      !std::equal(bits->data.begin(), bits->data.end(), bytes.end() - bits->data.size())) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckRecords(bytes, size == 0 ? 1 : 1 + data[size - 1] % 10);
  CheckBits(bytes);
  return 0;
}
