#include "service/converter/ChainRecords.h"

#include <cstdlib>

#include "service/import/TextFields.h"

namespace converter {
namespace {

using importfile::ReadInteger;
using importfile::Trim;

constexpr std::string_view kLineEnd = "\r\n";
// The item code of a barcode is followed by room for the weight or the count.
constexpr std::string_view kBarcodeTail = "00000";
// "г." (grams) in Windows-1251.
constexpr std::string_view kGrams = "\xE3.";

constexpr size_t kRecordFileRecord = 92;
// The text number ends at column 10, so the first block starts at offset 10.
constexpr size_t kTextNumberEnd = 10;
// Each block gives one line: its first two characters are dropped and the rest trimmed.
constexpr size_t kTextBlock = 72;

// The data of a file that holds its records on one line.
std::string_view FirstLine(std::string_view text) {
  // Without a line break find_first_of gives npos and the whole text is kept; anything after the
  // first CR or LF is ignored.
  return text.substr(0, text.find_first_of("\r\n"));
}

// Blanks at both ends removed, every run of blanks inside made one blank.
std::string OneBlankBetweenWords(std::string_view text) {
  std::string result;
  for (char c : Trim(text)) {
    // Only a blank after a blank is dropped, so "a   b" gives "a b"; tabs inside stay.
    if (c == ' ' && !result.empty() && result.back() == ' ') continue;
    result += c;
  }
  return result;
}

// Whole units, the decimal separator and two digits of hundredths: 1205 gives "12,05".
std::string FixedHundredthsText(int hundredths) {
  std::string cents = std::to_string(hundredths % 100);
  // Pads one-digit hundredths: 7 gives "0,07", not "0,7".
  if (cents.size() < 2) cents.insert(0, "0");
  return std::to_string(hundredths / 100) + kDecimalSeparator + cents;
}

// The letter of a record and its fields, each after a separator; the caller ends the line.
class RecordLine {
 public:
  // Keeps a reference to out; the letter goes first, each field after a separator: RecordLine(out,
  // ';', "A") << 5 << "x" appends "A;5;x".
  RecordLine(std::string& out, char separator, std::string_view letter) : out_(out), s_(separator) {
    out_ += letter;
  }
  RecordLine& operator<<(std::string_view field) {
    out_ += s_;
    out_ += field;
    return *this;
  }
  RecordLine& operator<<(int number) { return *this << std::string_view(std::to_string(number)); }

 private:
  std::string& out_;
  char s_;
};

// "I", the PLU, then each non-empty text line followed by the separator.
void AppendTextRecord(int plu, const std::vector<std::string>& lines, char separator,
                      std::string& out) {
  // The lines form one field already ending in the separator: {"a", "", "b"} for PLU 7 gives
  // "I;7;a;b;", all-empty lines give "I;7;".
  std::string texts;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    texts += line;
    texts += separator;
  }
  RecordLine(out, separator, "I") << plu << texts;
  out += kLineEnd;
}

}  // namespace

std::string_view Columns(std::string_view line, size_t first, size_t last) {
  // A line shorter than first gives an empty field; otherwise substr clamps the end, so
  // Columns("ABC", 2, 9) gives "BC".
  if (first > line.size()) return {};
  return line.substr(first - 1, last - first + 1);
}

std::optional<int> ReadLeftBlankInteger(std::string_view text) {
  if (!text.empty() && importfile::IsBlank(text.back())) return std::nullopt;
  return ReadInteger(text);
}

std::optional<Decimal> ReadDecimal(std::string_view text) {
  text = Trim(text);
  // The sign is noted before it is stripped; only one is taken, so "+-5" fails.
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  Decimal value;
  bool point = false;
  int digits = 0;
  for (char c : text) {
    // A second point fails like any non-digit: "1.2.3" gives nothing.
    if ((c == '.' || c == ',') && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      // Eighteen digits always fit; more are no price of a shop.
      if (++digits > 18) return std::nullopt;
      value.digits = value.digits * 10 + (c - '0');
      // scale counts digits after the point: "12,50" gives digits 1250, scale 2.
      if (point) ++value.scale;
    } else {
      return std::nullopt;
    }
  }
  // Empty text, a bare sign or a bare point gives nothing.
  if (digits == 0) return std::nullopt;
  if (negative) value.digits = -value.digits;
  return value;
}

