/*
 * Parses one PLU line of an import file into the ImportRecord held by PluLineState. ImportType
 * picks the layout: fixed columns (0) or separator-delimited fields (1, 2, 3). ParsePluLine builds
 * a fresh PluLineParser per line, but the record is reused across lines, so each layout sets or
 * clears the fields it owns. Parse returns false for lines it does not accept. A line may also add
 * its PLU number to DeletedList, set WrongCsvFormat or a result code in the state, or store
 * ingredient text. PriceValue turns price text into ten-thousandths for the zero-price checks.
 */
#include "service/import/ImportRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/runtime/Settings.h"

namespace importfile {
namespace {

// Widths of the fixed-length fields.
constexpr size_t kItemCodeWidth = 12;
constexpr size_t kPluNumberWidth = 15;
constexpr size_t kExtraFieldWidth = 4;
constexpr size_t kPriceWidth = 8;
constexpr size_t kTareWidth = 4;
constexpr size_t kOldShelfLifeWidth = 3;
// ImportType 1: the current form has 12 fields after the leading separator.
constexpr long kType1TooManySeparators = 13;
// Ten separators mean the old eleven-field form, read only when oldFormat11Fields is on.
constexpr long kOldFormatSeparators = 10;
constexpr long kType2MinimumSeparators = 10;

// A missing or empty field gives the flag 0.
char FirstCharacter(std::optional<std::string_view> field) {
  return field && !field->empty() ? field->front() : 0;
}

std::string Field(std::optional<std::string_view> field, size_t width = std::string_view::npos) {
  return std::string(Cut(field.value_or(""), width));
}

// One PLU line into the record, by the variant of the settings.
class PluLineParser {
 public:
  PluLineParser(std::string_view line, const PluLineSettings& settings, PluLineState& state,
                UploadRecords& lists)
      : line_(line), settings_(settings), state_(state), record_(state.Record), lists_(lists) {}

  bool Parse() {
    // FromType2 and Price2 are reset here because not every layout writes them, and the record
    // carries values over from the line before.
    record_.FromType2 = false;
    record_.Price2.clear();
    switch (settings_.importType) {
      case 0:
        return FixedWidth();
      case 1:
        return Type1();
      case 2:
        return Type2();
      case 3:
        return Type3();
      default:
        return false;
    }
  }

 private:
  // The fields after the character that follows the record letter.
  FieldCursor Fields() const {
    // Skips the first character of the line. min keeps an empty line from making substr throw.
    return FieldCursor(line_.substr(std::min<size_t>(1, line_.size())), settings_.separator);
  }
  long Separators() const { return std::count(line_.begin(), line_.end(), settings_.separator); }

  // 1-based column and width of the fixed-width line.
  std::string Column(size_t first, size_t width) const {
    // first is 1-based. A column past the end reads as empty and a width past the end is clipped,
    // so a short line leaves its later fields empty.
    return first - 1 < line_.size() ? std::string(line_.substr(first - 1, width)) : std::string();
  }

  bool FixedWidth() {
    // Layout: item code in columns 1-12, PLU 13-27, extra fields 28-31 and 32-35, flags 36 and 37,
    // price 38-45, shelf life 46-48, tare 49-52, name from 53 for up to 80 characters.
    record_.ItemCode = Column(1, 12);
    record_.PluNumber = Column(13, 15);
    record_.ExtraField1 = Column(28, 4);
    record_.ExtraField2 = Column(32, 4);
    record_.PieceFlag = FirstCharacter(Column(36, 1));
    record_.Per100gFlag = FirstCharacter(Column(37, 1));
    record_.Price = Column(38, 8);
    record_.ShelfLife = Column(46, 3);
    record_.Tare = Column(49, 4);
    record_.Name = TrimRight(Column(53, 80));
    return AcceptNumberedAndPriced();
  }

