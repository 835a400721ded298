// Pictures come from the shop's export folder: no file may crash the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  std::string error;
  if (auto bitmap = platform::ReadBmp(bytes, error)) {
    platform::ReadBmp(platform::WriteBmp(*bitmap), error);
  }
  if (auto picture = platform::DecodeJpeg(bytes, error)) {
    if (picture->Width() * picture->Height() <= 65536) platform::EncodeJpeg(*picture, 100);
  }
  return 0;
}
