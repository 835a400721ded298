/*
 * Builds the binary PLU record for a scale from one line of the import file. BuildPluRecord parses
 * the line, then fills a PluWorkRecord step by step: number and range check, prices in kopecks,
 * barcode, label and packing date, dates, pictures and glaze. It then adds the name, ingredient
 * and message lines, converted byte by byte to the device's code page. AdjustStatus sets the
 * status bits that mark which optional fields the record holds and derives the base length.
 * WritePluRecord adds the text sections and the price2 block and writes each field under its bit
 * into bytes_.
 */
#include "service/scalelink/PluRecordBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/CodePages.h"
#include "common/Cp1251.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/NameLayout.h"

namespace scalelink {
namespace {

using importfile::ImportRecord;
using importfile::ReadInteger;
using importfile::Trim;

// PLU numbers from 1 to this value are accepted; anything else refuses the line.
constexpr int32_t kMaxPluNo = 999997;
constexpr uint16_t kTcpGroupCode = 2455;
constexpr int64_t kMaxCents = 99999999;  // eight BCD digits
// A barcode has exactly 14 digits: 12 of code and a two-digit suffix.
constexpr size_t kBarcodeDigits = 14;
// "Изгот:" in Windows-1251: the production date that DatetimeInPLUName moves to a message line.
constexpr std::string_view kMadeMarker = "\xC8\xE7\xE3\xEE\xF2:";

// Text that is not an integer reads as 0.
int64_t NumberOf(std::string_view text) {
  return ReadInteger(text).value_or(0);
}

// A flag that is not a digit counts as 0.
int DigitOf(char flag) {
  return flag >= '0' && flag <= '9' ? flag - '0' : 0;
}

// A decimal number with "." or "," as its point; nothing for other text.
std::optional<double> DecimalOf(std::string_view text) {
  // 12,5 and 12.5 both give 12.5. Anything after the number, as in 12.5kg, or empty text gives
  // nothing.
  std::string value(Trim(text));
  std::replace(value.begin(), value.end(), ',', '.');
  double number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
    return std::nullopt;
  }
  return number;
}

std::string Utf8(std::string_view cp1251) {
  return common::Cp1251ToUtf8(cp1251);
}

// At most maxParts parts: a;b;c with 2 gives a and b, and the rest is dropped. An empty text gives
// one empty part.
std::vector<std::string> SplitAt(std::string_view text, char separator, size_t maxParts) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < maxParts) {
    size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The search resumes after the inserted text, so a replacement is never scanned again.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// Bytes that the status bits add to the record length: {status byte, bit, bytes}.
struct StatusBytes {
  int byte, bit, bytes;
};
constexpr StatusBytes kStatusBytes[] = {
    {3, 7, 2},  {3, 6, 2}, {3, 5, 4}, {3, 4, 2}, {3, 1, 1}, {3, 0, 1},
    {4, 4, 80}, {4, 2, 1}, {4, 1, 1}, {4, 0, 1}, {5, 7, 2}, {5, 6, 1},
    {5, 5, 1},  {5, 4, 2}, {5, 3, 2}, {5, 2, 2}, {5, 1, 2}, {5, 0, 2},
};

}  // namespace

// Both conversion tables are computed here once per builder, so converting a text costs one table
// lookup per byte.
PluRecordBuilder::PluRecordBuilder(const PluSettings& settings, const ScaleLog& log)
    : settings_(settings),
      traits_(settings.Traits()),
      log_(log),
      nameConversion_(ConversionTable(true)),
      textConversion_(ConversionTable(false)) {}

bool PluRecordBuilder::BuildPluRecord(std::string_view line, importfile::PluLineState& state,
                                      importfile::UploadRecords& lists) {
  // Both are reset first, so a refused line never keeps the previous record's bytes or code.
  failureCode_ = 0;
  bytes_.Clear();
  if (!importfile::ParsePluLine(line, settings_.line, state, lists)) return false;
  const ImportRecord& in = state.Record;
  record_ = PluWorkRecord{};
  // hasPrice2 is set before the prices are read, because TakePrices, the label index and the
  // status bits all depend on it.
  record_.hasPrice2 = settings_.line.loadPrice2 && importfile::PriceValue(Trim(in.Price2)) != 0;
  // The PLU text exactly as given, used in refusal and rounding messages.
  pluText_ = in.PluNumber;
  // The range check needs the PLU number. A refusal here returns before any bytes are written.
  if (!TakePluNumber(in) || !InTwoGroupRange() || !TakePrices(in)) return false;
  FillBarcode(in);
  // FillBarcode pads to 12 digits and adds a two-digit suffix, so the length is at least 14.
  // Anything longer means the item code had more than 12 digits, and the line is refused.
  if (record_.barcodeData.size() != kBarcodeDigits) {
    LogRefusal("Ошибка. Штрихкод " + Utf8(record_.barcodeData) + " длиннее 14 цифр, plu " +
               Utf8(pluText_));
    return false;
  }
  // The label step comes before FillDates, whose shelf life depends on the packing mode, and the
  // texts come before AdjustStatus, which reads hasIngredients.
  FillLabelAndPackDate(in);
  record_.groupCode = GroupCode();
  FillDates(in);
  FillPictures(in);
  FillGlaze(in, lists);
  FillTexts(in, lists);
  // Tare is taken only when the device carries it. A nonzero tare sets bit 6 of status byte 3,
  // which makes the tare field be written.
  record_.tareValue = settings_.deviceTare ? NumberOf(in.Tare) : 0;
  record_.SetStatus(3, 6, record_.tareValue != 0);
  AdjustStatus(DigitOf(in.PieceFlag), DigitOf(in.Per100gFlag));
  // A record that cannot be written is the one refusal here that sets kResultInternalError.
  if (!WritePluRecord()) {
    failureCode_ = runtime::kResultInternalError;
    return false;
  }
  return true;
}

