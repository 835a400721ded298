// Any bytes the reader takes for a block must write back and read again as the same block.
#include <cstdlib>

#include "link/ConfigurationBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace linkformat;
  ConfigurationBlock block;
  if (ReadConfigurationBlock({data, size}, block).status != ReadStatus::kComplete) return 0;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!WriteConfigurationBlock(block, bytes, reason)) std::abort();
  ConfigurationBlock again;
  if (ReadConfigurationBlock(bytes, again).status != ReadStatus::kComplete) std::abort();
  if (!(again == block)) std::abort();
  return 0;
}
