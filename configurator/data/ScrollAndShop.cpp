/*
 * Turns the scroll-row and shop-name settings into what the scales take. PlanScrollRows first
 * settles each row's cp866 text, shown number, mode, flag and speed, and the record builders then
 * read only that plan, never the settings. ScrollRowRecord and ScrollSettingsRecord build hex
 * records, and ScrollTextRecords builds the text-form records. The shop name goes either as one
 * record through ShopNameRecordFor or as per-line texts through ShopNameTexts.
 */
#include "configurator/data/ScrollAndShop.h"

#include "common/CodePages.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/ModelTraits.h"
#include "scaleproto/ShopName.h"
#include "scaleproto/TextRecords.h"

namespace configurator {

namespace {

constexpr size_t kMaxRowLength = 254;

// An empty text counts as blank too, since no character differs from a space.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

ScrollPlan PlanScrollRows(const ScrollRows& settings) {
  ScrollPlan plan;
  for (size_t i = 0; i < plan.rows.size(); ++i) {
    ScrollRow& row = plan.rows[i];
    const int number = static_cast<int>(i) + 1;
    // The row is cut before code page conversion, and an empty row is sent as one blank.
    std::string text = settings.rows[i].substr(0, kMaxRowLength);
    row.text = common::AnsiToOem(text.empty() ? " " : text);
    // This tests the text before the blank is put in, so an empty or all-space row 2 gets 0, not
    // 2.
    row.shownNumber = IsBlank(text) ? 0 : number;
    const int type = settings.types[i];
    // 4 is a row that stands still and is switched off; an unknown type stands still.
    row.mode = type >= 0 && type <= 3 ? type : 1;
    // Type 4 gets mode 1 and flag 0; type 7 gets mode 1 and flag 1 and is listed as unknown.
    row.enabled = type == 4 ? 0 : 1;
    if (type < 0 || type > 4) plan.unknownTypeRows.push_back(number);
    row.speed = settings.speeds[i];
  }
  return plan;
}

std::string ScrollRowRecord(int rowNumber, const ScrollRow& row) {
  scalelink::HexRecordText record;
  record.Decimal(rowNumber, 8);
  // The length field is the text length plus 8: a 10-byte row gives 18, written as four hex
  // digits.
  record.Hex(static_cast<int64_t>(row.text.size()) + 8, 4);
  record.Hex(static_cast<int64_t>(row.text.size()), 2);
  record.Text(row.text);
  record.Hex(0, 2);
  return record.Str();
}

std::string ScrollSettingsRecord(const ScrollPlan& plan) {
  scalelink::HexRecordText record;
  record.Decimal(1, 8);
  // Five bytes per row plus 6, so three rows give 21.
  record.Hex(static_cast<int64_t>(5 * plan.rows.size()) + 6, 4);
  for (const ScrollRow& row : plan.rows) {
    for (int value : {0, row.shownNumber, row.mode, row.enabled, row.speed}) {
      record.Decimal(value, 2);
    }
  }
  return record.Str();
}

std::vector<std::string> ScrollTextRecords(const ScrollPlan& plan, TextForm form) {
  std::vector<std::string> records;
  std::string settings = "1,0";
  for (size_t i = 0; i < plan.rows.size(); ++i) {
    const ScrollRow& row = plan.rows[i];
    const int number = static_cast<int>(i) + 1;
    // Only the SM 120 form puts a 0 between the number and the text; other forms leave that field
    // empty.
    const char* separator = form == TextForm::kSm120 ? ",0," : ",,";
    records.push_back(
        scalelink::TextRecord(number, std::to_string(number) + separator + row.text + ",\r\n"));
    // The enabled flag is not written here: each row adds only 0, its shown number, mode and
    // speed.
    settings += ",0," + std::to_string(row.shownNumber) + "," + std::to_string(row.mode) + "," +
                std::to_string(row.speed);
  }
  records.push_back(scalelink::TextRecord(1, settings + "\r\n"));
  return records;
}

std::string ShopNameRecordFor(const ShopNames& names, int deviceType) {
  scalelink::ShopNameStyle style;
  for (size_t k = 0; k < style.fonts.size(); ++k) {
    style.fonts[k] = static_cast<uint8_t>(names.fonts[k]);
  }
  // Alignment is used only when it is set to 1 and the model supports it.
  style.aligned = names.alignment == 1 && ModelOf(deviceType).alignsShopName;
  style.iso8859Texts = scalelink::TraitsOf(deviceType).iso8859Texts;
  scalelink::ShopNameLines lines;
  for (size_t k = 0; k < lines.size(); ++k) lines[k] = names.lines[k].substr(0, kMaxRowLength);
  return scalelink::ShopNameRecord(lines, style);
}

std::vector<std::pair<int, std::string>> ShopNameTexts(const ShopNames& names) {
  std::vector<std::pair<int, std::string>> texts{{1, "1,1,2\r\n"}};
  for (size_t k = 0; k < names.lines.size(); ++k) {
    if (IsBlank(names.lines[k])) continue;
    const int number = static_cast<int>(k) + 1;
    texts.emplace_back(number, "1," + std::to_string(number) + ",0," +
                                   std::to_string(names.fonts[k]) + "," +
                                   common::AnsiToOem(scalelink::Quoted(names.lines[k])) + "\r\n");
  }
  return texts;
}

}  // namespace configurator