// quietRefusals_ silences refusal lines only; rounding warnings and two-group range errors are
// still logged.
void PluRecordBuilder::LogRefusal(const std::string& text) const {
  if (!quietRefusals_) log_(text, runtime::kLogError);
}

// When the PLU comes from the item code, the first two characters are skipped and the next width
// characters are read: item code 21001230000 with width 5 reads 00123, which is PLU 123. A width
// outside 1 to 10 keeps the PLU number field.
bool PluRecordBuilder::TakePluNumber(const ImportRecord& in) {
  int64_t number = NumberOf(in.PluNumber);
  std::string_view source = in.PluNumber;
  int width = settings_.pluInBarcode;
  if (traits_.pluFromItemCode && width >= 1 && width <= 10) {
    source = std::string_view(in.ItemCode)
                 .substr(std::min<size_t>(2, in.ItemCode.size()), static_cast<size_t>(width));
    number = NumberOf(source);
  }
  if (number < 1 || number > kMaxPluNo) {
    LogRefusal("Ошибка преобразования PLU = " + std::to_string(number) + " из значения " +
               Utf8(source));
    return false;
  }
  record_.pluNo = static_cast<int32_t>(number);
  return true;
}

// Checked only in two-group mode with labels loaded. pluRange 1 to 3 picks the second to fourth
// range, and any other value the first, 1 to 420. A PLU outside its range sets that range's own
// result code.
bool PluRecordBuilder::InTwoGroupRange() {
  if (!settings_.twoGroupMode || !settings_.loadLabels) return true;
  struct Range {
    int32_t low, high, code;
    const char* message;
  };
  static constexpr Range kRanges[] = {
      {1, 420, runtime::kResultPluOutside1To420, ". Максимально допустимое значение 420!"},
      {501, 800, runtime::kResultPluOutside501To800,
       ". Для весов с заморозкой номера plu должны быть от 500 до 800"},
      {1000, 1480, runtime::kResultPluOutsideCandyRange,
       ". Для весов с конфетами номера plu должны быть от 1000 до 1480"},
      {1501, 1750, runtime::kResultPluOutsideBakeryRange,
       ". Для весов с выпечкой номера plu должны быть от 1501 до 1750"},
  };
  const Range& range =
      kRanges[settings_.pluRange >= 1 && settings_.pluRange <= 3 ? settings_.pluRange : 0];
  if (record_.pluNo >= range.low && record_.pluNo <= range.high) return true;
  failureCode_ = range.code;
  log_.Raw(std::string(24, ' ') + "Ошибка. Режим двух групп. Plu " + std::to_string(record_.pluNo) +
               range.message,
           runtime::kLogMain);
  return false;
}

// A zero price refuses the line without a log line or code. Price2 is read only when it is loaded.
bool PluRecordBuilder::TakePrices(const ImportRecord& in) {
  record_.price = importfile::PriceValue(in.Price);
  if (record_.price == 0) return false;
  auto cents = Cents(record_.price, in.Price);
  if (!cents) return false;
  priceCents_ = *cents;
  if (!settings_.line.loadPrice2) return true;
  std::string_view price2 = Trim(in.Price2);
  record_.price2 = importfile::PriceValue(price2);
  auto cents2 = Cents(record_.price2, price2);
  if (!cents2) return false;
  price2Cents_ = *cents2;
  if (traits_.price2AsDifference && record_.hasPrice2) {
    // When the device takes price2 as a difference, price minus price2 must itself fit. A price2
    // above the price gives a negative difference and is refused. The difference is multiplied by
    // 100 so that it passes through Cents' scale.
    return Cents((priceCents_ - price2Cents_) * 100, in.Price2).has_value();
  }
  return true;
}

