/*
 * Converts bytes in one iconv call into a buffer four times the input size plus 16. It gives
 * nothing for an unknown code pair, a bad or incomplete sequence, or output that does not fit.
 */
#include "platform/Iconv.h"

#include <iconv.h>

namespace platform {

std::optional<std::string> SystemConvert(const char* fromCode, const char* toCode,
                                         std::string_view bytes) {
  // iconv_open takes the target first, the reverse of this function's parameters.
  iconv_t converter = iconv_open(toCode, fromCode);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input(bytes);
  std::string output(bytes.size() * 4 + 16, '\0');
  char* in = input.data();
  size_t inLeft = input.size();
  char* out = output.data();
  size_t outLeft = output.size();
  size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace platform
