#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace importfile {

// A name=value list keyed by PLU code (ingredients, glaze, messages): the
// entries keep the order in which their names first came; setting a name that
// is there already replaces its value in place.
class NamedValues {
 public:
  using Entry = std::pair<std::string, std::string>;

  void Set(std::string_view name, std::string_view value);
  // The value of name, or nullptr.
  const std::string* Find(std::string_view name) const;

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear();
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace importfile