// The scale takes whole kopecks in eight digits: more decimals are rounded
// (half away from zero), a price that does not fit is refused, never cut.
std::optional<int64_t> PluRecordBuilder::Cents(int64_t value, std::string_view text) {
  // value counts hundredths of a kopeck: 12345 gives (12345 + 50) / 100 = 123 kopecks, logged as
  // rounded to 1.23, while 12350 gives 124. Negative prices and those over 99999999 kopecks are
  // refused.
  int64_t cents = (value + (value >= 0 ? 50 : -50)) / 100;
  if (cents < 0 || cents > kMaxCents) {
    LogRefusal("Ошибка. Цена " + Utf8(text) + " не помещается в запись весов, plu " +
               Utf8(pluText_));
    return std::nullopt;
  }
  if (value % 100 != 0) {
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    log_("Цена " + Utf8(text) + " округлена до " + rounded + ", plu " + Utf8(pluText_),
         runtime::kLogWarning);
  }
  return cents;
}

void PluRecordBuilder::FillBarcode(const ImportRecord& in) {
  bool piece = DigitOf(in.PieceFlag) != 0;
  // A fixed barcode for piece goods uses format 8 and the item code unchanged, padded to 12
  // digits, with suffix 02.
  if (settings_.constBarcode && in.PieceFlag == '1') {
    record_.barcodeFormat = 8;
    record_.barcodeData = in.ItemCode;
    if (record_.barcodeData.size() < 12) record_.barcodeData.resize(12, '0');
    record_.barcodeData += "02";
    return;
  }
  record_.barcodeFormat =
      static_cast<uint8_t>(piece ? settings_.barcodeFormatPiece : settings_.barcodeFormat);
  std::string data = in.ItemCode;
  // The prefix replaces the item code's first two characters: 2112345 with prefix 22 gives
  // 2212345, padded to 221234500000, then 01 for weight goods.
  if (traits_.barcodeWithBarPrefix) {
    data = settings_.barPrefix + in.ItemCode.substr(std::min<size_t>(2, in.ItemCode.size()));
  }
  // Cut to 14 before the suffix, so an item code of 13 or 14 digits ends up with 15 or 16 and is
  // refused by BuildPluRecord.
  data.resize(std::min<size_t>(data.size(), kBarcodeDigits));
  if (data.size() < 12) data.resize(12, '0');
  int importType = settings_.line.importType;
  // Suffix: 51 for a long barcode on the bench layout, 81 or 82 for a long barcode outside import
  // type 3, otherwise 01 for weight goods and 02 for piece goods.
  if (settings_.longBarcode && traits_.oneByOneBench && importType == 3) {
    data += "51";
  } else if (settings_.longBarcode && importType != 3) {
    data += piece ? "82" : "81";
  } else {
    data += piece ? "02" : "01";
  }
  record_.barcodeData = std::move(data);
}

void PluRecordBuilder::FillLabelAndPackDate(const ImportRecord& in) {
  // Type-2 lines carry their label number directly.
  if (in.FromType2) {
    record_.labelNo = static_cast<uint8_t>(in.LabelNumber);
  } else {
    // "P" or the Cyrillic "Р" (D0) before a packing date: P ddmmyyyy hhmm.
    if (traits_.packingDates && in.ShelfLife.find_first_of("P\xD0") != std::string::npos) {
      // A P found anywhere in ShelfLife turns on packing dates. The text after its first character
      // is read as ddmmyyyyhhmm: packDate is the day and month plus the year's last two digits,
      // and packTime is the four digits after them when present.
      record_.packDateMode = true;
      std::string date = in.ShelfLife.substr(1);
      record_.packDate = date.substr(0, 4) + (date.size() > 6 ? date.substr(6, 2) : "");
      record_.packTime = date.size() > 8 ? date.substr(8, 4) : "";
    }
    bool noPrice2 = settings_.line.loadPrice2 && !record_.hasPrice2;
    // One of eight label formats, indexed by three bits. Per 100 g adds 2, a missing price2 when
    // price2 is loaded adds 1, and packing dates add 4. Per 100 g with packing dates and a price2
    // is index 6.
    size_t index =
        (in.Per100gFlag == '1' ? 2 : 0) + (noPrice2 ? 1 : 0) + (record_.packDateMode ? 4 : 0);
    record_.labelNo = static_cast<uint8_t>(settings_.labelFormats[index]);
  }
  // A nonzero label format in the line overrides every choice above.
  if (in.LabelFormat != 0) record_.labelNo = in.LabelFormat;
}

uint16_t PluRecordBuilder::GroupCode() const {
  // TCP loads use one fixed code. FTP loads look the PLU up in pluGroups and use the device's
  // fallback when it is absent or not a number.
  if (!settings_.ftpMode) return kTcpGroupCode;
  const std::string* group = settings_.pluGroups.Find(std::to_string(record_.pluNo));
  auto number = group ? importfile::ReadInteger(*group) : std::nullopt;
  return number ? static_cast<uint16_t>(*number) : settings_.Traits().ftpGroupFallback;
}

