#pragma once

#include <string>
#include <string_view>

namespace scalelink {

// Log lines of one scale's load: 24 spaces, "ScaleThread ", the address, the text.
class ScaleLog {
 public:
  explicit ScaleLog(const std::string& address);
  void operator()(std::string_view text, int level) const;
  // A text that carries its own indentation.
  void Raw(std::string_view text, int level) const;
  // Whether a line of this level reaches the log; saves composing trace lines.
  static bool Passes(int level);

 private:
  std::string prefix_;
};

}  // namespace scalelink