  bool Type1() {
    long separators = Separators();
    // Thirteen or more separators exceed the twelve fields of the current form, so the state is
    // flagged and the line refused.
    if (separators >= kType1TooManySeparators) {
      state_.WrongCsvFormat = true;
      return false;
    }
    if (settings_.oldFormat11Fields && separators == kOldFormatSeparators) return OldElevenFields();
    FieldCursor fields = Fields();
    record_.PluNumber = Field(fields.Next(), kPluNumberWidth);
    record_.ItemCode = Field(fields.Next(), kItemCodeWidth);
    record_.Price = Field(fields.Next(), kPriceWidth);
    record_.ExtraField1.clear();
    record_.ExtraField2.clear();
    record_.PieceFlag = FirstCharacter(fields.Next());
    record_.Per100gFlag = FirstCharacter(fields.Next());
    record_.ShelfLife = Field(fields.Next());
    record_.Name = Trim(fields.Next().value_or(""));
    // Fields 8 to 12 may be missing.
    auto price2 = fields.Next();
    if (price2 && settings_.loadPrice2) record_.Price2 = Cut(Trim(*price2), kPriceWidth);
    record_.ImageIndex = -1;
    if (auto image = fields.Next(); image && !ReadImageIndex(*image, fields.SeparatorFollowed())) {
      return false;
    }
    // LabelFormat is not reset here, so a line whose field does not parse keeps the value of the
    // previous line. Values above 255 are truncated by the cast.
    if (auto labelFormat = ReadInteger(fields.Next().value_or(""))) {
      record_.LabelFormat = static_cast<uint8_t>(*labelFormat);
    }
    // Field 11 is skipped; field 12 is the tare.
    fields.Next();
    // A line without a tare has none; it does not take the one of the line before.
    record_.Tare = Cut(Trim(fields.Next().value_or("")), kTareWidth);
    // With deleteFirstFlag on, a zero price is accepted. Otherwise the PLU goes to DeletedList and
    // the line is refused. Unlike types 0 and 2, the PLU number is not checked.
    if (PriceValue(record_.Price) != 0 || settings_.deleteFirstFlag) return true;
    lists_.DeletedList.push_back(record_.PluNumber);
    return false;
  }

  // The last field of the line is read as one digit; an empty one gives no picture.
  bool ReadImageIndex(std::string_view field, bool separatorFollowed) {
    field = Trim(field);
    // Example: with a separator after the field, "12" gives 12 and "x" gives -1. As the last
    // field, "12" gives 1 from its first digit, and "x" refuses the line.
    if (separatorFollowed) {
      record_.ImageIndex = ReadInteger(field).value_or(-1);
      return true;
    }
    if (field.empty()) return true;
    if (field.front() < '0' || field.front() > '9') return false;
    record_.ImageIndex = field.front() - '0';
    return true;
  }

  bool OldElevenFields() {
    // The warning is logged once for the life of the state, not once per line.
    if (!state_.OldFormatLogged) {
      runtime::Log("Внимание! Используется устаревший формат файла импорта с 11 полями",
                   runtime::kLogWarning);
      state_.OldFormatLogged = true;
    }
    FieldCursor fields = Fields();
    record_.ItemCode = Cut(Trim(fields.Next().value_or("")), kItemCodeWidth);
    record_.PluNumber = Cut(Trim(fields.Next().value_or("")), kPluNumberWidth);
    // Fields 3, 4 and later 9 are skipped. Tare is cleared because this form has none.
    fields.Next();
    fields.Next();
    record_.PieceFlag = FirstCharacter(fields.Next());
    record_.Per100gFlag = FirstCharacter(fields.Next());
    record_.Price = Cut(Trim(fields.Next().value_or("")), kPriceWidth);
    record_.ShelfLife = Field(fields.Next(), kOldShelfLifeWidth);
    record_.Tare.clear();
    fields.Next();
    record_.Name = Field(fields.Next());
    // A zero price sends the PLU to DeletedList whatever deleteFirstFlag says.
    if (PriceValue(record_.Price) != 0) return true;
    lists_.DeletedList.push_back(record_.PluNumber);
    return false;
  }

  bool Type2() {
    if (Separators() < kType2MinimumSeparators) {
      state_.WrongCsvFormat = true;
      return false;
    }
    record_.FromType2 = true;
    FieldCursor fields = Fields();
    record_.ItemCode = Field(fields.Next(), kItemCodeWidth);
    record_.PluNumber = Field(fields.Next(), kPluNumberWidth);
    record_.ExtraField1 = Field(fields.Next(), kExtraFieldWidth);
    record_.ExtraField2 = Field(fields.Next(), kExtraFieldWidth);
    record_.PieceFlag = FirstCharacter(fields.Next());
    record_.Per100gFlag = FirstCharacter(fields.Next());
    record_.Price = Cut(WithoutLeadingZeros(fields.Next().value_or("")), kPriceWidth);
    record_.ShelfLife = Field(fields.Next());
    record_.Tare = Field(fields.Next(), kTareWidth);
    record_.ExtraText = Field(fields.Next());
    record_.LabelNumber = ReadInteger(fields.Next().value_or("")).value_or(0);
    // Without a separator after the label number there is no name field, and the line is refused
    // before the name is read.
    if (!fields.SeparatorFollowed()) return false;
    record_.Name = Field(fields.Next());
    // Everything after the name is the ingredient text, separators included.
    std::string_view ingredients = fields.Rest();
    // Ingredients are stored under the PLU number before the number and price checks run.
    if (!ingredients.empty()) lists_.Ingredients.Set(record_.PluNumber, ingredients);
    return AcceptNumberedAndPriced();
  }

