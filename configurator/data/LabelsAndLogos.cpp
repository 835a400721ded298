/*
 * Turns library files into what the direct uploads send: a label format's hex records with a CR LF
 * after each line, optionally re-coded or replaced by a table built from the label texts; the text
 * records of a label file; and a logo's inverted pixel bytes as one hex or text record. Every
 * library file goes through ReadLibraryFile, which caps its size and puts the reason for a failure
 * into the caller's error string. TTextsForLabels gathers text numbers line by line through
 * AddLine, and TableText renders them only once all lines are in. A logo goes from ReadLogoBits
 * through LogoBitsOf to one of the two record builders.
 */
#include "configurator/data/LabelsAndLogos.h"

#include <algorithm>
#include <cstdio>

#include "common/HexRecordParser.h"
#include "common/TextLine.h"
#include "configurator/data/PictureRecords.h"
#include "platform/RegularFile.h"
#include "scaleproto/HexRecord.h"
#include "scaleproto/LabelTexts.h"
#include "scaleproto/ModelTraits.h"
#include "scaleproto/TextRecords.h"

namespace configurator {
namespace {

// The leading characters of each line that TextLabelRecords copies as they stand; the rest of the
// line is read as hex pairs.
constexpr size_t kHeaderDigits = 12;
// Far beyond any label format; keeps a stray file from filling the memory.
constexpr uint64_t kMostLabelFileBytes = 4 << 20;

// The library is the program's own: nobody else writes it while it is read.
constexpr platform::ReadRules kLibraryFile{.maxBytes = kMostLabelFileBytes,
                                           .refuseWhileWritten = false};

// Only a kRead status yields bytes; any other status sets error to the file's name, followed by
// the platform's reason when it gave one.
std::optional<std::string> ReadLibraryFile(const std::filesystem::path& file, std::string& error) {
  platform::RegularFileRead read = platform::ReadRegularFile(file, kLibraryFile);
  if (read.status == platform::ReadStatus::kRead) return std::move(read.bytes);
  error = file.filename().string() + " cannot be read" +
          (read.error.empty() ? std::string() : ": " + read.error);
  return std::nullopt;
}

}  // namespace

void TTextsForLabels::AddLine(std::string_view line) {
  common::ParseHexRecords(
      line,
      [this](const common::TRecord38& record) {
        // The first field of each parsed record is its text number; numbers outside 1 to
        // kTextNumbers are ignored, and a number seen twice only sets the same flag again.
        const int64_t number = record.fields[0].value;
        if (number >= 1 && number <= kTextNumbers) used_.at(static_cast<size_t>(number)) = true;
      },
      common::EmptyData::kAccepted);
}

std::string TTextsForLabels::TableText() const {
  // Index 0 of used_ is never set, so the search starts at 1; with no flag set the result is
  // empty, and PrepareLabelFile returns that empty text as it is.
  if (std::find(used_.begin() + 1, used_.end(), true) == used_.end()) return {};
  // 6 + 4 * 20 = 86, written by the header below as the four hex digits "0056".
  constexpr int kRecordLength = 6 + 4 * kTextNumbers;
  std::string data;
  // Each number becomes 8 lowercase hex digits: text 3 in use gives "00000003", and an unused text
  // 12 gives "00000000". The twenty of them make one 160-character data part that every record
  // repeats.
  for (int number = 1; number <= kTextNumbers; ++number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.8x",
                  used_.at(static_cast<size_t>(number)) ? number : 0);
    data += digits;
  }
  std::string text;
  for (int record = 1; record <= kTableRecords; ++record) {
    char header[16];
    // Record 1 gets the header "00000001" followed by "0056". The records follow one another with
    // no line break between them; PrepareLabelFile adds a single CR LF after the last.
    std::snprintf(header, sizeof header, "%.8d%.4x", record, kRecordLength);
    text += header + data;
  }
  return text;
}

