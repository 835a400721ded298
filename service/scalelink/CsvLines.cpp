/*
 * Builds the text lines of one PLU for the PLU, ingredient and message CSV files: one fixed-layout
 * PLU line, deletion lines, and clearing and text lines. Each field ends in a comma, and numbers
 * are zero-padded unless the model's traits ask for plain numbers.
 */
#include "service/scalelink/CsvLines.h"

#include <cstdio>

namespace scalelink {

namespace {

std::string Format(const char* format, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long long>(value));
  return text;
}

std::string Padded(int64_t value, int digits) {
  char format[16];
  // The precision pads with leading zeros: digits 6 gives "%.6lld", so 42 becomes "000042", and
  // longer values keep every digit.
  std::snprintf(format, sizeof format, "%%.%dlld", digits);
  return Format(format, value);
}

// The fields of a line, each followed by a comma.
class CsvFields {
 public:
  void Add(std::string_view field) {
    line_ += field;
    line_ += ',';
  }
  void Add(int64_t value, int digits) { Add(Padded(value, digits)); }
  void Repeat(std::string_view field, int times) {
    for (int i = 0; i < times; ++i) Add(field);
  }
  std::string& Line() { return line_; }

 private:
  std::string line_;
};

}  // namespace

std::string CsvPluLine(const PluWorkRecord& record, const ModelTraits& traits,
                       bool showNullSellByDate) {
  // Numbers that the RM-5800 takes without leading zeros.
  auto number = [&](int64_t value, int digits) {
    // With csvPlainNumbers, 42 goes out as "42" instead of "000042".
    return traits.csvPlainNumbers ? std::to_string(value) : Padded(value, digits);
  };
  const char piece = record.Status(1, 0) ? '1' : '0';
  const char per100g = record.Status(2, 1) ? '1' : '0';
  const char glaze = record.hasGlaze ? '1' : '0';
  const char sellBy = record.shelfLife != 0 || showNullSellByDate ? '1' : '0';
  std::string barcode = record.barcodeData;
  // Exactly 14 characters, padded with '0' or cut, so the substrings below stay in range: "12345"
  // becomes "12345000000000".
  barcode.resize(14, '0');

  CsvFields f;
  f.Add(number(record.pluNo, 6));
  for (char flag : {'0', piece, '0', sellBy, '1', '1', sellBy, '1', '0', '0', per100g, '0', '0',
                    '0', '0', '0', glaze}) {
    f.Add(std::string_view(&flag, 1));
  }
  // Integer division: a price of 12345 goes out as "123".
  f.Add(std::to_string(record.price / 100));
  f.Add(number(record.labelNo, 3));
  f.Add("0");
  f.Add(record.barcodeFormat, 2);
  f.Add(barcode.substr(0, 2));
  f.Add(barcode.substr(2, 10));
  f.Add("");
  f.Add("0");
  f.Add(barcode.substr(13, 1));
  f.Add(number(record.groupCode, 6));
  f.Add("000000");
  // shelfLife2 wins when set: shelfLife2 0 and shelfLife 5 give "005".
  f.Add(record.shelfLife2 != 0 ? record.shelfLife2 : record.shelfLife, 3);
  f.Add(record.shelfLife2, 4);
  f.Add(record.useBy, 3);
  f.Add(0, 3);  // date value 4: not used by this system
  f.Add(0, 4);  // date value 5
  f.Add("000000");
  f.Add(record.tareValue, 4);
  // With glaze the net field is zeros, and the glaze percentage fills a later field instead.
  if (record.hasGlaze) {
    f.Add("0000");
  } else {
    f.Add(record.netValue, 4);
  }
  f.Add(0, 2);  // optional byte 96: always 0
  f.Add("0");
  if (record.hasGlaze) {
    char percent[32];
    // "%.4g" of the C locale: "." is the decimal separator.
    std::snprintf(percent, sizeof percent, "%.4g", record.glazeValue);
    f.Add(percent);
  } else {
    f.Add("0000");
  }
  f.Add(number(record.pictureSlots[0], 2));
  f.Repeat("00", 8);
  f.Add(number(record.pictureSlots[9], 2));
  f.Add(number(record.pluNo, 6));
  f.Add(number(record.pluNo, 6));
  f.Repeat("000000", 22);
  f.Add("010101");
  f.Add("0000");
  f.Add("371231");
  f.Add("0000");
  // Both branches write five fields, so the fields after them keep their positions.
  if (record.hasPrice2) {
    std::string price2 = std::to_string(record.price2 / 100);
    f.Add("000000");
    f.Add(price2);
    f.Add("99999");
    f.Add(price2);
    f.Add("02");
  } else {
    f.Repeat("000000", 4);
    f.Add("00");
  }
  f.Repeat("0", 9);
  f.Repeat("000000", 5);
  f.Repeat("00000000", 2);
  f.Add("00000");
  f.Add("000000");
  // Every line has kMaxNameLines font and text pairs; lines the record lacks go out as a default
  // PluTextLine.
  for (size_t i = 0; i < PluWorkRecord::kMaxNameLines; ++i) {
    PluTextLine line = i < record.nameLines.size() ? record.nameLines[i] : PluTextLine{};
    if (i == 3 && i < record.nameLines.size() && traits.nameLine4FormFeed) line.text += '\x0C';
    // Two lowercase hex digits: font 10 becomes "0a".
    f.Add(Format("%2.2llx", line.font));
    f.Add(Quoted(line.text));
  }
  f.Add("000000");
  f.Add("000000");
  f.Add("0");
  f.Add("000000");
  f.Add("000000");
  f.Add("00");
  // The last field gets no comma; the line ends in CR LF.
  return f.Line() + "00\r\n";
}

std::string CsvPluDeletionLine(int64_t pluNumber) {
  return Padded(pluNumber, 8) + ",1\r\n";
}

std::string IngredientClearLine(int32_t pluNumber, const ModelTraits& traits) {
  // PLU 42 gives "42,1,2,\r\n" with ingredientClearComma, else "42,1,2\r\n".
  return std::to_string(pluNumber) + (traits.ingredientClearComma ? ",1,2,\r\n" : ",1,2\r\n");
}

std::string IngredientLine(int32_t pluNumber, int lineNumber, int font, std::string_view text) {
  return std::to_string(pluNumber) + "," + std::to_string(lineNumber) + ",0," +
         std::to_string(font) + "," + std::string(text) + "\r\n";
}

std::string EmptyIngredientLine(int32_t pluNumber, int lineNumber, int font) {
  return std::to_string(pluNumber) + "," + std::to_string(lineNumber) + ",1," +
         std::to_string(font) + ",\r\n";
}

std::string MessageClearLine(int32_t pluNumber) {
  return std::to_string(pluNumber) + ",1,2\r\n";
}

std::string MessageLine(int32_t pluNumber, int lineNumber, int font, std::string_view text) {
  // Message lines end in LF only, unlike the ingredient lines.
  return std::to_string(pluNumber) + "," + std::to_string(lineNumber) + ",0," +
         std::to_string(font) + "," + std::string(text) + "\n";
}

bool IsBlankLine(std::string_view text) {
  for (char c : text) {
    // Compared unsigned, so code page bytes above 127 count as text; spaces, control characters
    // and an empty text count as blank.
    if (static_cast<uint8_t>(c) > ' ') return false;
  }
  return true;
}

}  // namespace scalelink
