/*
 * Reads label format and text files of hex records and sends them to the scale's label data files.
 * ReadLabelFile reads a file under the helper's read rules, re-codes text lines for models with
 * ISO 8859-5 texts, joins the lines with CRLF and lets SplitLabelRecords check every record's
 * length before anything is uploaded. UploadLabel sends the format, the texts and the optional
 * extra texts in that order and stops at the first failure.
 */
#include "service/scalelink/LabelHelper.h"

#include "common/Cp1251.h"
#include "common/TextLine.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/LabelTexts.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

constexpr size_t kHeaderDigits = 12;
constexpr size_t kHeaderBytes = kHeaderDigits / 2;

}  // namespace

std::optional<std::vector<DataRecord>> SplitLabelRecords(std::string_view text) {
  std::vector<DataRecord> records;
  size_t at = 0;
  // Breaks are passed over only between records; a break that falls inside a record's span is
  // taken among its digits.
  for (;;) {
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    if (at == text.size()) break;
    std::string_view rest = text.substr(at);
    if (rest.size() < kHeaderDigits) return std::nullopt;
    // Digits 8 to 11 reading "0010" give 16 bytes, so 32 digits are taken; the length counts the
    // whole record, header included.
    const size_t length =
        size_t{HexPairToByte(rest.substr(8, 2))} << 8 | HexPairToByte(rest.substr(10, 2));
    if (length < kHeaderBytes || length > kMaxMediaRecordSize || rest.size() < 2 * length) {
      return std::nullopt;
    }
    DataRecord record(length);
    HexToBytes(rest.substr(0, 2 * length), record);
    records.push_back(std::move(record));
    at += 2 * length;
  }
  // An empty text, or one of line breaks only, gives nothing rather than an empty list.
  if (records.empty()) return std::nullopt;
  return records;
}

TLabelHelper::TLabelHelper(ScaleConnection& link, platform::ReadRules rules)
    : link_(link), rules_(rules) {}

std::optional<std::vector<DataRecord>> TLabelHelper::ReadLabelFile(
    const std::filesystem::path& path, uint8_t file) const {
  auto read = platform::ReadRegularFile(path, rules_);
  if (read.status != platform::ReadStatus::kRead) return std::nullopt;
  // Only the text file of an ISO 8859-5 model is re-coded; the format file always goes as read.
  const bool recode = file == kFileLabelText && link_.Traits().iso8859Texts;
  std::string joined;
  for (std::string_view line : common::SplitLines(read.bytes)) {
    if (!recode) {
      joined += line;
    } else {
      auto recoded = RecodeLabelTextLine(line, common::EmptyData::kRejected);
      // A single line that cannot be re-coded, an empty one included, fails the whole file.
      if (!recoded) return std::nullopt;
      joined += *recoded;
    }
    joined += "\r\n";
  }
  return SplitLabelRecords(joined);
}

StepResult TLabelHelper::UploadLabel(const std::filesystem::path& formatFile,
                                     const std::filesystem::path& textFile,
                                     const std::optional<std::filesystem::path>& extraFile) {
  if (StepResult sent = Upload(formatFile, kFileLabelFormat, runtime::kResultLabelFormat34);
      !sent) {
    return sent;
  }
  if (StepResult sent = Upload(textFile, kFileLabelText, runtime::kResultLabelFormat38); !sent) {
    return sent;
  }
  std::error_code error;
  // An error while checking for the extra file counts as no file: the label is done after the
  // texts.
  if (!extraFile || !std::filesystem::exists(*extraFile, error)) return StepResult::Done();
  return Upload(*extraFile, kFileLabelText, runtime::kResultLabelFormat35);
}

StepResult TLabelHelper::Upload(const std::filesystem::path& path, uint8_t file, int32_t failure) {
  auto records = ReadLabelFile(path, file);
  if (!records) {
    // The file name comes in Windows-1251 and is converted for the log.
    link_.Log(" label file " + common::Cp1251ToUtf8(path.filename().string()) +
                  " cannot be read or holds no whole records",
              runtime::kLogError);
    return StepResult::Failed(failure);
  }
  return UploadObject(link_, file, *records,
                      {"TImageHelper.UploadObject(4)", "TImageHelper.UploadObject(5)",
                       "TImageHelper.UploadObject(6)"});
}

}  // namespace scalelink
