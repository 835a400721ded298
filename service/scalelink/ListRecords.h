#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/System.h"
#include "scaleproto/ModelTraits.h"

namespace scalelink {

// A date and time for the scale's clock; the year is taken modulo 100.
struct ScaleTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// A time line of the import by its ImportType; an empty line, or a line of
// ImportType 1 or 2 without fields, gives now. Nothing when the line is wrong.
std::optional<ScaleTime> DecodeTimeRecord(std::string_view line, int importType, char separator,
                                          const platform::LocalDateTime& now);

// The date and time packet of file 4E in the model's form; nothing when a
// value does not fit two BCD digits.
std::optional<std::vector<uint8_t>> TimePacket(const ScaleTime& time, TimeRecordKind kind);

// The date and time as the SM 120 and the RM-5800 read it: "255,,yy,m,d,h,mm" CR LF.
std::string TimeText(const ScaleTime& time);

// The thanks text at the end of the PLU list: record 1 of file 3A.
std::vector<uint8_t> ThanksRecord(std::string_view text);

// The flexi-barcode definition: first the clear packet, then the definition.
std::vector<uint8_t> FlexiBarcodeClear();
std::vector<uint8_t> FlexiBarcodeDefinition();

}  // namespace scalelink
