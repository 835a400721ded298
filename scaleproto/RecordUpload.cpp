/*
 * Uploads records to one scale file as one write packet per record, and waits for a single ack
 * byte before sending the next. Each failure is named by its step from UploadSteps; a reply of
 * zero bytes, which means the scale closed the connection, counts as no ack.
 */
#include "scaleproto/RecordUpload.h"

#include <string>

#include "scaleproto/LogSink.h"

namespace scalelink {
namespace {

constexpr int kUploadRetries = 5;

}  // namespace

StepResult UploadObject(ScaleConnection& link, uint8_t file, const std::vector<DataRecord>& records,
                        const UploadSteps& steps) {
  int retriesLeft = kUploadRetries;
  std::vector<uint8_t> packet;
  packet.reserve(kMediaPacketSize);
  for (const DataRecord& record : records) {
    packet.assign({kCommandWrite, file});
    packet.insert(packet.end(), record.begin(), record.end());
    for (;;) {
      std::string_view failedStep;
      if (!link.Send(packet)) {
        failedStep = steps.sendFailed;
      } else if (Reply reply = link.ReadReply(1); reply.count < 0) {
        failedStep = steps.receiveFailed;
      } else if (reply.count == 0 || reply.value != kReplyAck) {
        failedStep = steps.noAck;
      }
      if (failedStep.empty()) break;
      // The retry budget is shared by all records: the sixth failure anywhere in the upload logs
      // its step and ends the upload.
      if (retriesLeft-- == 0) {
        link.LogSocketError(failedStep, kLogError);
        return link.SocketFailure();
      }
      link.Pause(link.Timeouts().retryPause);
    }
  }
  return StepResult::Done();
}

}  // namespace scalelink
