/*
 * Sends the import's PLU list, deleted list and time line to a scale through a ScaleTransport,
 * logging progress and refused lines over the ScaleConnection. Each Transmit method returns a
 * StepResult and sets processed_ once it has handled something, an empty list included. PLU lines
 * are built one at a time by a PluRecordBuilder that shares lineState_ with the transmitter; a
 * refused line raises rejectedLineCode_ and, in two-group or range mode, ends the list. Stored and
 * deleted PLUs are mirrored in the mode database when one is set.
 */
#include "service/scalelink/ListTransmission.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "common/Cp1251.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

using runtime::kLogMain;
using runtime::kLogTrace;

constexpr int kFlexiBarcodeFormat = 33;
// Refused PLU lines of one file logged in full; the rest are counted.
constexpr int kRefusedLinesShown = 10;

// Exactly three letters, case ignored: "all" and "All" match, "ALLE" does not.
bool IsAll(std::string_view entry) {
  return entry.size() == 3 && std::toupper(static_cast<unsigned char>(entry[0])) == 'A' &&
         std::toupper(static_cast<unsigned char>(entry[1])) == 'L' &&
         std::toupper(static_cast<unsigned char>(entry[2])) == 'L';
}

// The refused PLU lines of one file: the first few are logged with their
// reasons, the others only counted, so that a file of bad lines cannot flood
// the log; their number is logged when the list ends, however it ends.
class RefusedLines {
 public:
  explicit RefusedLines(const ScaleConnection& link) : link_(link) {}
  // As a destructor, the count is logged on every return from the list; 25 refused lines log 15.
  ~RefusedLines() {
    if (refused_ > kRefusedLinesShown) {
      link_.Log("Строки с ошибками, не записанные в лог: " +
                    std::to_string(refused_ - kRefusedLinesShown),
                kLogMain);
    }
  }
  RefusedLines(const RefusedLines&) = delete;
  RefusedLines& operator=(const RefusedLines&) = delete;

  // Whether the next refused line is logged.
  bool Shown() const { return refused_ < kRefusedLinesShown; }
  // Every refused line is counted, but only the first kRefusedLinesShown are logged.
  void Refused(int32_t code, std::string_view line) {
    if (Shown()) {
      link_.Log("Ошибка  " + std::to_string(code) + " Строка:" + common::Cp1251ToUtf8(line),
                kLogMain);
    }
    ++refused_;
  }

 private:
  const ScaleConnection& link_;
  int refused_ = 0;
};

}  // namespace

// keyLinks_ codes its records for the connection's device type.
ListTransmitter::ListTransmitter(ScaleConnection& link, ScaleTransport& transport,
                                 const PluSettings& settings, const ListSettings& listSettings,
                                 importfile::UploadRecords& lists, Clock now)
    : link_(link),
      transport_(transport),
      settings_(settings),
      listSettings_(listSettings),
      lists_(lists),
      now_(std::move(now)),
      keyLinks_(link.Traits().deviceType) {}

platform::LocalDateTime ListTransmitter::LocalNow() {
  return platform::ToLocal(std::chrono::system_clock::now());
}

StepResult ListTransmitter::TransmitPluList() {
  link_.Log(" TransmittPLUList started", kLogTrace);
  // Both are reset so that a code or format flag of an earlier run is not reported for this one.
  rejectedLineCode_ = runtime::kResultOk;
  lineState_.WrongCsvFormat = false;
  // The start comes before the empty check, so a failed start ends the step even without PLU
  // lines.
  if (StepResult started = transport_.StartPlus(); !started) return started;
  if (lists_.PluLines.empty()) {
    processed_ = true;
    link_.Log(" TransmittPLUList exit normaly - no PLUs", kLogTrace);
    return StepResult::Done();
  }
  link_.Log(" TransmittPLUList Loop PLUs ...", kLogTrace);
  PluRecordBuilder builder(settings_, link_.Logger());
  PluDatabase::StoreTransaction stores(listSettings_.modeDatabase);
  RefusedLines refused(link_);
  const auto& lines = lists_.PluLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    try {
      // Once ten lines are shown, the builder's own refusal logging goes quiet as well.
      builder.QuietRefusals(!refused.Shown());
      if (!builder.BuildPluRecord(lines[i], lineState_, lists_)) {
        // The code raised here is the one logged for the line and, in the two modes, returned for
        // it.
        RaiseRejectedLineCode(builder);
        refused.Refused(rejectedLineCode_, lines[i]);
        // The two modes keep a database of the scale's PLUs: a gap would spoil it.
        if (settings_.twoGroupMode || listSettings_.rangeMode) {
          return StepResult::Failed(rejectedLineCode_);
        }
        continue;
      }
      processed_ = true;
      // The name as the line gave it, before any cut or conversion.
      PluDatabase* database = listSettings_.modeDatabase;
      if (database) database->StorePlu(builder.Record().pluNo, lineState_.Record.Name);
      if (settings_.twoGroupMode && settings_.loadLabels) {
        // The key link goes before the PLU record and uses the PLU number as both key and PLU.
        if (StepResult sent = SendKeyLink(builder.Record().pluNo); !sent) return sent;
      }
      if (StepResult sent = transport_.SendPlu(builder, i, lines[i]); !sent) return sent;
    } catch (const std::exception& e) {
      link_.Log(std::string(" TransmittPLUList, Error:") + e.what(), kLogTrace);
    }
  }
  link_.Log(" TransmittPLUList Loop finished", kLogTrace);
  std::optional<std::string> thanks;
  if (settings_.useThanksString) thanks = listSettings_.thanksString;
  // The thanks text goes only with useThanksString; the flag is true only for barcode format 33.
  StepResult ended = transport_.EndPlus(thanks, settings_.barcodeFormat == kFlexiBarcodeFormat);
  if (!ended) return ended;
  link_.Log(" TransmittPLUList finished", kLogTrace);
  // A rejected line is logged and skipped; only the exchanges decide the step.
  return StepResult::Done();
}

