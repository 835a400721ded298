#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/TextLine.h"

// The three layouts in which chains' back offices hand over their PLUs, and
// the separated import lines (ImportType 1) they become. Pure text in, text
// out: the files around them are Converter's.
namespace converter {

// The shop's Windows regional settings that the lines are written with.
inline constexpr char kDecimalSeparator = ',';

// How the output lines are written.
struct OutputFormat {
  char separator = ';';     // the service's field separator
  bool loadPrice2 = false;  // the service sends second prices
};

// A decimal number as written: digits / 10^scale.
struct Decimal {
  int64_t digits = 0;
  int scale = 0;

  bool Positive() const { return digits > 0; }
};

// Columns first to last (counted from 1) of a line, as far as the line reaches.
std::string_view Columns(std::string_view line, size_t first, size_t last);
using common::SplitLines;
// A decimal integer that may have blanks before it, none after.
std::optional<int> ReadLeftBlankInteger(std::string_view text);
// Digits with "." or "," as decimal point and blanks around; nothing for other text.
std::optional<Decimal> ReadDecimal(std::string_view text);
// value / 100 in the general number format: no trailing zeros, 1250 gives "12,5".
std::string HundredthsText(const Decimal& value);

// Ingredient texts by number: eight lines each.
using Ingredients = std::map<int, std::vector<std::string>>;

// ImportFileType 0: adds the nine-line blocks of one *.msg file; the first
// block of a number wins. False when a block's number is not an integer.
bool ReadIngredientBlocks(std::string_view text, Ingredients& ingredients);

enum class LineOutcome { kSkipped, kWritten, kError };
// ImportFileType 0: one fixed-width PLU line as its A record and, when its
// ingredient exists, its I record. kError: a field could not be read and the
// rest of the line is left out (what was written before stays).
LineOutcome AppendFixedPluRecords(std::string_view line, const Ingredients& ingredients,
                                  const OutputFormat& format, std::string& out);

// ImportFileType 1: the A records of a file of 92-character records.
std::string RecordFileLines(std::string_view text, std::string_view barcodePrefix,
                            const OutputFormat& format);

// ImportFileType 2: one line of plu_data.01; unreadable numbers take set values.
struct GorvikPlu {
  bool deletion = false;
  int group = 0;
  int pluNumber = -1;
  Decimal price;
  int tare = 0;
  std::string itemCode;
  bool byPiece = false;
  int pieceWeight = 0;
  int shelfLife = 0;
  std::string name1;
  std::string name2;
  int textNumber = 0;
  std::string glaze;  // hundredths of a percent
};
std::vector<GorvikPlu> ReadGorvikPlus(std::string_view text);

// Text lines by number from texte_data.02: records of 25 lines with
// ing25Instead14, else of 15; the last record of a number counts.
using GorvikTexts = std::map<int, std::vector<std::string>>;
GorvikTexts ReadGorvikTexts(std::string_view text, bool ing25Instead14);

// A PLU with a number and a price: the only kind that reaches the output.
bool GivesRecords(const GorvikPlu& plu);

// The A or D record of a PLU with its G and I records; nothing for a PLU
// without a number or a price.
void AppendGorvikRecords(const GorvikPlu& plu, const GorvikTexts& texts, const OutputFormat& format,
                         std::string& out);

}  // namespace converter