void PluRecordBuilder::FillDates(const ImportRecord& in) {
  // shelfLife is in hours unless days are asked for: 5 days gives 120. Type-2 lines keep the days
  // as useBy and set shelfLife to 2; packing dates set it to 0.
  int64_t days = NumberOf(in.ShelfLife);
  if (in.FromType2) {
    record_.useBy = days;
    record_.shelfLife = 2;
  } else if (record_.packDateMode) {
    record_.shelfLife = 0;
  } else if (!settings_.useByInDays && settings_.forceExpDateInDays == 0) {
    record_.shelfLife = days * 24;
  } else {
    record_.shelfLife = days;
  }
}

void PluRecordBuilder::FillPictures(const ImportRecord& in) {
  const auto& images = settings_.deviceImages;
  // ImageIndex is looked up in the device's image list, and the slot is its position plus one. A
  // nonzero ImageNumber overrides it, and img10 puts picture 10 in the tenth slot.
  if (in.ImageIndex != -1) {
    auto found = std::find(images.begin(), images.end(), in.ImageIndex);
    if (found != images.end()) {
      record_.pictureSlots[0] = static_cast<int>(found - images.begin()) + 1;
      record_.hasPictures = true;
    }
  }
  if (in.ImageNumber != 0) {
    record_.pictureSlots[0] = in.ImageNumber;
    record_.hasPictures = true;
  }
  if (settings_.img10) {
    record_.pictureSlots[9] = 10;
    record_.hasPictures = true;
  }
}

void PluRecordBuilder::FillGlaze(const ImportRecord& in, const importfile::UploadRecords& lists) {
  const std::string* value = lists.Glaze.Find(in.PluNumber);
  if (!value) return;  // NetValue stays 1
  std::string_view text = *value;
  // The first field of the glaze value, up to the line separator; the percent-tare kind parses the
  // whole value instead.
  std::string_view first = text.substr(0, text.find(settings_.line.separator));
  GlazeKind kind = traits_.glaze;
  // This kind resolves to percent tare or to net share by nonPcGlazeToPercentageTare.
  if (kind == GlazeKind::kPercentTareWhenConfigured) {
    kind = settings_.nonPcGlazeToPercentageTare ? GlazeKind::kPercentTare : GlazeKind::kNetShare;
  }
  switch (kind) {
    case GlazeKind::kPercentTare: {
      auto percent = DecimalOf(text);
      if (!percent) break;
      // 2,5 percent gives 250. Only a positive value zeroes netValue, sets bit 7 of status byte 5
      // and marks extra byte 5; an unparsed or non-positive value changes nothing.
      double p = *percent * 100;
      if (p > 0) {
        record_.netValue = 0;
        record_.glazePercent = std::llround(p);
        record_.SetStatus(5, 7, true);
        record_.extra[5] |= 0x10;
      }
      break;
    }
    case GlazeKind::kCsvValue: {
      auto c = DecimalOf(first);
      if (!c) break;
      // Values outside the open range 0 to 100 are logged and stored as 0; the record is marked
      // glazed either way.
      if (*c <= 0 || *c >= 100) {
        record_.glazeValue = 0;
        log_.Raw("Значение глазури (%тара,строка G;) для 5800 вышла за границы 0..100%, plu " +
                     Utf8(in.PluNumber),
                 runtime::kLogMain);
      } else {
        record_.glazeValue = *c;
      }
      record_.hasGlaze = true;
      break;
    }
    default: {
      auto c = DecimalOf(first);
      if (!c) break;
      // Net share in hundredths of a percent: 20 percent glaze gives (100 - 20) * 100 = 8000. A
      // value outside 0 to 100 gives 0.
      record_.netValue = *c <= 0 || *c >= 100 ? 0 : std::llround((100 - *c) * 100);
      record_.hasGlaze = true;
      break;
    }
  }
}

void PluRecordBuilder::FillTexts(const ImportRecord& in, const importfile::UploadRecords& lists) {
  std::string name = in.Name;
  std::string madeText;
  // The text from the marker on moves to the first message line; null is then removed from the
  // name and the rest trimmed.
  if (settings_.datetimeInPluName) {
    size_t made = name.find(kMadeMarker);
    if (made != std::string::npos) {
      madeText = name.substr(made);
      name.resize(made);
    }
    ReplaceAll(name, "null", "");
    name = std::string(Trim(name));
  }
  // Pairs of spaces become single spaces before the layout.
  ReplaceAll(name, "  ", " ");
  // Ingredients are filled before messages because FillMessages moves the ingredient lines beyond
  // ingredientLineCount into the messages.
  FillIngredients(in, lists);
  FillMessages(in, lists, std::move(madeText));
  record_.nameLines = LayOutName(name, settings_);
  // Name lines are cut to kLineWidth before conversion; the conversion keeps lengths, so the cut
  // holds.
  for (auto& line : record_.nameLines)
    line.text.resize(std::min(line.text.size(), PluWorkRecord::kLineWidth));
  ConvertTexts();
}

