#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text helpers for the fields of import lines, for the reader and for the steps
// that read the lists further (deleted list, key lines).
namespace importfile {

// Blanks and control characters, as the back office's trimming sees them.
inline bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
std::string_view Trim(std::string_view text);
std::string_view TrimRight(std::string_view text);
// At most the first `width` characters.
inline std::string_view Cut(std::string_view text, size_t width) {
  return text.substr(0, width);
}
std::string_view WithoutLeadingZeros(std::string_view text);
// A whole decimal integer, blanks around it allowed; nothing for any other text.
std::optional<int> ReadInteger(std::string_view text);

// Fields of a separated record from left to right. A field ends at the next
// separator, or at the end of the text when it is the last one; after the last
// field every further field is missing.
class FieldCursor {
 public:
  FieldCursor(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // The next field, or nothing when the text has ended.
  std::optional<std::string_view> Next();
  // Whether the field just read was followed by a separator.
  bool SeparatorFollowed() const { return separatorFollowed_; }
  // Everything after the field just read and its separator.
  std::string_view Rest() const { return ended_ ? std::string_view() : text_.substr(position_); }

 private:
  std::string_view text_;
  char separator_;
  size_t position_ = 0;
  bool ended_ = false;
  bool separatorFollowed_ = false;
};

}  // namespace importfile
