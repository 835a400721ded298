#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/System.h"
#include "service/import/ImportRecord.h"
#include "service/import/UploadRecords.h"
#include "service/scalelink/ListRecords.h"
#include "service/scalelink/PluRecordBuilder.h"
#include "service/scalelink/PluSettings.h"
#include "service/scalelink/ScaleConnection.h"

namespace scalelink {

// The file side of the list steps, for scales that take CSV files (FTP mode,
// and the deletions of the SM 120 and the RM-5800).
class CsvListOutput {
 public:
  virtual ~CsvListOutput() = default;
  // Starts the PLU, ingredient and message files of the load empty.
  virtual bool StartPluFiles() = 0;
  virtual bool WritePlu(const PluWorkRecord& record) = 0;
  // Over TCP: the PLU's CSV line as the hex record of its packet.
  virtual bool PluLineRecord(const PluWorkRecord& record, std::string& hexRecord) = 0;
  // Over TCP, after the PLU's packet: its ingredient and message lines as text records.
  virtual StepResult SendPluTexts(const PluWorkRecord& record) = 0;
  // A deletion of the PLU whose number is written with eight digits.
  virtual bool WriteDeletion(std::string_view pluDigits) = 0;
  // Sends the date and time as the model's time file.
  virtual StepResult SendTime(const ScaleTime& time) = 0;
};

// What the list steps read besides the PLU settings.
struct ListSettings {
  std::string thanksString;
  bool syncTimeWhenLoading = false;
  // Range mode (RM-5800) stops the PLU list at the first rejected line, as the two-group mode does.
  bool rangeMode = false;
};

// The three list steps of a data load: the PLU list with the thanks text and
// the flexi barcode, the deleted list and the time. Each returns how it ended;
// a failed step stops the ones after it. The steps keep their own copy of the
// settings.
class ListTransmitter {
 public:
  using Clock = std::function<platform::LocalDateTime()>;

  ListTransmitter(ScaleConnection& link, const PluSettings& settings,
                  const ListSettings& listSettings, importfile::UploadRecords& lists,
                  CsvListOutput* csv = nullptr, Clock now = LocalNow);

  StepResult TransmitPluList();
  StepResult TransmitDeletedList();
  StepResult TransmitTime();

  // Something was handled, or a list was found empty.
  bool Processed() const { return processed_; }
  // The deleted list was "ALL" on a scale that takes files.
  bool DeleteAll() const { return deleteAll_; }
  bool WrongCsvFormat() const { return lineState_.WrongCsvFormat; }
  // The code the last rejected PLU line raised, 0 when none did.
  int32_t RejectedLineCode() const { return rejectedLineCode_; }

  static platform::LocalDateTime LocalNow();

 private:
  bool RejectLine(const PluRecordBuilder& builder, const std::string& line);
  StepResult SendPluPacket(std::span<const uint8_t> packet);
  StepResult SendThanksText();
  StepResult SendFlexiBarcode();
  // One packet and its one-byte reply; fails with code 1 or 3 and the step's log lines.
  struct ExchangeTexts {
    std::string_view sendLog, sendSocketError, readLog, readSocketError, protocolLog;
  };
  StepResult Exchange(std::span<const uint8_t> packet, const ExchangeTexts& texts);
  StepResult SendDeletion(std::span<const uint8_t> packet);
  StepResult CsvAvailable();

  ScaleConnection& link_;
  const PluSettings settings_;
  const ListSettings listSettings_;
  importfile::UploadRecords& lists_;
  CsvListOutput* csv_;
  Clock now_;
  importfile::PluLineState lineState_;
  int32_t rejectedLineCode_ = 0;
  bool processed_ = false;
  bool deleteAll_ = false;
};

}  // namespace scalelink
