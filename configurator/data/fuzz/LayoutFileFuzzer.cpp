// Any bytes as layout.dat, and as the key text of one layout: the reader either
// refuses them or takes layouts that are written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "configurator/data/DigiLayouts.h"

namespace {

using configurator::KeyTextReading;
using configurator::TDigiLayout;
using configurator::TDigiLayouts;

// Compares id, type, name, bindkey and the key grid through its text form; any difference aborts,
// so the fuzzer reports the input.
void ExpectSame(const TDigiLayout& read, const TDigiLayout& written) {
  if (read.id != written.id || read.type != written.type || read.name != written.name ||
      read.bindkey != written.bindkey || read.KeysToText() != written.KeysToText()) {
    std::abort();
  }
}

void KeyText(std::string_view text, bool longBarcode4600) {
  TDigiLayout layout(0, longBarcode4600);
  // Refusal is an allowed outcome; only text that KeysFromText takes must round-trip.
  if (layout.KeysFromText(text) != KeyTextReading::kRead) return;
  const std::string written = layout.KeysToText();
  // Whatever text was read, the written key text always has the fixed length 56 * 88 = 4928
  // characters.
  if (written.size() != 56 * 88) std::abort();
  TDigiLayout read(0, longBarcode4600);
  if (read.KeysFromText(written) != KeyTextReading::kRead) std::abort();
  ExpectSame(read, layout);
}

void LayoutFile(std::string_view bytes, bool longBarcode4600) {
  xml::Document document;
  std::string error;
  if (!document.Parse(bytes, error)) return;
  TDigiLayouts layouts;
  // The result is ignored: whatever layouts were taken, even with an error reported, must survive
  // a write and a reread.
  layouts.ReadLayouts(document, longBarcode4600, error);

  const std::string written = layouts.LayoutsDocument().Bytes();
  // Parse would refuse bytes past kMaxBytes, so such output is skipped instead of being counted as
  // a failure.
  if (written.size() > xml::Document::kMaxBytes) return;
  xml::Document again;
  TDigiLayouts reread;
  if (!again.Parse(written, error) || !reread.ReadLayouts(again, longBarcode4600, error) ||
      reread.Count() != layouts.Count()) {
    std::abort();
  }
  // The counts were checked equal above, so Items(i) is in range for both sets.
  for (int i = 0; i < layouts.Count(); ++i) ExpectSame(reread.Items(i), layouts.Items(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The size's parity picks the barcode mode, so one corpus exercises both; for example, 7 bytes
  // gives true.
  const bool longBarcode4600 = size % 2 == 1;
  KeyText(bytes, longBarcode4600);
  LayoutFile(bytes, longBarcode4600);
  return 0;
}
