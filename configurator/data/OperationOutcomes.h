#pragma once

#include <QString>
#include <cstdint>

#include "link/LinkClient.h"

// The operations the window and the hidden mode start, the closed sets of
// their outcomes and the texts the message list shows for them. Every value
// has its row in the tables of OperationOutcomes.cpp; a row with an empty text
// adds no line.
namespace configurator {

// Upload command numbers, as the uploader knows them.
enum class UploadCommand : int {
  kLabelFormats = 1,
  kLogos = 4,
  kKeyboardLayouts = 5,
  kScrollAndShop = 10,
  kOperators = 11,
  kClearGoods = 12,
  kSyncTimeAll = 13,
  kSyncTimeDevice = 14,
  kPictures = 15,
  kSearch = 16,
  kDeleteLogoPictures = 17,
  kHidden = 21,  // started by the service for one scale
};

// What the uploader reports for one device, and the two codes that are not a
// device's: the end of the operation and a report read.
enum class UploadCode : int {
  kDone = 0,
  kSocketError = 1,
  kConnectionError = 2,
  kSendError = 3,
  kReceiveError = 4,
  kProtocolError = 5,
  kInternalError = 7,
  kNoAnswer = 9,
  kFinished = 11,
  kReportRead = 12,
  kFtpError = 19,
  kFtpConnection = 21,
  kFtpSession = 22,
  kFtpTransfer = 23,
};

// How an exchange of the packers' link ended.
enum class PackerOutcome : int {
  kDone = 0,
  kSocketError = 1,
  kInternalError = 2,
  kBusy = 3,
  kNoConnection = 4,
  kRefused = 5,
  kReportReadError = 6,
  kReportRead = 7,
  kReportWriteError = 8,
  kReportReading = 9,
};

// How an upload operation ended, as its final message tells it.
enum class OperationEnd : int {
  kIncomplete,  // some device failed: the list says which
  kDone,
  kSearchDone,  // the search ended well: its list of devices waits to be read
};

// The text of a device's upload code; empty for a code without a line.
QString UploadStepText(UploadCode code);
// A code other than success, the end and a report read clears the operation's success.
bool IsUploadFailure(UploadCode code);
// The line of a parameters sending outcome, dateTime being "date time";
// empty for an outcome without a line.
QString ParametersResultText(linkformat::LinkOutcome outcome, const QString& dateTime,
                             const QString& serviceVersion, const QString& ownVersion);
// The line of a packers' link outcome; empty for an outcome without a line.
QString PackerResultText(PackerOutcome outcome);
// The final message of an operation; empty for the search, whose own message follows.
QString OperationEndText(OperationEnd end);

}  // namespace configurator
