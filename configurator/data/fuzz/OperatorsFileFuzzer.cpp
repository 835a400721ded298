// Any bytes as oper.dat, and as a password text: the reader either refuses
// them or takes operators that are written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "configurator/data/Operators.h"

namespace {

using configurator::TOperators;

void PasswordText(const TOperators& operators, std::string_view text) {
  // A decoded password must never exceed kOperatorPasswordLength, and encoding it and then
  // decoding it must give it back.
  const std::string password = operators.DecodePassword(text);
  if (password.size() > static_cast<size_t>(configurator::kOperatorPasswordLength)) std::abort();
  if (operators.DecodePassword(operators.EncodePassword(password)) != password) std::abort();
}

void OperatorFile(std::string_view bytes, uint8_t mask) {
  xml::Document document;
  std::string error;
  if (!document.Parse(bytes, error)) return;
  // Both readers use the same mask, so passwords encoded by one decode the same way in the other.
  TOperators operators("oper.dat", mask);
  // The result is ignored; even a partial read must write back a document that reads back whole.
  operators.ReadOperators(document, error);

  const std::string written = operators.OperatorsDocument().Bytes();
  if (written.size() > xml::Document::kMaxBytes) return;
  xml::Document again;
  TOperators reread("oper.dat", mask);
  // The reread must succeed, must not be read in part, and must give the same list and autoenum.
  if (!again.Parse(written, error) || !reread.ReadOperators(again, error) || reread.ReadInPart() ||
      reread.List() != operators.List() || reread.autoenum != operators.autoenum) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Empty input falls back to mask 0.
  const uint8_t mask = size == 0 ? 0 : data[0];
  PasswordText(TOperators("oper.dat", mask), bytes);
  OperatorFile(bytes, mask);
  return 0;
}
