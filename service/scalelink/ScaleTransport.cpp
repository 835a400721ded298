/*
 * Provides two ScaleTransport implementations, chosen by MakeScaleTransport from the FTP mode.
 * TcpRecordTransport sends each PLU, deletion, time and shop-name record over the scale's TCP
 * connection and waits for a one-byte reply. Only this transport gets the DeltaLoad, which can
 * skip unchanged PLUs and is told about each acknowledged send, deletion and clear.
 * CsvFileTransport writes PLU lines and texts into CSV files and sends them in one FTP upload in
 * Finish; deletions are delegated to records_. Each step returns a StepResult (Done, Stopped, or
 * Failed with a code) that the caller turns into the load's code.
 */
#include "service/scalelink/ScaleTransport.h"

#include <charconv>
#include <exception>
#include <vector>

#include "common/Cp1251.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/TextRecords.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogTrace;

// Counts the first send too: a model that keeps closing the connection gets the packet at most
// three times.
constexpr int kPluSendAttempts = 3;

// The model's time file, written and uploaded at once; fails with the uploader's code.
StepResult UploadTimeFile(ScaleConnection& link, const CsvFileSet& files, const ScaleTime& time,
                          const media::FtpUploadSettings& upload) {
  // Named by the scale's address: scales loaded at the same time each have their own.
  if (!CsvFileSet::Create(files.TimeFile()) ||
      !CsvFileSet::Append(files.TimeFile(), TimeText(time))) {
    // The file could not be written, so nothing is uploaded.
    link.Logger().Raw("Sync. time filed for 5800:cannot write " + files.TimeFile().string(),
                      kLogMain);
    return StepResult::Failed(runtime::kResultInternalError);
  }
  std::vector<media::GroupPicture> noGroups;
  std::vector<std::string> noPictures;
  auto uploader =
      media::TFTPUploader::Create(media::UploadKind::kTimeFile, false, *link.Traits().ftp, {}, {},
                                  link.Address(), noGroups, noPictures, noPictures, upload);
  // Blocks until the upload ends; the uploader's code and reason become the step's result.
  int32_t code = uploader->WaitFor();
  return StepResult::Of(code, uploader->Reason());
}

// The models that take CSV text take the shop name as text records or as their
// shop name file; the others take one record of file 3D.
bool LogShopNameStart(const ScaleConnection& link) {
  // The model traits decide both the log line and which shop-name path the caller takes.
  const bool csvText = link.Traits().csvRecords;
  link.Log(csvText ? " Loading shop name ... (sm120)" : " Loading shop name ... ", kLogTrace);
  return csvText;
}

}  // namespace

TcpRecordTransport::TcpRecordTransport(ScaleConnection& link, const CsvFileSet& files,
                                       const PluSettings& settings, media::FtpUploadSettings upload,
                                       DeltaLoad* delta)
    : link_(link),
      files_(files),
      writer_(link, files, CsvPluWriter::Output::kRecords, settings.showNullSellByDate,
              settings.ingrFontSize, settings.messFontSize),
      upload_(std::move(upload)),
      delta_(delta) {}

StepResult TcpRecordTransport::StartPlus() {
  return StepResult::Done();
}

StepResult TcpRecordTransport::SendPlu(const PluRecordBuilder& builder, size_t index,
                                       std::string_view line) {
  // A CSV model takes its CSV line as the record, its texts after it.
  const bool csvLine = link_.Traits().csvRecords;
  // A PLU whose CSV line cannot be built is skipped with no send, and the list goes on.
  if (csvLine && !writer_.WriteCsvPluLine(builder.Record(), csvRecord_)) {
    return StepResult::Done();
  }
  size_t length = link_.PreparePluPacket(csvLine ? csvRecord_.Bytes() : builder.RecordBytes());
  // An unchanged PLU is neither sent nor followed by its texts; a zero length means there was no
  // packet, so the delta is not asked.
  if (delta_ && length != 0 &&
      delta_->Unchanged(builder.Record().pluNo, link_.PacketBuffer().first(length))) {
    return StepResult::Done();
  }
  // The trace line and its CP1251 conversion are built only when the trace level reaches the log.
  if (ScaleLog::Passes(kLogTrace)) {
    link_.Log("Sending record " + std::to_string(index) + " TransmittPLUList " + link_.Address() +
                  " " + common::Cp1251ToUtf8(line),
              kLogTrace);
  }
  if (length != 0) {
    if (StepResult sent = SendPluPacket(link_.PacketBuffer().first(length)); !sent) return sent;
    // The delta counts a PLU only after the scale's acknowledgement.
    if (delta_) delta_->Acknowledged();
  }
  // For CSV models the texts follow even when the record had zero length.
  if (csvLine) return writer_.WritePluTexts(builder.Record());
  return StepResult::Done();
}

