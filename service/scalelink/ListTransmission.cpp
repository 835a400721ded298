#include "service/scalelink/ListTransmission.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "common/Cp1251.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogTrace;

constexpr int kPluSendAttempts = 3;
constexpr int kFlexiBarcodeFormat = 33;

bool IsAll(std::string_view entry) {
  return entry.size() == 3 && std::toupper(static_cast<unsigned char>(entry[0])) == 'A' &&
         std::toupper(static_cast<unsigned char>(entry[1])) == 'L' &&
         std::toupper(static_cast<unsigned char>(entry[2])) == 'L';
}

}  // namespace

ListTransmitter::ListTransmitter(ScaleConnection& link, const PluSettings& settings,
                                 const ListSettings& listSettings, importfile::UploadRecords& lists,
                                 CsvListOutput* csv, Clock now)
    : link_(link),
      settings_(settings),
      listSettings_(listSettings),
      lists_(lists),
      csv_(csv),
      now_(std::move(now)) {}

platform::LocalDateTime ListTransmitter::LocalNow() {
  return platform::ToLocal(std::chrono::system_clock::now());
}

StepResult ListTransmitter::CsvAvailable() {
  if (csv_) return StepResult::Done();
  link_.Log(" CSV files of the load are not available", kLogError);
  return StepResult::Failed(runtime::kResultInternalError);
}

StepResult ListTransmitter::TransmitPluList() {
  link_.Log(" TransmittPLUList started", kLogTrace);
  rejectedLineCode_ = runtime::kResultOk;
  lineState_.WrongCsvFormat = false;
  const bool ftp = link_.FtpMode();
  if (ftp) {
    if (StepResult available = CsvAvailable(); !available) return available;
    if (!csv_->StartPluFiles()) return StepResult::Stopped();
  }
  if (lists_.PluLines.empty()) {
    processed_ = true;
    link_.Log(" TransmittPLUList exit normaly - no PLUs", kLogTrace);
    return StepResult::Done();
  }
  link_.Log(" TransmittPLUList Loop PLUs ...", kLogTrace);
  PluRecordBuilder builder(settings_, link_.Logger());
  const auto& lines = lists_.PluLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      if (!builder.BuildPluRecord(lines[i], lineState_, lists_)) {
        if (!RejectLine(builder, lines[i])) return StepResult::Failed(rejectedLineCode_);
        continue;
      }
      processed_ = true;
      if (ftp) {
        csv_->WritePlu(builder.Record());
        continue;
      }
      // A CSV model over TCP takes its CSV line as the record, its texts after it.
      const bool csvLine = link_.Traits().csvRecords;
      std::string csvRecord;
      if (csvLine && (!CsvAvailable() || !csv_->PluLineRecord(builder.Record(), csvRecord))) {
        continue;
      }
      size_t length = link_.PreparePluPacket(csvLine ? csvRecord : builder.HexRecord());
      if (ScaleLog::Passes(kLogTrace)) {
        link_.Log("Sending record " + std::to_string(i) + " TransmittPLUList " + link_.Address() +
                      " " + common::Cp1251ToUtf8(lines[i]),
                  kLogTrace);
      }
      if (length != 0) {
        if (StepResult sent = SendPluPacket(link_.PacketBuffer().first(length)); !sent) {
          return sent;
        }
      }
      if (csvLine) {
        if (StepResult texts = csv_->SendPluTexts(builder.Record()); !texts) return texts;
      }
    } catch (const std::exception& e) {
      link_.Log(std::string(" TransmittPLUList, Error:") + e.what(), kLogTrace);
    }
  }
  link_.Log(" TransmittPLUList Loop finished", kLogTrace);
  if (settings_.useThanksString && !ftp) {
    if (StepResult thanks = SendThanksText(); !thanks) return thanks;
  }
  if (settings_.barcodeFormat == kFlexiBarcodeFormat && !ftp) {
    if (StepResult flexi = SendFlexiBarcode(); !flexi) return flexi;
  }
  link_.Log(" TransmittPLUList finished", kLogTrace);
  // A rejected line is logged and skipped; only the exchanges decide the step.
  return StepResult::Done();
}

bool ListTransmitter::RejectLine(const PluRecordBuilder& builder, const std::string& line) {
  if (builder.FailureCode() != 0) rejectedLineCode_ = builder.FailureCode();
  if (lineState_.ResultCode != 0) rejectedLineCode_ = lineState_.ResultCode;
  if (lineState_.WrongCsvFormat) rejectedLineCode_ = runtime::kResultWrongCsvFormat;
  link_.Log(
      "Ошибка  " + std::to_string(rejectedLineCode_) + " Строка:" + common::Cp1251ToUtf8(line),
      kLogMain);
  // The two modes keep a database of the scale's PLUs: a gap would spoil it.
  return !settings_.twoGroupMode && !listSettings_.rangeMode;
}

