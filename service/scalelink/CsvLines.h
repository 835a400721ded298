#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scaleproto/ModelTraits.h"
#include "scaleproto/TextRecords.h"
#include "service/scalelink/PluWorkRecord.h"

// The comma-separated text lines of the SM 120 and the RM-5800. Texts are
// bytes in the scale's code page; every line ends as the scale expects it.
namespace scalelink {

// One PLU as a line of the PLU CSV file, ending in CR LF.
std::string CsvPluLine(const PluWorkRecord& record, const ModelTraits& traits,
                       bool showNullSellByDate);

// A deletion in the PLU CSV file: the PLU with eight digits, ",1".
std::string CsvPluDeletionLine(int64_t pluNumber);

// The ingredient lines of one PLU: first the clearing line, then line n = 1, 2, ...
// The clearing line of some models ends in a comma.
std::string IngredientClearLine(int32_t pluNumber, const ModelTraits& traits);
std::string IngredientLine(int32_t pluNumber, int lineNumber, int font, std::string_view text);
// An empty ingredient line; with emptyIngredientEnds it is the PLU's last one.
std::string EmptyIngredientLine(int32_t pluNumber, int lineNumber, int font);

// Special message lines: clearing line, then only the lines that have text.
std::string MessageClearLine(int32_t pluNumber);
std::string MessageLine(int32_t pluNumber, int lineNumber, int font, std::string_view text);
bool IsBlankLine(std::string_view text);

}  // namespace scalelink
