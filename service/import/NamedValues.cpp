/*
 * Keeps name=value entries in a vector in the order names first came, with a hash map from each
 * name to its entry's position, so that Set replaces in place and Find needs no scan.
 */
#include "service/import/NamedValues.h"

namespace importfile {

void NamedValues::Set(std::string_view name, std::string_view value) {
  // try_emplace stores entries_.size(), the position the new entry is about to take, only for a
  // new name; for a known name added is false and the stored position is used.
  auto [found, added] = index_.try_emplace(std::string(name), entries_.size());
  if (added) {
    entries_.emplace_back(name, value);
  } else {
    entries_[found->second].second = value;
  }
}

const std::string* NamedValues::Find(std::string_view name) const {
  auto found = index_.find(std::string(name));
  return found == index_.end() ? nullptr : &entries_[found->second].second;
}

void NamedValues::clear() {
  entries_.clear();
  index_.clear();
}

}  // namespace importfile