// Sends a PLU packet and reads its answer; the bench model's closed connection
// is reopened and the packet sent again.
StepResult TcpRecordTransport::SendPluPacket(std::span<const uint8_t> packet) {
  Reply reply;
  for (int attempt = 1;; ++attempt) {
    if (!link_.Send(packet)) {
      link_.Log(" TransmittPLUList socket error. exit", kLogMain);
      link_.LogSocketError("TransmittPLUList", kLogMain);
      return link_.SocketFailure();
    }
    reply = link_.ReadReply(1);
    // A negative count is a socket error; zero means the scale answered nothing, which is the case
    // that reconnects.
    if (reply.count < 0) {
      link_.Log(" TransmittPLUList socket error. exit", kLogMain);
      link_.LogSocketError("TransmittPLUList(2)", kLogMain);
      return link_.SocketFailure();
    }
    // For example, with reconnectWhenClosed set, empty replies on attempts 1 and 2 each reopen the
    // connection; an empty reply on attempt 3 leaves the loop, and reply.value is then judged as
    // it is.
    if (reply.count > 0 || !link_.Traits().reconnectWhenClosed || attempt == kPluSendAttempts) {
      break;
    }
    // This model closes the connection when it cannot take a record yet; reconnect and resend.
    link_.CloseConnection();
    if (StepResult connected = link_.StartConnection(); !connected) {
      link_.Log(" TransmittPLUList reconnection failed. exit", kLogMain);
      return connected;
    }
  }
  if (reply.value == kReplyMemoryFull) {
    link_.Log(" TransmittPLUList SCALE_NO_MEMORY. exit", kLogMain);
    return StepResult::Failed(runtime::kResultScaleMemoryFull);
  }
  if (reply.value != kReplyAck) {
    link_.Log(" TransmittPLUList protocol error " + std::to_string(reply.value) + ", exit",
              kLogMain);
    return StepResult::Failed(runtime::kResultProtocolError);
  }
  return StepResult::Done();
}

// The texts give the log line and socket-error label for a failed send, then for a failed read,
// then the protocol-error line; an empty protocol text logs nothing.
StepResult TcpRecordTransport::Exchange(std::span<const uint8_t> packet,
                                        const ExchangeTexts& texts) {
  if (!link_.Send(packet)) {
    link_.Log(texts.sendLog, kLogTrace);
    link_.LogSocketError(texts.sendSocketError, kLogMain);
    return link_.SocketFailure();
  }
  Reply reply = link_.ReadReply(1);
  if (reply.count < 0) {
    link_.Log(texts.readLog, kLogTrace);
    link_.LogSocketError(texts.readSocketError, kLogMain);
    return link_.SocketFailure();
  }
  if (reply.value == kReplyAck) return StepResult::Done();
  if (!texts.protocolLog.empty()) link_.Log(texts.protocolLog, kLogTrace);
  return StepResult::Failed(runtime::kResultProtocolError);
}

StepResult TcpRecordTransport::EndPlus(const std::optional<std::string>& thanksText,
                                       bool flexiBarcode) {
  // The thanks record goes first; any failure ends EndPlus before the flexible barcode records are
  // sent.
  if (thanksText) {
    link_.Log(" TransmittPLUList Sending 3A (thak string)", kLogTrace);
    StepResult thanks =
        Exchange(ThanksRecord(*thanksText),
                 {" TransmittPLUList Sending 3A socket error", "TransmittPLUList(3)",
                  " TransmittPLUList Sending 3A socket error 1", "TransmittPLUList(4)",
                  " TransmittPLUList Sending 3A protocol error 2"});
    if (!thanks) return thanks;
  }
  if (!flexiBarcode) return StepResult::Done();
  link_.Log(" TransmittPLUList Sending 14 (flexibarcode)", kLogTrace);
  // The flexible barcode is cleared, then defined; a failed clear skips the definition.
  StepResult cleared = Exchange(
      FlexiBarcodeClear(),
      {" TransmittPLUList Sending 14 (flexibarcode) socket error 1", "TransmittPLUList(5)",
       " TransmittPLUList Sending 14 (flexibarcode) socket error 2", "TransmittPLUList(6)", ""});
  if (!cleared) return cleared;
  link_.Log(" TransmittPLUList Sending 14 (2)", kLogTrace);
  return Exchange(FlexiBarcodeDefinition(),
                  {" TransmittPLUList Sending 14 (2) socket error 1", "TransmittPLUList(7)",
                   " TransmittPLUList Sending 14 (2) socket error 2", "TransmittPLUList(8)",
                   " TransmittPLUList Sending 14 (2) protocol error"});
}