// The kind picks the file: kLabelFormat reads f34, kLabelTexts reads f38, and kLabelTexts5300
// reads fdb, or f38 when the format has no fdb file, in which case the table is built from those
// texts.
std::optional<std::string> PrepareLabelFile(const MediaLibrary& library, const DeviceFields& device,
                                            RecordKind kind, std::string& error) {
  const auto files = FindLabelFiles(library.PatternDir(device.patternIndex), false);
  if (!files) {
    error = "no label format in " + library.PatternDir(device.patternIndex).string();
    return std::nullopt;
  }
  const bool tableFromTexts = kind == RecordKind::kLabelTexts5300 && files->fdb.empty();
  const std::filesystem::path& file = kind == RecordKind::kLabelFormat ? files->f34
                                      : tableFromTexts || kind == RecordKind::kLabelTexts
                                          ? files->f38
                                          : files->fdb;
  const auto content = ReadLibraryFile(file, error);
  if (!content) return std::nullopt;

  // Only label texts for a model whose traits set iso8859Texts are re-coded. A line that cannot be
  // re-coded fails the whole file, so no part of it is sent.
  const bool recode =
      kind == RecordKind::kLabelTexts && scalelink::TraitsOf(device.deviceType).iso8859Texts;
  TTextsForLabels texts;
  std::string prepared;
  for (std::string_view line : common::SplitLines(*content)) {
    if (tableFromTexts) {
      texts.AddLine(line);
    } else if (recode) {
      const auto recoded = scalelink::RecodeLabelTextLine(line, common::EmptyData::kAccepted);
      if (!recoded) {
        error = file.filename().string() + " holds a record that cannot be read";
        return std::nullopt;
      }
      prepared += *recoded + "\r\n";
    } else {
      prepared += std::string(line) + "\r\n";
    }
  }
  if (tableFromTexts) {
    const std::string table = texts.TableText();
    // The table path skips the check below: a table with no text numbers returns empty text rather
    // than failing.
    return table.empty() ? table : table + "\r\n";
  }
  // An empty file would load as no format at all and count as done.
  if (prepared.find_first_not_of("\r\n") == std::string::npos) {
    // A file of nothing but blank lines fails here too, since CR and LF are the only characters
    // the check passes over.
    error = file.filename().string() + " holds no records";
    return std::nullopt;
  }
  return prepared;
}

// Example: the line "000000010004" followed by "4142" keeps its 12 header characters and appends
// the bytes 0x41 and 0x42. Empty lines are skipped, and a nonempty line shorter than 12 characters
// fails the whole file. A single hex digit left at the end of a line is dropped by the loop's
// bound. The reason a read failed is not passed on.
std::optional<std::vector<std::string>> TextLabelRecords(const std::filesystem::path& file) {
  std::string error;
  const auto content = ReadLibraryFile(file, error);
  if (!content) return std::nullopt;
  std::vector<std::string> records;
  for (std::string_view line : common::SplitLines(*content)) {
    if (line.empty()) continue;
    if (line.size() < kHeaderDigits) return std::nullopt;
    std::string record(line.substr(0, kHeaderDigits));
    for (size_t at = kHeaderDigits; at + 2 <= line.size(); at += 2) {
      record += static_cast<char>(scalelink::HexPairToByte(line.substr(at, 2)));
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<LogoBits> LogoBitsOf(std::span<const uint8_t> fileStart) {
  // The header gives where the pixels start, and the span must hold 1024 bytes from there. Each
  // byte is inverted, so 0x00 becomes 0xFF.
  const auto header = ReadMonochromeHeader(fileStart);
  if (!header || fileStart.size() < header->pixelStart + kLogoBytes) return std::nullopt;
  LogoBits bits{};
  for (size_t i = 0; i < kLogoBytes; ++i) {
    bits[i] = static_cast<uint8_t>(~fileStart[header->pixelStart + i]);
  }
  return bits;
}

std::optional<LogoBits> ReadLogoBits(const std::filesystem::path& file) {
  // An empty path fails at once, without touching the file system.
  if (file.empty()) return std::nullopt;
  // At most 14 + 40 + 8 + 1024 = 1086 bytes are read, so a file whose pixels start more than 62
  // bytes in fails the length check in LogoBitsOf.
  const platform::RegularFileRead read =
      platform::ReadRegularFileStart(file, kLogoFileStart, kLibraryFile);
  if (read.status != platform::ReadStatus::kRead) return std::nullopt;
  return LogoBitsOf(
      std::span(reinterpret_cast<const uint8_t*>(read.bytes.data()), read.bytes.size()));
}

// In the bench form the header is record 10000 in 8 decimal digits and the length 6 + 1 + 1024 =
// 1031, written as hex "0407", then the byte 0x10 as "10". Otherwise it is record 1 with length
// 1030, written as "0406", followed by the bare bytes.
std::string LogoHexRecord(LogoForm form, const LogoBits& bits) {
  const bool bench = form == LogoForm::kBenchRecord;
  scalelink::HexRecordText record;
  record.Decimal(bench ? 10000 : 1, 8);
  record.Hex(static_cast<int64_t>(6 + (bench ? 1 : 0) + kLogoBytes), 4);
  if (bench) record.Hex(0x10, 2);
  record.Text(std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()));
  return record.Str();
}

// Record 1 of the text form: "1,0,", the 1024 logo bytes in hex, then CR LF.
std::string LogoTextRecord(const LogoBits& bits) {
  return scalelink::TextRecord(
      1, "1,0," +
             scalelink::StrToHex(
                 std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size())) +
             "\r\n");
}

}  // namespace configurator
