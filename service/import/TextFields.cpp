/*
 * Trims blanks, drops leading zeros, reads whole integers and walks separated fields. FieldCursor
 * keeps where the last field ended and whether a separator followed it, so a caller can tell a
 * field that is empty from one that is missing.
 */
#include "service/import/TextFields.h"

#include <charconv>

namespace importfile {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return TrimRight(text);
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view WithoutLeadingZeros(std::string_view text) {
  size_t zeros = text.find_first_not_of('0');
  // An empty or all-zero text gives an empty view, e.g. "000" becomes "".
  return zeros == std::string_view::npos ? std::string_view() : text.substr(zeros);
}

std::optional<int> ReadInteger(std::string_view text) {
  text = Trim(text);
  // A single '+' is dropped because from_chars does not accept it; "+-5" keeps its '+' and so
  // gives nothing.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be used: "12x" and "  " give nothing, and a number out of int
  // range sets an error and gives nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> FieldCursor::Next() {
  if (ended_) {
    separatorFollowed_ = false;
    return std::nullopt;
  }
  size_t separator = text_.find(separator_, position_);
  std::string_view field;
  // Without another separator the rest is the last field; e.g. "a;" gives "a" (separator
  // followed), then "" (none followed), then nothing.
  if (separator == std::string_view::npos) {
    field = text_.substr(position_);
    ended_ = true;
  } else {
    field = text_.substr(position_, separator - position_);
    position_ = separator + 1;
  }
  separatorFollowed_ = !ended_;
  return field;
}

}  // namespace importfile