void PluRecordBuilder::FillIngredients(const ImportRecord& in,
                                       const importfile::UploadRecords& lists) {
  const std::string* text = lists.Ingredients.Find(in.PluNumber);
  auto& lines = record_.ingredientLines;
  // Import type 0, or the heart-separator setting, splits ingredients at byte 03; other types
  // split at the line separator.
  char separator = settings_.line.importType == 0 || settings_.useIngHeartSeparator
                       ? '\x03'
                       : settings_.line.separator;
  // Auto format keeps the text whole for wrapping below. Otherwise it is split into lines, each
  // cut to ingrColCount, and an empty line becomes one space.
  if (text && settings_.ingrAutoFormat) {
    record_.ingredientText = *text;
  } else if (text) {
    lines = SplitAt(*text, separator, PluWorkRecord::kMaxIngredientLines);
    for (auto& line : lines) {
      line.resize(std::min(line.size(), static_cast<size_t>(std::max(settings_.ingrColCount, 0))));
      if (line.empty()) line = " ";
    }
  } else if (settings_.useThanksString) {
    // Without ingredients, the thanks string gives one empty line and sets bit 2 of status byte 4,
    // under which WritePluRecord writes the value 1.
    lines = {""};
    record_.SetStatus(4, 2, true);
  }
  record_.hasIngredients = text || settings_.useThanksString;

  const std::string& whole = record_.ingredientText;
  // Two-group breaking wraps ingredientText into pieces of 56 characters, breaking after the last
  // space of a piece when more text follows, up to ingrRowCount lines.
  if (settings_.twoGroupMode && settings_.ing4600Breaking) {
    constexpr size_t kWidth = 56;
    lines.clear();
    for (size_t start = 0;
         start < whole.size() && lines.size() < static_cast<size_t>(settings_.ingrRowCount);) {
      size_t length = std::min(kWidth, whole.size() - start);
      if (start + length < whole.size()) {
        size_t space = std::string_view(whole).substr(start, length).rfind(' ');
        if (space != std::string_view::npos) length = space + 1;
      }
      lines.push_back(whole.substr(start, length));
      start += length;
    }
    record_.ingredientLineCount = lines.size();
  } else if (settings_.ingrAutoFormat) {
    // Pieces are the device width less 10 per font size step, at least 10: width 73 with font size
    // 2 gives pieces of 53.
    int width =
        traits_.oneByOneBench && settings_.line.importType == 3 ? 73 : traits_.ingredientWidth;
    size_t pieceWidth = static_cast<size_t>(std::max(width - 10 * settings_.ingrFontSize, 10));
    lines.clear();
    for (size_t start = 0; start < whole.size(); start += pieceWidth) {
      lines.push_back(whole.substr(start, pieceWidth));
    }
    record_.ingredientLineCount = lines.size();
  } else {
    // Split lines keep the configured row count.
    record_.ingredientLineCount = static_cast<size_t>(std::max(settings_.ingrRowCount, 0));
  }
  // The count is capped at kMaxIngredientLines; lines beyond it are left for FillMessages.
  record_.ingredientLineCount =
      std::min(record_.ingredientLineCount, PluWorkRecord::kMaxIngredientLines);
  for (auto& line : lines) line.resize(std::min(line.size(), PluWorkRecord::kLineWidth));
}

void PluRecordBuilder::FillMessages(const ImportRecord& in, const importfile::UploadRecords& lists,
                                    std::string madeText) {
  auto& lines = record_.messageLines;
  // Messages are looked up by the PLU number without leading zeros; ingredients and glaze use it
  // as given.
  if (const std::string* text =
          lists.Messages.Find(importfile::WithoutLeadingZeros(in.PluNumber))) {
    lines = SplitAt(*text, settings_.line.separator, PluWorkRecord::kMaxMessageLines);
  }
  // The production date text replaces the first message line, or becomes it when there is none.
  if (!madeText.empty()) {
    if (lines.empty()) lines.emplace_back();
    lines[0] = std::move(madeText);
  }
  // Only when no message list was loaded, the overflow ingredient lines follow, up to
  // maxMessRowCount (clamped to 0 to 8) lines in all, each cut to smessColCount.
  if (lists.Messages.empty() && settings_.loadSpecMess) {
    // Ingredient lines that do not fit the ingredient rows go on as messages.
    size_t limit = static_cast<size_t>(std::clamp(settings_.maxMessRowCount, 0, 8));
    const auto& ingredients = record_.ingredientLines;
    for (size_t i = record_.ingredientLineCount; i < ingredients.size() && lines.size() < limit;
         ++i) {
      lines.push_back(
          ingredients[i].substr(0, static_cast<size_t>(std::max(settings_.smessColCount, 0))));
    }
  }
  for (auto& line : lines) line.resize(std::min(line.size(), PluWorkRecord::kLineWidth));
}

