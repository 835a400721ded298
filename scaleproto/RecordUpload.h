#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scaleproto/ScaleConnection.h"
#include "scaleproto/StepResult.h"

namespace scalelink {

// A data-file record as the scale stores it: record number (4 BCD bytes),
// length L (2 bytes, big-endian, counting the whole record) and data.
using DataRecord = std::vector<uint8_t>;

// Pictures and label formats travel in packets of at most this size: the
// command byte, the file number and one record.
inline constexpr size_t kMediaPacketSize = 10244;
inline constexpr size_t kMaxMediaRecordSize = kMediaPacketSize - 2;

// The steps named in the socket error line of each way an exchange fails.
struct UploadSteps {
  std::string_view sendFailed;
  std::string_view receiveFailed;
  std::string_view noAck;
};

// Sends every record to file as a write packet, each acknowledged with 06
// before the next. Five retries, 300 ms apart, serve the whole upload; the
// failure after them ends it with code 1 and a socket error line.
StepResult UploadObject(ScaleConnection& link, uint8_t file, const std::vector<DataRecord>& records,
                        const UploadSteps& steps);

}  // namespace scalelink
