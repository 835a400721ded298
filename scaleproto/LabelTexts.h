#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/HexRecordParser.h"

namespace scalelink {

// The texts of one line of label text records from cp866 to ISO 8859-5, for
// the models that print ISO texts; every record keeps its number and length.
// Nothing when a record of the line does not parse: the rest of the line
// would be dropped, and a label text would go missing unseen.
std::optional<std::string> RecodeLabelTextLine(std::string_view line, common::EmptyData empty);

}  // namespace scalelink