// Every conversion of a line is a map of single bytes; the two maps (name lines,
// other lines) are built once per device from the conversion steps.
std::array<char, 256> PluRecordBuilder::ConversionTable(bool nameLine) const {
  // Each byte goes, as a one-byte text, through the same steps a line would: the letter folding
  // for name lines, AnsiToOem when set, then the ISO mapping for devices that use it. A byte that
  // converts to nothing becomes ?.
  std::array<char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    std::string text(1, static_cast<char>(byte));
    if (nameLine && settings_.textToOem) {
      std::replace(text.begin(), text.end(), '\xB8', '\xE5');  // ё -> е
      std::replace(text.begin(), text.end(), '\xA8', '\xC5');  // Ё -> Е
    }
    if (settings_.textToOem) text = common::AnsiToOem(text);
    if (nameLine && !settings_.textToOem) {
      std::replace(text.begin(), text.end(), '\xF1', '\xA5');  // cp866 ё -> е
      std::replace(text.begin(), text.end(), '\xF0', '\x85');  // cp866 Ё -> Е
    }
    if (traits_.iso8859Texts) text = common::ConvertCyrillic(text, common::kCp866ToIso);
    table[static_cast<size_t>(byte)] = text.empty() ? '?' : text[0];
  }
  return table;
}

void PluRecordBuilder::ConvertTexts() {
  // Bytes are mapped in place, so line lengths never change.
  auto convert = [](std::string& text, const std::array<char, 256>& table) {
    for (char& c : text) c = table[static_cast<unsigned char>(c)];
  };
  for (auto& line : record_.nameLines) convert(line.text, nameConversion_);
  for (auto& line : record_.ingredientLines) convert(line, textConversion_);
  for (auto& line : record_.messageLines) convert(line, textConversion_);
}

void PluRecordBuilder::AdjustStatus(int piece, int per100g) {
  PluWorkRecord& r = record_;
  // Without a label format, bit 0 of status byte 3 is cleared. The label byte then drops out of
  // the length, as kStatusBytes counts it, and out of the record.
  if (r.labelNo == PluWorkRecord::kNoLabelFormat) r.SetStatus(3, 0, false);
  // Piece goods set bit 0 of byte 1 and bit 7 of byte 3. Weight goods clear both unless glazed,
  // because the net field under byte 3 bit 7 carries the glaze net share.
  if (piece == 1) {
    r.SetStatus(1, 0, true);
    r.SetStatus(3, 7, true);
  } else if (!r.hasGlaze) {
    r.SetStatus(1, 0, false);
    r.SetStatus(3, 7, false);
  }
  r.SetStatus(2, 1, per100g == 1);
  // InvertStatus flips the ingredient bit, so a PLU without ingredients ends with the opposite of
  // the bit's prior value.
  if (!r.hasIngredients) r.InvertStatus(4, 7);
  r.SetStatus(1, 5, true);
  // A nonzero shelf life, or no second shelf life, uses the first date field (byte 5 bit 0).
  // Otherwise the second date field replaces it.
  if (r.shelfLife != 0 || r.shelfLife2 == 0) {
    r.SetStatus(5, 0, true);
    r.SetStatus(5, 1, false);
  } else {
    r.SetStatus(1, 2, false);
    r.SetStatus(5, 1, true);
    r.SetStatus(5, 0, false);
  }
  // A use-by date adds its own field and keeps the first date field.
  if (r.useBy != 0) {
    r.SetStatus(1, 3, true);
    r.SetStatus(5, 0, true);
    r.SetStatus(5, 2, true);
  }
  if (r.hasPrice2) {
    r.SetStatus(4, 3, true);
    if (traits_.price2Layout == Price2Layout::kFullBlock) r.SetStatus(5, 7, true);
  } else {
    r.SetStatus(4, 4, false);
  }
  if (r.packDateMode) r.SetStatus(5, 7, true);
  // Without packing dates, a zero shelf life clears every date bit, unless showNullSellByDate
  // keeps the empty date.
  if (!r.packDateMode && r.shelfLife == 0 && !settings_.showNullSellByDate) {
    r.SetStatus(1, 2, false);
    r.SetStatus(1, 5, false);
    r.SetStatus(5, 0, false);
    r.SetStatus(5, 1, false);
  }
  // The length is taken from the bits as they stand here; the picture bit is flipped after it.
  r.recordLength = ComputeRecordLength();
  if (r.hasPictures) r.InvertStatus(5, 6);
}

