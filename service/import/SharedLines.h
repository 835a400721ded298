#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace importfile {

// Lines that the loads of every device of a file read at once. A copy shares
// the lines with its original until either is changed, so that a shop's
// scales hold one copy of a file's PLU lines, not one each; a load sees the
// lines as they were when it was given them. Read like a vector of strings.
class SharedLines {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;  // read-only, as a copy may share the lines

  SharedLines() = default;
  SharedLines(std::vector<std::string> lines)  // NOLINT(google-explicit-constructor)
      : lines_(std::make_shared<std::vector<std::string>>(std::move(lines))) {}
  SharedLines(std::initializer_list<std::string> lines)
      : SharedLines(std::vector<std::string>(lines)) {}

  operator const std::vector<std::string>&() const {  // NOLINT(google-explicit-constructor)
    return Lines();
  }
  const std::vector<std::string>& Lines() const;

  bool empty() const { return Lines().empty(); }
  size_t size() const { return Lines().size(); }
  const std::string& operator[](size_t index) const { return Lines()[index]; }
  const_iterator begin() const { return Lines().begin(); }
  const_iterator end() const { return Lines().end(); }

  template <typename... Arguments>
  void emplace_back(Arguments&&... arguments) {
    Own().emplace_back(std::forward<Arguments>(arguments)...);
  }
  void push_back(std::string line) { Own().push_back(std::move(line)); }
  // Leaves the shared lines to the copies that have them.
  void clear() { lines_.reset(); }

  friend bool operator==(const SharedLines& a, const SharedLines& b) {
    return a.Lines() == b.Lines();
  }
  friend bool operator==(const SharedLines& a, const std::vector<std::string>& b) {
    return a.Lines() == b;
  }

 private:
  // The lines to change: copied first while another copy shares them.
  std::vector<std::string>& Own();

  // None: no lines.
  std::shared_ptr<std::vector<std::string>> lines_;
};

}  // namespace importfile