StepResult TcpRecordTransport::DeletePlu(std::string_view pluDigits) {
  if (link_.Traits().csvRecords) {
    // A CSV model gets a deletion line in the PLU file with 1 after the PLU number, and nothing is
    // sent over the connection.
    CsvFileSet::Append(files_.PluFile(), std::string(pluDigits) + ",1\r\n");
    return StepResult::Done();
  }
  // With the per-PLU command in the buffer, the digits are written as hex bytes from byte 2 on;
  // after DeleteAll the length is 2, and only the clear command is resent.
  if (deletionLength_ == 6) HexToBytes(pluDigits, std::span(deletion_).subspan(2));
  StepResult deleted = SendDeletion();
  if (!deleted || !delta_) return deleted;
  // After an "ALL" every deletion clears the file again.
  if (deletionLength_ == 2) {
    delta_->Cleared();
  } else {
    int32_t plu = 0;
    // Digits that do not parse leave plu at 0.
    std::from_chars(pluDigits.data(), pluDigits.data() + pluDigits.size(), plu);
    delta_->Deleted(plu);
  }
  return deleted;
}

StepResult TcpRecordTransport::DeleteAll() {
  // A model that takes CSV text clears its PLU file with the upload.
  if (link_.Traits().csvRecords) return StepResult::Done();
  deletion_[0] = kCommandClear;
  // This also changes how later DeletePlu calls behave on this transport.
  deletionLength_ = 2;
  StepResult cleared = SendDeletion();
  if (cleared && delta_) delta_->Cleared();
  return cleared;
}

StepResult TcpRecordTransport::SendDeletion() {
  if (!link_.Send(std::span(deletion_, deletionLength_))) {
    link_.Log(" TransmitDeletedList . socket error 1", kLogTrace);
    link_.LogSocketError("TransmitDeletedList", kLogError);
    return link_.SocketFailure();
  }
  // The scale gets a pause before its reply is read and again after it accepts the command.
  link_.Pause(link_.Timeouts().replyPause);
  Reply reply = link_.ReadReply(1);
  if (reply.count < 0) {
    link_.LogSocketError("TransmitDeletedList(2)", kLogError);
    return link_.SocketFailure();
  }
  // Either reply byte counts as accepted.
  if (reply.value != kReplyAck && reply.value != kReplyAccepted) {
    link_.Log(" TransmitDeletedList. socket error 2,error " + std::to_string(reply.count) +
                  " hres=" + std::to_string(reply.value),
              kLogTrace);
    return StepResult::Failed(runtime::kResultProtocolError);
  }
  link_.Pause(link_.Timeouts().replyPause);
  return StepResult::Done();
}

StepResult TcpRecordTransport::SendTime(const std::optional<ScaleTime>& time) {
  const TimeRecordKind kind = link_.Traits().timeRecord;
  // Models that take a time file get it uploaded over FTP; with no time, the step stops.
  if (kind == TimeRecordKind::kCsvFile) {
    return time ? UploadTimeFile(link_, files_, *time, upload_) : StepResult::Stopped();
  }
  if (kind == TimeRecordKind::kSm120Text) {
    // With no time, the SM120 text path reports done; the other paths report stopped.
    if (!time) return StepResult::Done();
    return link_.SendRecordSm120(kCommandWrite, kFileDateTime, TextRecord(1, TimeText(*time)));
  }
  // No time, or a time the model's packet cannot encode, gives no packet.
  auto packet = time ? TimePacket(*time, kind) : std::nullopt;
  if (!packet) {
    link_.Log(" TransmitTime. Decode failed ", kLogTrace);
    link_.Log(" TransmitTime. finished ", kLogTrace);
    return StepResult::Stopped();
  }
  if (!link_.Send(*packet)) {
    link_.Log(" TransmitTime. Socket error 1. exit ", kLogTrace);
    link_.LogSocketError("TransitTime", kLogError);
    return link_.SocketFailure();
  }
  Reply reply = link_.ReadReply(1);
  if (reply.count < 0) {
    link_.Log(" TransmitTime. Socket error 2. exit ", kLogTrace);
    link_.LogSocketError("TransitTime(2)", kLogError);
    return link_.SocketFailure();
  }
  if (reply.value == kReplyAck || reply.value == kReplyAccepted) {
    link_.Log(" TransmitTime. finished ", kLogTrace);
    return StepResult::Done();
  }
  link_.Log(" TransmitTime. Protocol error. exit ", kLogTrace);
  return StepResult::Failed(runtime::kResultProtocolError);
}

