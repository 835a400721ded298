#include "configurator/data/ResultLogReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <charconv>

#include "common/TextLine.h"
#include "configurator/data/Cp1251Text.h"

namespace configurator {
namespace {

using Kind = ResultLogRow::Kind;

// "dd.MM.yyyy,HH:mm:ss", then "," before a result or "|" before a status.
constexpr size_t kStampLength = 19;
constexpr std::string_view kStartImport = ",StartImport,";

// Decimal digits only, no sign.
std::optional<int> Digits(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.starts_with('-') || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Taken apart by hand: the format parser of QDate costs more than the rest of a line.
std::optional<QDateTime> StampOf(std::string_view line) {
  if (line.size() <= kStampLength || line[2] != '.' || line[5] != '.' || line[10] != ',' ||
      line[13] != ':' || line[16] != ':')
    return std::nullopt;
  const auto day = Digits(line.substr(0, 2)), month = Digits(line.substr(3, 2)),
             year = Digits(line.substr(6, 4));
  const auto hour = Digits(line.substr(11, 2)), minute = Digits(line.substr(14, 2)),
             second = Digits(line.substr(17, 2));
  if (!day || !month || !year || !hour || !minute || !second) return std::nullopt;
  const QDate date(*year, *month, *day);
  const QTime time(*hour, *minute, *second);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // UTC only so that the wall-clock time as written is never shifted, and a
  // hundred thousand lines ask the system for no time zone.
  return QDateTime(date, time, QTimeZone::utc());
}

// The service writes the code as an unsigned 16-bit number.
std::optional<int> CodeOf(std::string_view digits) {
  const std::optional<int> code = Digits(digits);
  if (!code || *code > 0xFFFF) return std::nullopt;
  return code;
}

// The code texts hold commas only inside brackets, while the file field holds
// picture names joined with commas: the text begins after the last comma that
// no bracket pair encloses.
size_t TextSeparator(std::string_view fileAndText) {
  int depth = 0;
  for (size_t i = fileAndText.size(); i-- > 0;) {
    const char c = fileAndText[i];
    if (c == ')') {
      ++depth;
    } else if (c == '(' && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// address,code,file,text
bool ReadResult(std::string_view fields, ResultLogRow& row) {
  const size_t addressEnd = fields.find(',');
  if (addressEnd == std::string_view::npos) return false;
  const std::string_view rest = fields.substr(addressEnd + 1);
  const size_t codeEnd = rest.find(',');
  if (codeEnd == std::string_view::npos) return false;
  row.code = CodeOf(rest.substr(0, codeEnd));
  const std::string_view fileAndText = rest.substr(codeEnd + 1);
  const size_t separator = TextSeparator(fileAndText);
  if (!row.code || separator == std::string_view::npos) return false;
  row.kind = Kind::kResult;
  row.scale = FromCp1251(fields.substr(0, addressEnd));
  row.file = FromCp1251(fileAndText.substr(0, separator));
  row.text = FromCp1251(fileAndText.substr(separator + 1));
  return true;
}

// A load starting is "address,StartImport,file", for pictures behind one more "|".
void ReadStatus(std::string_view text, ResultLogRow& row) {
  row.kind = Kind::kStatus;
  const size_t start = text.find(kStartImport);
  if (start == std::string_view::npos) {
    row.text = FromCp1251(text);
    return;
  }
  std::string_view address = text.substr(0, start);
  if (address.starts_with('|')) address.remove_prefix(1);
  row.scale = FromCp1251(address);
  row.file = FromCp1251(text.substr(start + kStartImport.size()));
  row.text = QStringLiteral("StartImport");
}

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

ResultLogRead Refused(ResultLogRead::Status status, const QString& error) {
  ResultLogRead read;
  read.status = status;
  read.error = error;
  return read;
}

}  // namespace

ResultLogRow ParseResultLogLine(std::string_view line) {
  ResultLogRow row;
  const std::optional<QDateTime> written = StampOf(line);
  const std::string_view rest = line.substr(std::min(line.size(), kStampLength + 1));
  if (written && line[kStampLength] == ',' && ReadResult(rest, row)) {
    row.written = *written;
    return row;
  }
  if (written && line[kStampLength] == '|') {
    ReadStatus(rest, row);
    row.written = *written;
    return row;
  }
  ResultLogRow unreadable;
  unreadable.text = FromCp1251(line);
  return unreadable;
}

std::vector<ResultLogRow> ParseResultLog(std::string_view bytes) {
  std::vector<ResultLogRow> rows;
  const std::vector<std::string_view> lines = common::SplitLines(bytes);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->empty()) rows.push_back(ParseResultLogLine(*line));
  }
  return rows;
}

ResultLogRead ReadResultLog(const std::filesystem::path& path, int64_t maxBytes, int64_t from) {
  using Status = ResultLogRead::Status;
  const QString name = PathText(path);
  // Opening a FIFO would wait for a writer, a device would never end: look first.
  const QFileInfo info(name);
  if (!info.exists()) {
    return Refused(Status::kMissing,
                   QStringLiteral("Журнал событий %1 не найден: служба ещё не записала ни одного "
                                  "результата в эту папку.")
                       .arg(name));
  }
  if (!info.isFile()) {
    return Refused(
        Status::kNotRegular,
        QStringLiteral("%1 не является обычным файлом; журнал событий не прочитан.").arg(name));
  }
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    return Refused(
        Status::kFailed,
        QStringLiteral("Не удалось открыть журнал событий %1: %2").arg(name, file.errorString()));
  }
  ResultLogRead read;
  const int64_t start = std::max<int64_t>(from, file.size() - maxBytes);
  read.olderLeftOut = start > from;
  const bool placed = file.seek(start);
  const QByteArray bytes = placed ? file.read(maxBytes) : QByteArray();
  if (!placed || file.error() != QFileDevice::NoError) {
    return Refused(
        Status::kFailed,
        QStringLiteral("Не удалось прочитать журнал событий %1: %2").arg(name, file.errorString()));
  }
  std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (read.olderLeftOut) {
    // The bound falls inside a line: begin at the next whole one.
    const size_t lineEnd = text.find('\n');
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
  }
  read.end = start + bytes.size();
  read.endsWithLine = bytes.isEmpty() || bytes.back() == '\n';
  read.status = Status::kRead;
  read.rows = ParseResultLog(text);
  read.unreadable = static_cast<int>(std::ranges::count_if(
      read.rows, [](const ResultLogRow& row) { return row.kind == Kind::kUnreadable; }));
  return read;
}

}  // namespace configurator
