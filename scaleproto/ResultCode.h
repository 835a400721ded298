#pragma once

#include <cstdint>

namespace scalelink {

// The outcome of loading one file into one device; 0 is success. The steps of
// the scale protocol return these codes; every code has its row, with its text
// and the file's fate, in the service's table (service/runtime/ResultCode.h).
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

}  // namespace scalelink
