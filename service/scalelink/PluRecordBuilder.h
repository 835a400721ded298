#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scaleproto/RecordWriter.h"
#include "scaleproto/ScaleLog.h"
#include "service/import/ImportRecord.h"
#include "service/import/UploadRecords.h"
#include "service/scalelink/PluSettings.h"
#include "service/scalelink/PluWorkRecord.h"

namespace scalelink {

// Turns PLU lines into the scale's PLU records (file 25) of one device.
class PluRecordBuilder {
 public:
  PluRecordBuilder(const PluSettings& settings, const ScaleLog& log);

  // Parses and checks one PLU line and fills the work record; for the TCP
  // models it also writes the record. False: the line is not sent, and
  // FailureCode() tells the exit code the line raised, if any.
  bool BuildPluRecord(std::string_view line, importfile::PluLineState& state,
                      importfile::UploadRecords& lists);

  const PluWorkRecord& Record() const { return record_; }
  // The PLU's record as the scale stores it (number, length, data), exactly
  // as many bytes as its length says: what the load sends after the command
  // and file bytes. Empty for the models that take CSV text, and after a
  // line that is not sent.
  std::span<const uint8_t> RecordBytes() const { return bytes_.Bytes(); }
  int32_t FailureCode() const { return failureCode_; }
  // Why a line is refused goes unlogged, once enough lines of a file have said why.
  void QuietRefusals(bool quiet) { quietRefusals_ = quiet; }

 private:
  bool TakePluNumber(const importfile::ImportRecord& in);
  bool InTwoGroupRange();
  // The group of the PLU on the scale.
  uint16_t GroupCode() const;
  bool TakePrices(const importfile::ImportRecord& in);
  std::optional<int64_t> Cents(int64_t value, std::string_view text);
  void FillBarcode(const importfile::ImportRecord& in);
  void FillLabelAndPackDate(const importfile::ImportRecord& in);
  void FillDates(const importfile::ImportRecord& in);
  void FillPictures(const importfile::ImportRecord& in);
  void FillGlaze(const importfile::ImportRecord& in, const importfile::UploadRecords& lists);
  void FillTexts(const importfile::ImportRecord& in, const importfile::UploadRecords& lists);
  void FillIngredients(const importfile::ImportRecord& in, const importfile::UploadRecords& lists);
  void FillMessages(const importfile::ImportRecord& in, const importfile::UploadRecords& lists,
                    std::string madeText);
  void AdjustStatus(int piece, int per100g);
  uint16_t ComputeRecordLength() const;
  bool WritePluRecord();
  void WritePrice2Block();
  void ConvertTexts();
  std::array<char, 256> ConversionTable(bool nameLine) const;
  void LogRefusal(const std::string& text) const;

  const PluSettings& settings_;
  const ModelTraits& traits_;
  const ScaleLog& log_;
  const std::array<char, 256> nameConversion_;
  const std::array<char, 256> textConversion_;
  PluWorkRecord record_;
  std::string pluText_;  // the PLU number as written on the line, for log lines
  int64_t priceCents_ = 0;
  int64_t price2Cents_ = 0;
  RecordWriter bytes_;
  int32_t failureCode_ = 0;
  bool quietRefusals_ = false;
};

}  // namespace scalelink
