// Any bytes as a status reply: a reply is taken exactly when its announced
// entries all came, and the entries give back the bytes they were read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "configurator/data/StatusReply.h"

namespace {

std::vector<uint8_t> Encode(const std::vector<configurator::DeviceLoadState>& states) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(states.size())};
  for (const auto& state : states) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(state.packedAddress >> shift));
  }
  for (const auto& state : states) bytes.push_back(state.goods);
  for (const auto& state : states) bytes.push_back(state.menu);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto states = configurator::DecodeStatusReply(bytes);
  const bool whole = size > 0 && size >= 1 + data[0] * configurator::kStatusEntrySize;
  if (states.has_value() != whole) std::abort();
  if (!states) return 0;
  const auto encoded = Encode(*states);
  if (!std::equal(encoded.begin(), encoded.end(), bytes.begin())) std::abort();
  return 0;
}