StepResult TcpRecordTransport::LoadShopName(std::string_view shopLine,
                                            const ShopNameSettings& settings) {
  if (LogShopNameStart(link_)) return SendShopNameTextRecords(link_, shopLine, settings);
  return scalelink::LoadShopName(link_, shopLine, settings);
}

// Records were sent one by one over TCP, so there is nothing left to finish, and deleteAll is not
// used.
StepResult TcpRecordTransport::Finish(bool) {
  return StepResult::Done();
}

CsvFileTransport::CsvFileTransport(ScaleConnection& link, const CsvFileSet& files,
                                   const PluSettings& settings, media::FtpUploadSettings upload)
    : link_(link),
      files_(files),
      writer_(link, files, CsvPluWriter::Output::kFiles, settings.showNullSellByDate,
              settings.ingrFontSize, settings.messFontSize),
      upload_(upload),
      records_(link, files, settings, std::move(upload)) {}

StepResult CsvFileTransport::StartPlus() {
  // Without the CSV files the list step stops before any line is written.
  return writer_.CreateFiles() ? StepResult::Done() : StepResult::Stopped();
}

StepResult CsvFileTransport::SendPlu(const PluRecordBuilder& builder, size_t, std::string_view) {
  // A PLU that cannot be written is left out; the upload sends the others.
  RecordWriter noRecord;  // the line goes into the file
  // The texts are written only after their line; the step always reports done, so one bad PLU does
  // not stop the file.
  if (writer_.WriteCsvPluLine(builder.Record(), noRecord)) writer_.WritePluTexts(builder.Record());
  return StepResult::Done();
}

StepResult CsvFileTransport::EndPlus(const std::optional<std::string>&, bool) {
  return StepResult::Done();
}

StepResult CsvFileTransport::DeletePlu(std::string_view pluDigits) {
  return records_.DeletePlu(pluDigits);
}

StepResult CsvFileTransport::DeleteAll() {
  return records_.DeleteAll();
}

StepResult CsvFileTransport::SendTime(const std::optional<ScaleTime>& time) {
  // No connection: the clock is set by the time file.
  return time ? UploadTimeFile(link_, files_, *time, upload_) : StepResult::Stopped();
}

StepResult CsvFileTransport::LoadShopName(std::string_view shopLine,
                                          const ShopNameSettings& settings) {
  if (LogShopNameStart(link_)) return WriteShopNameFile(files_, shopLine, settings);
  return scalelink::LoadShopName(link_, shopLine, settings);
}

StepResult CsvFileTransport::Finish(bool deleteAll) {
  try {
    const std::vector<media::GroupPicture> noGroups;
    const std::vector<std::string> noPictures;
    // Uploads the files written during the load; deleteAll is passed through to the uploader.
    auto uploader = media::TFTPUploader::Create(media::UploadKind::kCsvFiles, deleteAll,
                                                *link_.Traits().ftp, {}, {}, link_.Address(),
                                                noGroups, noPictures, noPictures, upload_);
    int32_t code = uploader->WaitFor();
    return StepResult::Of(code, uploader->Reason());
  } catch (const std::exception& e) {
    // An exception during the upload is logged, and the step reports done, so the load's code
    // stays as it was.
    link_.Log(std::string(" CSV upload, Error:") + e.what(), kLogError);
    return StepResult::Done();
  }
}

std::unique_ptr<ScaleTransport> MakeScaleTransport(bool ftpMode, ScaleConnection& link,
                                                   const CsvFileSet& files,
                                                   const PluSettings& settings,
                                                   media::FtpUploadSettings upload,
                                                   DeltaLoad* delta) {
  // An FTP load writes files and gets no DeltaLoad; a TCP load sends records and gets the delta
  // pointer, which may be null.
  if (ftpMode) return std::make_unique<CsvFileTransport>(link, files, settings, std::move(upload));
  return std::make_unique<TcpRecordTransport>(link, files, settings, std::move(upload), delta);
}

}  // namespace scalelink
