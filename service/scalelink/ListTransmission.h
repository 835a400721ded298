#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/System.h"
#include "scaleproto/ScaleConnection.h"
#include "service/import/ImportRecord.h"
#include "service/import/UploadRecords.h"
#include "service/scalelink/KeyRecords.h"
#include "service/scalelink/ListRecords.h"
#include "service/scalelink/PluDatabase.h"
#include "service/scalelink/PluRecordBuilder.h"
#include "service/scalelink/PluSettings.h"
#include "service/scalelink/ScaleTransport.h"

namespace scalelink {

// What the list steps read besides the PLU settings.
struct ListSettings {
  std::string thanksString;
  bool syncTimeWhenLoading = false;
  // Range mode (RM-5800) stops the PLU list at the first rejected line, as the two-group mode does.
  bool rangeMode = false;
  // The PLUs of the scale that a keyboard mode keeps: every PLU sent is stored
  // there, every deletion removed; none outside the modes.
  PluDatabase* modeDatabase = nullptr;
};

// The three list steps of a data load: the PLU list with the thanks text and
// the flexi barcode, the deleted list and the time, sent by the load's
// transport. Each returns how it ended; a failed step stops the ones after it.
// The steps keep their own copy of the settings.
class ListTransmitter {
 public:
  using Clock = std::function<platform::LocalDateTime()>;

  ListTransmitter(ScaleConnection& link, ScaleTransport& transport, const PluSettings& settings,
                  const ListSettings& listSettings, importfile::UploadRecords& lists,
                  Clock now = LocalNow);

  StepResult TransmitPluList();
  StepResult TransmitDeletedList();
  StepResult TransmitTime();

  // Something was handled, or a list was found empty.
  bool Processed() const { return processed_; }
  // The deleted list held "ALL".
  bool DeleteAll() const { return deleteAll_; }
  bool WrongCsvFormat() const { return lineState_.WrongCsvFormat; }
  // The code the last rejected PLU line raised, 0 when none did.
  int32_t RejectedLineCode() const { return rejectedLineCode_; }

  static platform::LocalDateTime LocalNow();

 private:
  // The code of the line just refused, where it raised one.
  void RaiseRejectedLineCode(const PluRecordBuilder& builder);
  // The two-group keyboard's key of the PLU, whose key number is the PLU's own.
  StepResult SendKeyLink(int32_t plu);

  ScaleConnection& link_;
  ScaleTransport& transport_;
  const PluSettings settings_;
  const ListSettings listSettings_;
  importfile::UploadRecords& lists_;
  Clock now_;
  importfile::PluLineState lineState_;
  TRecords keyLinks_;
  int32_t rejectedLineCode_ = 0;
  bool processed_ = false;
  bool deleteAll_ = false;
};

}  // namespace scalelink
