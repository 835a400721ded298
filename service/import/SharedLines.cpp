/*
 * Copy-on-write storage: readers get the shared vector or, with none, a static empty one, and Own
 * hands out a writable vector, copying it first while another SharedLines still holds it.
 */
#include "service/import/SharedLines.h"

namespace importfile {

const std::vector<std::string>& SharedLines::Lines() const {
  static const std::vector<std::string> kNone;
  return lines_ ? *lines_ : kNone;
}

std::vector<std::string>& SharedLines::Own() {
  if (!lines_) {
    lines_ = std::make_shared<std::vector<std::string>>();
  } else if (lines_.use_count() > 1) {
    lines_ = std::make_shared<std::vector<std::string>>(*lines_);
  }
  return *lines_;
}

}  // namespace importfile