std::string HundredthsText(const Decimal& value) {
  const size_t places = static_cast<size_t>(value.scale) + 2;
  std::string digits = std::to_string(std::llabs(value.digits));
  // Pads to places + 1 digits so the whole part has one: digits 5, scale 1 becomes "0005", split
  // into "0" and "005", giving "0,005".
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - places);
  std::string fraction = digits.substr(digits.size() - places);
  // An all-zero fraction makes npos + 1 wrap to 0, erasing it all, so digits 1200 gives "12".
  fraction.erase(fraction.find_last_not_of('0') + 1);
  std::string text = value.digits < 0 ? "-" + whole : whole;
  if (!fraction.empty()) text += kDecimalSeparator + fraction;
  return text;
}

bool ReadIngredientBlocks(std::string_view text, Ingredients& ingredients) {
  constexpr size_t kBlockLines = 9;
  // A block is a number line and eight text lines; a block cut short at the end is padded with
  // empty lines.
  auto lines = SplitLines(text);
  for (size_t first = 0; first < lines.size(); first += kBlockLines) {
    auto number = ReadInteger(lines[first]);
    // Blocks read before a bad number line stay in ingredients.
    if (!number) return false;
    std::vector<std::string> texts;
    for (size_t i = first + 1; i < first + kBlockLines; ++i) {
      texts.emplace_back(i < lines.size() ? Trim(lines[i]) : std::string_view());
    }
    // emplace leaves an existing number untouched, so the first block wins.
    ingredients.emplace(*number, std::move(texts));
  }
  return true;
}

LineOutcome AppendFixedPluRecords(std::string_view line, const Ingredients& ingredients,
                                  const OutputFormat& format, std::string& out) {
  // Integer hundredths: blank or zero skips the line, unreadable or negative is an error.
  std::string_view priceText = Trim(Columns(line, 64, 69));
  if (priceText.empty()) return LineOutcome::kSkipped;
  auto price = ReadInteger(priceText);
  if (!price || *price < 0) return LineOutcome::kError;
  if (*price == 0) return LineOutcome::kSkipped;
  auto plu = ReadInteger(Columns(line, 1, 4));
  if (!plu) return LineOutcome::kError;
  // Columns 87 to 88, then 81 to 85, then five zeros; a short line gives a shorter barcode.
  std::string barcode(Columns(line, 87, 88));
  barcode += Columns(line, 81, 85);
  barcode += kBarcodeTail;
  RecordLine(out, format.separator, "A") << *plu << barcode << FixedHundredthsText(*price) << "0"
                                         << "0" << Columns(line, 72, 73) << Columns(line, 5, 63);
  out += kLineEnd;
  auto ingredient = ReadInteger(Columns(line, 90, 92));
  if (!ingredient) return LineOutcome::kError;
  if (auto found = ingredients.find(*ingredient); found != ingredients.end()) {
    AppendTextRecord(*plu, found->second, format.separator, out);
  }
  return LineOutcome::kWritten;
}

std::string RecordFileLines(std::string_view text, std::string_view barcodePrefix,
                            const OutputFormat& format) {
  std::string out;
  // A remainder shorter than 92 characters is dropped.
  std::string_view data = FirstLine(text);
  for (; data.size() >= kRecordFileRecord; data.remove_prefix(kRecordFileRecord)) {
    std::string_view record = data.substr(0, kRecordFileRecord);
    auto plu = ReadInteger(Columns(record, 1, 4));
    auto price = ReadDecimal(Columns(record, 64, 69));
    auto shelfLife = ReadInteger(Columns(record, 71, 73));
    // A bad record is skipped and the loop goes on.
    if (!plu || !price || !shelfLife || price->digits == 0) continue;
    std::string barcode(barcodePrefix);
    barcode += Columns(record, 81, 85);
    barcode += kBarcodeTail;
    // The price is decimal here, so "1250" gives "12,5"; the name's blanks are collapsed.
    RecordLine(out, format.separator, "A")
        << *plu << barcode << HundredthsText(*price) << "0"
        << "0" << *shelfLife << OneBlankBetweenWords(Columns(record, 6, 62));
    out += kLineEnd;
  }
  return out;
}

