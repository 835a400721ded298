#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scalelink {

// Log lines of one scale's load: 24 spaces, "ScaleThread ", the address, the text.
class ScaleLog {
 public:
  using Line = std::pair<std::string, int>;  // message and level

  explicit ScaleLog(const std::string& address);
  void operator()(std::string_view text, int level) const;
  // A text that carries its own indentation.
  void Raw(std::string_view text, int level) const;
  // Whether a line of this level reaches the log; saves composing trace lines.
  static bool Passes(int level);
  // While a list is given, lines wait in it instead of reaching the log.
  void HoldIn(std::vector<Line>* held) const { held_ = held; }
  static void Write(const std::vector<Line>& lines);

 private:
  std::string prefix_;
  mutable std::vector<Line>* held_ = nullptr;
};

}  // namespace scalelink