uint16_t PluRecordBuilder::ComputeRecordLength() const {
  // The base is 54 with price2, 43 with packing dates and 24 otherwise, plus the bytes of each set
  // bit. With only tare (byte 3 bit 6) and the first date (byte 5 bit 0), that is 24 + 2 + 2 = 28.
  // Glaze in the extra block adds 2, and a glaze percent adds 5.
  int length = record_.hasPrice2 ? 54 : record_.packDateMode ? 43 : 24;
  for (const auto& s : kStatusBytes) {
    if (record_.Status(s.byte, s.bit)) length += s.bytes;
  }
  if (record_.GlazeInExtra()) length += 2;
  if (record_.glazePercent != 0) length += 5;
  return static_cast<uint16_t>(length);
}

namespace {

// The lines of one section as the record carries them, read from the work
// record where they stand.
class SectionLines {
 public:
  // Name lines, each in its own font.
  explicit SectionLines(const std::vector<PluTextLine>& lines)
      : names_(&lines), size_(lines.size()) {}
  // At most count lines in one font; an empty first line of ingredients and
  // messages is sent as one space.
  SectionLines(const std::vector<std::string>& texts, size_t count, int font)
      : texts_(&texts),
        size_(count == 0 ? 0 : std::max<size_t>(1, std::min(count, texts.size()))),
        font_(static_cast<uint8_t>(font)) {}

  // The bytes the record counts for them: the first line with its own
  // overhead, every further non-empty line with font, length and terminator.
  int Length(int firstLineOverhead) const {
    // A section without lines adds nothing; the first line always counts, even when empty.
    if (size_ == 0) return 0;
    int length = static_cast<int>(Text(0).size()) + firstLineOverhead;
    for (size_t i = 1; i < size_; ++i) {
      // Empty further lines are skipped here, as Write skips them.
      if (!Text(i).empty()) length += static_cast<int>(Text(i).size()) + 3;
    }
    return length;
  }

  // Font, length and text of each non-empty line; a carriage return between
  // lines, a form feed after the last.
  void Write(RecordWriter& out, bool formFeedOnLine4 = true) const {
    // last is the final non-empty line. It gets the form feed; the lines before it get a carriage
    // return.
    size_t last = size_;
    for (size_t i = size_; i-- > 0;) {
      if (!Text(i).empty()) {
        last = i;
        break;
      }
    }
    for (size_t i = 0; i < size_; ++i) {
      const std::string_view text = Text(i);
      if (text.empty()) continue;
      out.Byte(Font(i));
      out.Binary(static_cast<int64_t>(text.size()), 1);
      out.Text(text);
      if (i < last) {
        out.Byte(kCarriageReturn);
      } else if (i != 3 || formFeedOnLine4) {
        // A fourth line that ends the names goes without a form feed when the device's traits say
        // so.
        out.Byte(kFormFeed);
      }
    }
  }

 private:
  static constexpr uint8_t kCarriageReturn = 0x0D;
  static constexpr uint8_t kFormFeed = 0x0C;

  std::string_view Text(size_t i) const {
    if (names_) return (*names_)[i].text;
    // An empty first ingredient or message line, or no lines at all, is sent as one space, so a
    // section with a nonzero count always has a first line.
    if (i == 0 && (texts_->empty() || texts_->front().empty())) return " ";
    return (*texts_)[i];
  }
  uint8_t Font(size_t i) const { return names_ ? (*names_)[i].font : font_; }

  const std::vector<PluTextLine>* names_ = nullptr;
  const std::vector<std::string>* texts_ = nullptr;
  size_t size_ = 0;
  uint8_t font_ = 0;
};

}  // namespace

