#pragma once

#include <QString>

// The operations the main window starts and the texts of their outcomes.
namespace configurator::ui {

// Upload command numbers, as the uploader knows them.
enum UploadCommand : int {
  kCommandClearGoods = 12,
  kCommandSyncTimeAll = 13,
  kCommandSyncTimeDevice = 14,
  kCommandSearch = 16,
  kCommandDeleteLogoPictures = 17,
};

// Upload step codes with a meaning of their own to the window.
inline constexpr int kUploadDone = 0;
inline constexpr int kUploadInternalError = 7;
inline constexpr int kUploadFinished = 11;
inline constexpr int kUploadReportRead = 12;

// The line text of an upload step's code; empty for a code without a line.
QString UploadStepText(int code);
// The line of a parameters sending outcome, dateTime being "date time";
// empty for a code without a line.
QString ParametersResultText(int code, const QString& dateTime, const QString& serviceVersion,
                             const QString& ownVersion);
// The line of a packers' link outcome; empty for a code without a line.
QString PackerResultText(int code);

}  // namespace configurator::ui
