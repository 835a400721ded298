/*
 * Builds the clock setting from one ScaleTime, either as a binary write packet of file 4E or as a
 * text line.
 */
#include "scaleproto/TimeRecords.h"

#include <cstdio>

#include "scaleproto/ScaleConnection.h"

namespace scalelink {
namespace {

std::optional<uint8_t> Bcd(int value) {
  if (value < 0 || value > 99) return std::nullopt;
  // The tens go in the high nibble, so 25 gives 0x25.
  return static_cast<uint8_t>(value / 10 << 4 | value % 10);
}

}  // namespace

std::optional<std::vector<uint8_t>> TimePacket(const ScaleTime& time, TimeRecordKind kind) {
  auto day = Bcd(time.day), month = Bcd(time.month), year = Bcd(time.year);
  auto hour = Bcd(time.hour), minute = Bcd(time.minute);
  if (!day || !month || !year || !hour || !minute) return std::nullopt;
  std::vector<uint8_t> packet{kCommandWrite, kFileDateTime, 0x00, 0x00, 0x00, 0xFF, 0x00};
  // Only the kBcdWithLength form carries the two length bytes 0E 00 before the date.
  if (kind == TimeRecordKind::kBcdWithLength) packet.insert(packet.end(), {0x0E, 0x00});
  packet.insert(packet.end(), {*day, *month, *year, 0x00, 0x00, *hour, *minute});
  return packet;
}

std::string TimeText(const ScaleTime& time) {
  char text[64];
  // The text form checks no ranges and pads only the minute. For example, 26, 12, 13, 1, 5 gives
  // 255,,26,12,13,1,05.
  std::snprintf(text, sizeof text, "255,,%d,%d,%d,%d,%02d\r\n", time.year, time.month, time.day,
                time.hour, time.minute);
  return text;
}

}  // namespace scalelink
