#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scaleproto/ModelTraits.h"

namespace scalelink {

// A date and time for the scale's clock; the year is taken modulo 100.
struct ScaleTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// The date and time packet of file 4E in the model's form; nothing when a
// value does not fit two BCD digits.
std::optional<std::vector<uint8_t>> TimePacket(const ScaleTime& time, TimeRecordKind kind);

// The date and time as the SM 120 and the RM-5800 read it: "255,,yy,m,d,h,mm" CR LF.
std::string TimeText(const ScaleTime& time);

}  // namespace scalelink
