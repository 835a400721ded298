#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scaleproto/ResultCode.h"

namespace runtime {

// The codes are the scale protocol's; the service names them as its own.
using scalelink::ResultCode;
using enum scalelink::ResultCode;

// What becomes of a data file once a device returned a code for it.
enum class FileFate {
  kDeleted,       // done
  kKeptForRetry,  // renamed with a GUID in front; a later batch loads it again
  kBadfiles,      // moved to ExportDir/Badfiles: the file itself must be mended
  kUnsent,        // moved to ExportDir/unsent: no device can take it as it is
  kLeftAsItIs,    // untouched where it is: it was still being written, or its copies failed
};

// One result code: its Russian text for the result log and the fate of the file.
// Code reads the rows; it never tests code numbers to decide a file's fate. A
// row covers code to lastCode (lastCode 0: the code alone).
struct ResultCodeRow {
  int32_t code = 0;
  int32_t lastCode = 0;
  std::string_view name = "";
  std::string_view text = "";  // UTF-8
  FileFate fate = FileFate::kKeptForRetry;
  // The device could not be reached at all, as opposed to a load that failed.
  bool unreachable = false;
};

// Every row, in code order.
std::span<const ResultCodeRow> ResultCodes();

// The row of a code; none for a code outside the table.
const ResultCodeRow* ResultRowOf(int32_t code);

// Whether the code says the device could not be reached.
bool IsUnreachable(int32_t code);

// The fixed Russian text of a code (UTF-8); empty for a code without a row.
std::string ResultText(int32_t code);

// Settings that turn a failed file's fate.
struct FateSettings {
  bool allUnloadedToBad = false;  // every failure goes to Badfiles
  bool delUnloadedFiles = false;  // a file kept for another attempt is deleted instead
};

// The fate of a data file after code; a code without a row is kept for retry.
FileFate FileFateOf(int32_t code, FateSettings settings = {});
// The fate of a file that no device loaded: kept for retry, or deleted.
FileFate UnloadedFate(FateSettings settings);

}  // namespace runtime