std::vector<GorvikPlu> ReadGorvikPlus(std::string_view text) {
  std::vector<GorvikPlu> plus;
  for (std::string_view line : SplitLines(text)) {
    if (line.empty()) continue;
    GorvikPlu plu;
    plu.deletion = line.front() >= '1' && line.front() <= '9';
    plu.group = ReadLeftBlankInteger(Columns(line, 2, 4)).value_or(0);
    // The -1 and zero-price defaults make GivesRecords reject lines whose number or price can't be
    // read.
    plu.pluNumber = ReadInteger(Columns(line, 5, 10)).value_or(-1);
    plu.price = ReadDecimal(Columns(line, 13, 21)).value_or(Decimal{});
    plu.tare = ReadInteger(Columns(line, 34, 39)).value_or(0);
    plu.itemCode = Columns(line, 40, 51);
    std::string_view saleType = Columns(line, 53, 53);
    // Any other sale type, blank included, gives false.
    plu.byPiece = saleType == "1" || saleType == "4";
    plu.pieceWeight = ReadInteger(Columns(line, 54, 59)).value_or(0);
    plu.shelfLife = ReadInteger(Columns(line, 60, 62)).value_or(0);
    plu.name1 = Trim(Columns(line, 68, 107));
    plu.name2 = Trim(Columns(line, 110, 149));
    plu.textNumber = ReadInteger(Columns(line, 150, 155)).value_or(0);
    plu.glaze = Trim(Columns(line, 163, 166));
    plus.push_back(std::move(plu));
  }
  return plus;
}

GorvikTexts ReadGorvikTexts(std::string_view text, bool ing25Instead14) {
  const size_t blocks = ing25Instead14 ? 25 : 15;
  // The record ends with two characters that carry nothing.
  const size_t recordSize = kTextNumberEnd + blocks * kTextBlock + 2;
  GorvikTexts texts;
  std::string_view data = FirstLine(text);
  for (; data.size() >= recordSize; data.remove_prefix(recordSize)) {
    std::string_view record = data.substr(0, recordSize);
    // Unreadable numbers are filed under -1, which AppendGorvikRecords never looks up.
    int number = ReadLeftBlankInteger(Columns(record, 5, kTextNumberEnd)).value_or(-1);
    std::vector<std::string> lines;
    for (size_t block = 0; block < blocks; ++block) {
      std::string_view at = record.substr(kTextNumberEnd + block * kTextBlock, kTextBlock);
      lines.emplace_back(Trim(at.substr(2)));
    }
    // Assignment replaces an earlier record of the number, so the last one counts.
    texts[number] = std::move(lines);
  }
  return texts;
}

bool GivesRecords(const GorvikPlu& plu) {
  return plu.pluNumber > 0 && plu.price.Positive();
}

void AppendGorvikRecords(const GorvikPlu& plu, const GorvikTexts& texts, const OutputFormat& format,
                         std::string& out) {
  if (!GivesRecords(plu)) return;
  // name2 is joined with a blank even when empty; a piece weight of 250 appends " 250 г.".
  std::string name = plu.name1 + " " + plu.name2;
  if (plu.byPiece && plu.pieceWeight > 0) {
    name += " " + std::to_string(plu.pieceWeight) + " ";
    name += kGrams;
  }
  // The tail fills Price2 (or leaves it empty), ImageIndex, LabelFormat and the
  // skipped field with ";" whatever the separator, then gives the tare.
  std::string tail = format.loadPrice2 ? ";0;;;;" : ";;;;;";
  tail += std::to_string(plu.tare);
  // With ';', loadPrice2 off, tare 0: "A;5;code;12,5;0;0;30;name;;;;;0".
  RecordLine(out, format.separator, plu.deletion ? "D" : "A")
      << plu.pluNumber << plu.itemCode << HundredthsText(plu.price) << (plu.byPiece ? "1" : "0")
      << "0" << plu.shelfLife << name;
  out += tail;
  out += kLineEnd;
  if (auto glaze = ReadDecimal(plu.glaze); glaze && glaze->Positive()) {
    RecordLine(out, format.separator, "G") << plu.pluNumber << HundredthsText(*glaze);
    out += kLineEnd;
  }
  if (plu.textNumber > 0) {
    if (auto found = texts.find(plu.textNumber); found != texts.end()) {
      AppendTextRecord(plu.pluNumber, found->second, format.separator, out);
    }
  }
}

}  // namespace converter
