#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace runtime {

// The outcome of loading one file into one device; 0 is success. Every code
// has its row in the table below.
enum ResultCode : int32_t {
  kResultOk = 0,
  kResultSocketError = 1,
  kResultConnectionError = 2,
  kResultProtocolError = 3,
  kResultInternalError = 4,
  kResultTerminated = 5,
  kResultFileReadError = 6,
  kResultNoSuchDevice = 7,
  kResultFtpError = 8,
  kResultBmpNotFound = 9,
  kResultWrongCsvFormat = 10,
  kResultKeyboardClear = 13,
  kResultKeyboardConnect = 15,
  kResultKeyboardKey = 16,
  kResultKeyboardFormat = 17,
  kResultPluOutside1To420 = 18,
  kResultPluOutside501To800 = 19,
  kResultScaleMemoryFull = 20,
  kResultPluOutside1000To1200 = 21,
  kResultConfiguratorMissing = 22,
  kResultPluOutsideCandyRange = 23,
  kResultPluOutsideBakeryRange = 24,
  kResultPluOutsideRangeMode = 25,
  kResultModeKeyboard = 26,
  kResultFtpConnect = 1008,
  kResultFtpSession = 1009,
  kResultFtpCloseSession = 1010,
  kResultFtpTransfer = 1011,
  kResultFtpFolderGroups = 1013,
  kResultFtpFolderPlu5800 = 1014,
  kResultFtpFolderPlu = 1015,
  kResultLabelFileMissing = 2001,
  kResultLabelFileName = 2002,
  kResultLabelFormat34 = 2003,
  kResultLabelFormat38 = 2004,
  kResultLabelFormat35 = 2005,
  kResultPictureError = 3001,
  kResultPictureDeviceNumber = 3002,
  kResultPictureNumber = 3003,
  kResultCsvFileNotCreated = 5000,
  kResultConfiguratorFirst = 10000,
  kResultConfiguratorLast = 59999,
};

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
};

// Every row, in code order.
std::span<const ResultCodeRow> ResultCodes();

// The row of a code; none for a code outside the table.
const ResultCodeRow* ResultRowOf(int32_t code);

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