void ListTransmitter::RaiseRejectedLineCode(const PluRecordBuilder& builder) {
  // Later checks override earlier ones: a wrong CSV format wins over the line's result code, which
  // wins over the builder's; with none set, the previous value stays.
  if (builder.FailureCode() != 0) rejectedLineCode_ = builder.FailureCode();
  if (lineState_.ResultCode != 0) rejectedLineCode_ = lineState_.ResultCode;
  if (lineState_.WrongCsvFormat) rejectedLineCode_ = runtime::kResultWrongCsvFormat;
}

StepResult ListTransmitter::SendKeyLink(int32_t plu) {
  // The PluRange check let only numbers of four digits pass: the record fits.
  keyLinks_.MakeKeyLink(plu, plu);
  StepResult sent = link_.SendScaleRecord(keyLinks_.RecordBytes());
  if (!sent) {
    link_.Log(" TransmittPLUList key link of plu " + std::to_string(plu) + " failed. exit",
              kLogMain);
  }
  return sent;
}

StepResult ListTransmitter::TransmitDeletedList() {
  link_.Log(" TransmitDeletedList", kLogTrace);
  if (lists_.DeletedList.empty()) {
    link_.Log(" TransmitDeletedList empty list. exit normally", kLogTrace);
    processed_ = true;
    return StepResult::Done();
  }
  const char separator = settings_.line.separator;
  for (const std::string& raw : lists_.DeletedList) {
    std::string_view entry = raw;
    // ";123;x" becomes "123": one leading separator is dropped, then the text up to the next one
    // is trimmed.
    if (!entry.empty() && entry.front() == separator) entry.remove_prefix(1);
    entry = importfile::Trim(entry.substr(0, entry.find(separator)));
    StepResult deleted;
    if (IsAll(entry)) {
      deleteAll_ = true;
      processed_ = true;
      // The two-group database keeps its PLUs: only a new PluRange empties it.
      if (listSettings_.rangeMode && listSettings_.modeDatabase) {
        listSettings_.modeDatabase->ClearPlus();
      }
      // ALL does not end the loop: later entries are still handled.
      deleted = transport_.DeleteAll();
    } else {
      auto number = importfile::ReadInteger(entry);
      // Non-numbers, negatives and numbers of more than eight digits are skipped without failing
      // the list.
      if (!number || *number < 0 || *number > 99999999) continue;
      char digits[16];
      // 123 becomes "00000123".
      std::snprintf(digits, sizeof digits, "%8.8d", *number);
      // The database drops the PLU before the scale does, so a failed deletion leaves it already
      // removed there.
      if (listSettings_.modeDatabase) listSettings_.modeDatabase->DeletePlu(*number);
      link_.Log(std::string("Deleting plu ") + digits, kLogTrace);
      processed_ = true;
      deleted = transport_.DeletePlu(digits);
    }
    // The first failed deletion ends the list; the ones before it stay sent.
    if (!deleted) return deleted;
  }
  link_.Log(" TransmitDeletedList. finished", kLogTrace);
  return StepResult::Done();
}

StepResult ListTransmitter::TransmitTime() {
  link_.Log(" TransmitTime. Entered ", kLogTrace);
  std::vector<std::string> lines = lists_.TimeLines;
  // Only the first line is decoded, so the appended empty line matters only when there are no time
  // lines, and then it gives now.
  if (listSettings_.syncTimeWhenLoading) lines.emplace_back();
  if (lines.empty()) {
    processed_ = true;
    link_.Log(" TransmitTime. no records. exit normally", kLogTrace);
    return StepResult::Done();
  }
  auto time =
      DecodeTimeRecord(lines.front(), settings_.line.importType, settings_.line.separator, now_());
  StepResult sent = transport_.SendTime(time);
  // SendTime also gets nothing for a line that cannot be decoded; processed_ needs both a decoded
  // time and a sent one.
  if (sent && time) processed_ = true;
  return sent;
}

}  // namespace scalelink