bool PluRecordBuilder::WritePluRecord() {
  // Devices that take CSV records use only the work record, so no bytes are written.
  if (traits_.csvRecords) return true;  // the CSV line is written from the work record
  PluWorkRecord& r = record_;
  const bool zeroBlock = traits_.price2Layout == Price2Layout::kZeroBlock;
  const SectionLines names(r.nameLines);
  const SectionLines ingredients(r.ingredientLines, r.ingredientLineCount, settings_.ingrFontSize);
  const SectionLines messages(r.messageLines, static_cast<size_t>(settings_.smessRowCount),
                              settings_.messFontSize);

  int length = r.recordLength;
  // Section lengths join the base length: 30 for the zero price2 block, the names with an overhead
  // of 9 when pictures are on and 3 otherwise, ingredients 3, messages 4, 86 for the full price2
  // block, and 12 for the extra block.
  if (r.hasPrice2 && zeroBlock) length += 30;
  if (r.Status(4, 5)) length += names.Length(r.Status(5, 6) ? 9 : 3);
  if (r.Status(4, 7)) length += ingredients.Length(3);
  if (r.Status(4, 6)) length += messages.Length(4);
  if (r.hasPrice2 && !zeroBlock) length += 86;
  if (r.Status(5, 7) && !r.hasPrice2) length += 12;
  r.recordLength = static_cast<uint16_t>(length);
  // byte98 is 1 only when bit 1 of byte 4 is set and no messages follow.
  r.byte98 = r.Status(4, 1) && !r.Status(4, 6) ? 1 : 0;

  RecordWriter& out = bytes_;
  // Fields go out in a fixed order, each optional one under the status bit that counted its bytes.
  out.Bcd(r.pluNo, 8);
  out.Binary(r.recordLength, 2);
  for (uint8_t status : r.status) out.Byte(status);
  out.Bcd(priceCents_, 8);
  // The label byte is written only with a label format, matching the bit AdjustStatus cleared.
  if (r.labelNo != PluWorkRecord::kNoLabelFormat) out.Byte(r.labelNo);
  out.Byte(r.barcodeFormat);
  out.Digits(r.barcodeData);
  if (r.Status(3, 4)) out.Bcd(r.groupCode, 4);
  if (r.Status(5, 0)) out.Bcd(r.shelfLife, 4);
  if (r.Status(5, 1)) out.Bcd(r.shelfLife2, 4);
  if (r.Status(5, 2)) out.Bcd(r.useBy, 4);
  if (r.Status(5, 3)) out.Bcd(0, 4);  // Date4
  if (r.Status(5, 4)) out.Bcd(0, 4);  // Date5
  if (r.Status(3, 6)) out.Bcd(r.tareValue, 4);
  if (r.Status(3, 7)) out.Bcd(r.netValue, 4);
  if (r.Status(4, 0)) out.Bcd(0, 2);  // Byte96
  if (r.Status(4, 1)) out.Bcd(r.byte98, 2);
  if (r.Status(4, 2)) out.Bcd(1, 2);  // Byte100
  if (r.Status(5, 5)) out.Bcd(0, 2);
  if (r.Status(5, 6)) {
    for (int slot : r.pictureSlots) out.Bcd(slot, 2);
  }
  if (r.hasPrice2 || r.packDateMode) WritePrice2Block();
  // The extra block, with its glaze percent, goes out only without price2; with price2 the percent
  // goes into the price2 block.
  if (r.Status(5, 7) && !r.hasPrice2) {
    for (uint8_t byte : r.extra) out.Byte(byte);
    if (r.GlazeInExtra()) out.Bcd(r.glazePercent, 4);
  }
  if (r.Status(4, 5)) names.Write(out, traits_.nameLine4FormFeed);
  if (r.Status(4, 7)) ingredients.Write(out);
  if (r.Status(4, 6)) messages.Write(out);
  out.Bcd(0, 2);
  if (r.packDateMode) {
    out.Digits("00");
    out.Digits(r.packDate);
    out.Digits(r.packTime);
  }
  // A field too large for the record refuses the line, and BuildPluRecord sets
  // kResultInternalError.
  if (!out.Fits()) {
    LogRefusal("Ошибка. Поле записи PLU " + std::to_string(r.pluNo) +
               " не помещается в запись весов");
    return false;
  }
  // The record length decides what is sent: fields beyond it are cut, and a
  // shorter record is completed with zero bytes.
  out.FitTo(r.recordLength);
  return true;
}

void PluRecordBuilder::WritePrice2Block() {
  const PluWorkRecord& r = record_;
  RecordWriter& out = bytes_;
  constexpr std::string_view kZeroDigits = "00000000000000000000000000000000";
  // The packing digits differ by whether a packing time was given.
  std::string_view packDigits = r.packTime.empty() ? "0000000000000004" : "0000000000000014";
  // With packing dates but no price2, only the short block is written, without any price.
  if (!r.hasPrice2) {
    out.Digits("00010000");
    out.Digits(packDigits);
    return;
  }
  // The zero layout writes only zero digits before the price. The full layout writes its fixed
  // digits, the device's marker byte, and then either the glaze percent or fixed digits.
  if (traits_.price2Layout == Price2Layout::kZeroBlock) {
    out.Digits(kZeroDigits);
  } else {
    out.Digits("00010000");
    out.Digits(!r.packDateMode      ? "2010000000000000"
               : r.packTime.empty() ? "2010000000000004"
                                    : "2010000000000014");
    out.Byte(traits_.price2Marker);
    if (r.GlazeInExtra()) {
      out.Bcd(r.glazePercent, 4);
      out.Digits(kZeroDigits);
    } else {
      out.Digits("000100000000000000000000000000000000");
    }
  }
  // Price2 in eight BCD digits, or price minus price2 when the device takes a difference
  // (TakePrices checked that it fits), followed by a fixed tail.
  out.Bcd(traits_.price2AsDifference ? priceCents_ - price2Cents_ : price2Cents_, 8);
  out.Digits("00099999000000000200");
}

}  // namespace scalelink
