/*
 * Turns one PLU into its CSV line and its ingredient and message lines, and delivers each either
 * by appending to the load's files or, in record mode, as records over the connection.
 * WritePluTexts sends an ingredient clearing line, the ingredient lines, a message clearing line
 * and the message lines with text, in that order, and stops at the first failure; failed text
 * lines are logged in UTF-8.
 */
#include "service/scalelink/CsvPluWriter.h"

#include "common/Cp1251.h"
#include "service/runtime/Log.h"
#include "service/scalelink/CsvLines.h"

namespace scalelink {

namespace {

constexpr uint8_t kFileMessages = 0x3B;

// The line without its line end, so that the log keeps one line per entry.
std::string ForLog(const std::string& line) {
  // Cuts trailing CR and LF: "1,1,2\r\n" becomes "1,1,2"; a line of only line ends gives npos, and
  // npos + 1 wraps to 0, so the result is empty.
  return common::Cp1251ToUtf8(line.substr(0, line.find_last_not_of("\r\n") + 1));
}

}  // namespace

CsvPluWriter::CsvPluWriter(ScaleConnection& connection, const CsvFileSet& files, Output output,
                           bool showNullSellByDate, int ingredientFont, int messageFont)
    : connection_(connection),
      files_(files),
      output_(output),
      showNullSellByDate_(showNullSellByDate),
      ingredientFont_(ingredientFont),
      messageFont_(messageFont) {}

bool CsvPluWriter::CreateFiles() {
  // Stops at the first file that cannot be created.
  return CsvFileSet::Create(files_.PluFile()) && CsvFileSet::Create(files_.IngredientFile()) &&
         CsvFileSet::Create(files_.MessageFile());
}

bool CsvPluWriter::WriteCsvPluLine(const PluWorkRecord& record, RecordWriter& out) {
  constexpr size_t kHeaderBytes = 6;
  std::string line = CsvPluLine(record, connection_.Traits(), showNullSellByDate_);
  // Cleared first, so in file mode the record stays empty.
  out.Clear();
  if (output_ == Output::kFiles) return CsvFileSet::Append(files_.PluFile(), line);
  out.Bcd(record.pluNo, 8);
  // The line's length plus six: a 200-byte line gives 206.
  out.Binary(static_cast<int64_t>(line.size() + kHeaderBytes), 2);
  out.Text(line);
  return out.Fits();
}

bool CsvPluWriter::WriteDeletion(int64_t pluNumber) {
  return CsvFileSet::Append(files_.PluFile(), CsvPluDeletionLine(pluNumber));
}

StepResult CsvPluWriter::Deliver(const std::filesystem::path& file, uint8_t fileNumber, int32_t plu,
                                 int lineNumber, const std::string& line) {
  if (output_ == Output::kFiles) {
    // A failed append gives a Stopped result, which the callers log and return.
    return CsvFileSet::Append(file, line) ? StepResult::Done() : StepResult::Stopped();
  }
  return connection_.SendRecordSm120(kCommandWrite, fileNumber,
                                     Sm120TextRecord(plu, lineNumber, line));
}

StepResult CsvPluWriter::SendIngredientSm120(int32_t plu, int lineNumber, bool clear,
                                             std::string_view text) {
  // A blank text goes out in the empty-line form, not as its spaces.
  std::string line = clear               ? IngredientClearLine(plu, connection_.Traits())
                     : IsBlankLine(text) ? EmptyIngredientLine(plu, lineNumber, ingredientFont_)
                                         : IngredientLine(plu, lineNumber, ingredientFont_, text);
  StepResult delivered =
      Deliver(files_.IngredientFile(), kFileText, plu, clear ? 1 : lineNumber, line);
  if (delivered) return delivered;
  connection_.Logger().Raw(
      std::string(clear ? "                        SendIngredient_sm120 (clear) failed.Data:"
                        : "                        SendIngredient_sm120 failed.Data:") +
          ForLog(line),
      runtime::kLogError);
  return delivered;
}

StepResult CsvPluWriter::SendMessagesSm120(int32_t plu, int lineNumber, bool clear,
                                           std::string_view text) {
  std::string line =
      clear ? MessageClearLine(plu) : MessageLine(plu, lineNumber, messageFont_, text);
  StepResult delivered =
      Deliver(files_.MessageFile(), kFileMessages, plu, clear ? 1 : lineNumber, line);
  if (delivered) return delivered;
  connection_.Logger().Raw(
      std::string(clear ? "                        SendMessages_sm120(clear) failed.Data:"
                        : "                        SendMessages_sm120 failed.Data:") +
          ForLog(line),
      runtime::kLogError);
  return delivered;
}

StepResult CsvPluWriter::WritePluTexts(const PluWorkRecord& record) {
  const int32_t plu = record.pluNo;
  // Sent for every PLU, with or without ingredients.
  if (StepResult sent = SendIngredientSm120(plu, 1, true, {}); !sent) return sent;
  if (record.hasIngredients) {
    // The smaller of the stated count and the stored lines: a count of 5 with 3 lines sends 3.
    size_t count = std::min(record.ingredientLineCount, record.ingredientLines.size());
    for (size_t n = 1; n <= count; ++n) {
      const std::string& text = record.ingredientLines[n - 1];
      if (StepResult sent = SendIngredientSm120(plu, static_cast<int>(n), false, text); !sent) {
        return sent;
      }
      // With emptyIngredientEnds, the first blank line, already sent in the empty form, is the
      // last.
      if (IsBlankLine(text) && connection_.Traits().emptyIngredientEnds) break;
    }
  }
  if (StepResult sent = SendMessagesSm120(plu, 1, true, {}); !sent) return sent;
  for (size_t n = 1; n <= record.messageLines.size(); ++n) {
    const std::string& text = record.messageLines[n - 1];
    if (IsBlankLine(text)) continue;
    if (StepResult sent = SendMessagesSm120(plu, static_cast<int>(n), false, text); !sent) {
      return sent;
    }
  }
  return StepResult::Done();
}

}  // namespace scalelink
