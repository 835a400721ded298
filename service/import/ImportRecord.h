#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "service/import/UploadRecords.h"

namespace runtime {
struct EngineSettings;
struct BatchSettings;
}  // namespace runtime

namespace importfile {

// One PLU line as the scale thread holds it. Texts are Windows-1251 bytes cut
// to the width given; a field that a line does not carry keeps its value from
// the line before (see ParsePluLine).
struct ImportRecord {
  std::string ItemCode;     // at most 12: the barcode data
  std::string PluNumber;    // at most 15, as written on the line
  std::string ExtraField1;  // at most 4, not used
  std::string ExtraField2;  // at most 4, not used
  char PieceFlag = 0;       // '1': sold by piece; 0 when the field was empty
  char Per100gFlag = 0;     // '1': price per 100 g
  std::string Price;        // at most 8, "." or "," as decimal point
  std::string ShelfLife;    // days, or a packing date after a leading letter
  std::string Tare;         // at most 4
  std::string Name;
  std::string ExtraText;        // ImportType 2, not used
  int LabelNumber = 0;          // ImportType 2: label format of the PLU
  bool FromType2 = false;       // parsed as ImportType 2
  std::string Price2;           // at most 8; read only with LoadPrice2
  int ImageIndex = 0;           // ImportType 1: picture index, -1 = none
  int ImageNumber = 0;          // ImportType 3 with ImageNumberEnabled
  int ExtraNumber = 0;          // ImportType 3, not used
  uint8_t LabelFormat = 0;      // label format override, 0 = none
  bool HasLabelFormat = false;  // ImportType 3: the line gave a label format
};

// The settings a PLU line is read with.
struct PluLineSettings {
  int importType = 1;
  char separator = ';';
  // ImportType 3: this character in a price is read as the decimal point; 0: none.
  char decimalSeparator = 0;
  bool oldFormat11Fields = false;
  bool loadPrice2 = false;
  bool deleteFirstFlag = false;
  bool imageNumberEnabled = false;

  static PluLineSettings From(const runtime::EngineSettings& engine,
                              const runtime::BatchSettings& batch);
};

// The scale thread's side of reading its PLU lines: the record carried from
// line to line and what a line may raise.
struct PluLineState {
  ImportRecord Record;
  // A line had the wrong number of separators; the load ends with code 10.
  bool WrongCsvFormat = false;
  // 6 when an ImportType 3 line carried an unreadable picture number, else 0.
  int32_t ResultCode = 0;
  // The old form is said once for a file, not for each of its lines.
  bool OldFormatLogged = false;
};

// Fills state.Record from one entry of PluLines by the variant of
// settings.importType. False: the line is not sent as a PLU. A line whose
// price is 0 adds its PLU number to lists.DeletedList (unless the variant says
// otherwise); an ImportType 2 line adds its ingredient text to lists.Ingredients.
bool ParsePluLine(std::string_view line, const PluLineSettings& settings, PluLineState& state,
                  UploadRecords& lists);

// The price as an integer of 1/10000: leading "0"s dropped, the first "." (or,
// without one, the first ",") as decimal point, rounded. 0 when it is no number.
int64_t PriceValue(std::string_view text);

}  // namespace importfile