// Sends a PLU packet and reads its answer; the bench model's closed connection
// is reopened and the packet sent again.
StepResult ListTransmitter::SendPluPacket(std::span<const uint8_t> packet) {
  Reply reply;
  for (int attempt = 1;; ++attempt) {
    if (!link_.Send(packet)) {
      link_.Log(" TransmittPLUList socket error. exit", kLogMain);
      link_.LogSocketError("TransmittPLUList", kLogMain);
      return link_.SocketFailure();
    }
    reply = link_.ReadReply(1);
    if (reply.count < 0) {
      link_.Log(" TransmittPLUList socket error. exit", kLogMain);
      link_.LogSocketError("TransmittPLUList(2)", kLogMain);
      return link_.SocketFailure();
    }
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

StepResult ListTransmitter::Exchange(std::span<const uint8_t> packet, const ExchangeTexts& texts) {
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

StepResult ListTransmitter::SendThanksText() {
  link_.Log(" TransmittPLUList Sending 3A (thak string)", kLogTrace);
  return Exchange(ThanksRecord(listSettings_.thanksString),
                  {" TransmittPLUList Sending 3A socket error", "TransmittPLUList(3)",
                   " TransmittPLUList Sending 3A socket error 1", "TransmittPLUList(4)",
                   " TransmittPLUList Sending 3A protocol error 2"});
}

StepResult ListTransmitter::SendFlexiBarcode() {
  link_.Log(" TransmittPLUList Sending 14 (flexibarcode)", kLogTrace);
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

StepResult ListTransmitter::TransmitDeletedList() {
  link_.Log(" TransmitDeletedList", kLogTrace);
  if (lists_.DeletedList.empty()) {
    link_.Log(" TransmitDeletedList empty list. exit normally", kLogTrace);
    processed_ = true;
    return StepResult::Done();
  }
  const bool files = link_.Traits().csvRecords;
  if (files) {
    if (StepResult available = CsvAvailable(); !available) return available;
  }
  // Deletions go one by one (F3) until an "ALL" clears the file (F2), for itself
  // and every entry after it.
  uint8_t packet[6] = {kCommandDelete, kFilePlu};
  size_t length = 6;
  const char separator = settings_.line.separator;
  for (const std::string& raw : lists_.DeletedList) {
    std::string_view entry = raw;
    if (!entry.empty() && entry.front() == separator) entry.remove_prefix(1);
    entry = importfile::Trim(entry.substr(0, entry.find(separator)));
    if (IsAll(entry)) {
      if (files) {
        deleteAll_ = true;
      } else {
        packet[0] = kCommandClear;
        length = 2;
      }
    } else {
      auto number = importfile::ReadInteger(entry);
      if (!number || *number < 0 || *number > 99999999) continue;
      char digits[16];
      std::snprintf(digits, sizeof digits, "%8.8d", *number);
      link_.Log(std::string("Deleting plu ") + digits, kLogTrace);
      if (files) {
        csv_->WriteDeletion(digits);
      } else {
        HexToBytes(digits, std::span(packet).subspan(2));
      }
    }
    processed_ = true;
    if (!files) {
      if (StepResult sent = SendDeletion(std::span(packet, length)); !sent) return sent;
    }
  }
  link_.Log(" TransmitDeletedList. finished", kLogTrace);
  return StepResult::Done();
}

StepResult ListTransmitter::SendDeletion(std::span<const uint8_t> packet) {
  if (!link_.Send(packet)) {
    link_.Log(" TransmitDeletedList . socket error 1", kLogTrace);
    link_.LogSocketError("TransmitDeletedList", kLogError);
    return link_.SocketFailure();
  }
  link_.Pause(link_.Timeouts().replyPause);
  Reply reply = link_.ReadReply(1);
  if (reply.count < 0) {
    link_.LogSocketError("TransmitDeletedList(2)", kLogError);
    return link_.SocketFailure();
  }
  if (reply.value != kReplyAck && reply.value != kReplyAccepted) {
    link_.Log(" TransmitDeletedList. socket error 2,error " + std::to_string(reply.count) +
                  " hres=" + std::to_string(reply.value),
              kLogTrace);
    return StepResult::Failed(runtime::kResultProtocolError);
  }
  link_.Pause(link_.Timeouts().replyPause);
  return StepResult::Done();
}

StepResult ListTransmitter::TransmitTime() {
  link_.Log(" TransmitTime. Entered ", kLogTrace);
  std::vector<std::string> lines = lists_.TimeLines;
  if (listSettings_.syncTimeWhenLoading) lines.emplace_back();
  if (lines.empty()) {
    processed_ = true;
    link_.Log(" TransmitTime. no records. exit normally", kLogTrace);
    return StepResult::Done();
  }
  auto time =
      DecodeTimeRecord(lines.front(), settings_.line.importType, settings_.line.separator, now_());
  const TimeRecordKind kind = link_.Traits().timeRecord;
  // A scale loaded by FTP has no connection: its clock is set by the time file.
  if (link_.FtpMode() || kind == TimeRecordKind::kCsvFile) {
    if (!time) return StepResult::Stopped();
    if (StepResult available = CsvAvailable(); !available) return available;
    processed_ = true;
    return csv_->SendTime(*time);
  }
  if (kind == TimeRecordKind::kSm120Text) {
    if (!time) return StepResult::Done();
    processed_ = true;
    std::string text = TimeText(*time);
    char header[16];
    std::snprintf(header, sizeof header, "%8.8d%4.4x", 1, static_cast<unsigned>(text.size() + 6));
    return link_.SendRecordSm120(kCommandWrite, kFileDateTime, header + text);
  }
  auto packet = time ? TimePacket(*time, kind) : std::nullopt;
  if (!packet) {
    link_.Log(" TransmitTime. Decode failed ", kLogTrace);
    link_.Log(" TransmitTime. finished ", kLogTrace);
    return StepResult::Stopped();
  }
  processed_ = true;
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

}  // namespace scalelink