  bool Type3() {
    FieldCursor fields = Fields();
    record_.PluNumber = Field(fields.Next(), kPluNumberWidth);
    record_.ItemCode = Field(fields.Next(), kItemCodeWidth);
    record_.ExtraField1.clear();
    // Type 3 fixes ExtraField2 at "0" and has no tare.
    record_.ExtraField2 = "0";
    record_.Price = PriceText(fields.Next());
    record_.PieceFlag = FirstCharacter(fields.Next());
    record_.Per100gFlag = FirstCharacter(fields.Next());
    auto shelfLife = fields.Next();
    record_.ShelfLife = Field(shelfLife);
    record_.Tare.clear();
    // A line that ends before the shelf life field is refused.
    if (!shelfLife) return false;
    if (settings_.loadPrice2) {
      auto price2 = fields.Next();
      // Price2 and the image number each need a separator after them, so neither can be the last
      // field.
      if (!fields.SeparatorFollowed()) return false;
      record_.Price2 = PriceText(price2);
    }
    if (settings_.imageNumberEnabled) {
      auto imageNumber = fields.Next();
      if (!fields.SeparatorFollowed()) return false;
      auto number = ReadInteger(*imageNumber);
      // An image number that is not an integer is a file read error, set in the state result code,
      // not just a refused line.
      if (!number) {
        state_.ResultCode = runtime::kResultFileReadError;
        return false;
      }
      record_.ImageNumber = *number;
    }
    auto extraNumber = ReadInteger(fields.Next().value_or(""));
    record_.ExtraNumber = extraNumber.value_or(0);
    // A line without a label format has none, whatever the line before gave.
    auto labelFormat = ReadInteger(fields.Next().value_or(""));
    // HasLabelFormat tells a missing label format from format 0.
    record_.HasLabelFormat = labelFormat.has_value();
    record_.LabelFormat = static_cast<uint8_t>(labelFormat.value_or(0));
    record_.Name = fields.Rest();
    // Type 3 runs no PLU or price check, so a zero price is accepted as it is.
    return true;
  }

  // ImportType 3 prices: the decimal separator of the settings is read as ".".
  std::string PriceText(std::optional<std::string_view> field) const {
    // The cut to eight characters happens before the decimal separator is replaced. A
    // decimalSeparator of 0 means no replacement.
    std::string price = Field(field, kPriceWidth);
    if (settings_.decimalSeparator != 0)
      std::replace(price.begin(), price.end(), settings_.decimalSeparator, '.');
    return price;
  }

  // ImportType 0 and 2: a PLU number of 0 or none is no PLU; a price of 0 deletes the PLU.
  bool AcceptNumberedAndPriced() {
    auto plu = ReadInteger(record_.PluNumber);
    // A PLU number that is not an integer, or is 0, refuses the line without touching DeletedList.
    if (!plu || *plu == 0) return false;
    if (PriceValue(record_.Price) != 0) return true;
    lists_.DeletedList.push_back(record_.PluNumber);
    return false;
  }

  std::string_view line_;
  const PluLineSettings& settings_;
  PluLineState& state_;
  ImportRecord& record_;
  UploadRecords& lists_;
};

}  // namespace

// Import type, separator and delete flag come from the engine settings; the old-format, Price2 and
// image-number switches come from the batch settings.
PluLineSettings PluLineSettings::From(const runtime::EngineSettings& engine,
                                      const runtime::BatchSettings& batch) {
  PluLineSettings settings;
  settings.importType = engine.importType;
  settings.separator = engine.fieldSeparator;
  settings.oldFormat11Fields = batch.oldFormat11Fields;
  settings.loadPrice2 = batch.loadPrice2;
  settings.deleteFirstFlag = engine.deleteFirstFlag;
  settings.imageNumberEnabled = batch.imageNumberEnabled;
  return settings;
}

bool ParsePluLine(std::string_view line, const PluLineSettings& settings, PluLineState& state,
                  UploadRecords& lists) {
  return PluLineParser(line, settings, state, lists).Parse();
}

// Returns the price in ten-thousandths, or 0 for anything unreadable. Example: " 12,50" is
// trimmed, its comma becomes a point, and 12.5 * 10000 gives 125000.
int64_t PriceValue(std::string_view text) {
  std::string number(WithoutLeadingZeros(Trim(text)));
  size_t point = number.find('.');
  // Only the first point, or else the first comma, becomes the decimal point. A second one leaves
  // text that from_chars does not consume, so the price reads 0.
  if (point == std::string::npos) point = number.find(',');
  if (point != std::string::npos) number[point] = '.';
  std::string_view digits = number;
  // from_chars takes no plus sign, so a leading one is dropped. Before a minus it is kept, and the
  // parse fails.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must parse: "12abc" or an empty text gives 0.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  // Four decimal places are kept exactly; finer digits are rounded, so 1.23456 gives 12346.
  double scaled = value * 10000;
  // Also keeps "inf" and "nan" out.
  if (!(std::fabs(scaled) < 9.2e18)) return 0;
  // The bound above is just under 2^63, so llround only sees values that fit in int64_t.
  return std::llround(scaled);
}

}  // namespace importfile
