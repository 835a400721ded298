#include "configurator/data/ResultLogReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ranges>

#include "common/TextLine.h"
#include "configurator/data/Cp1251Text.h"

namespace configurator {
namespace {

using Kind = ResultLogRow::Kind;

// "dd.MM.yyyy,HH:mm:ss", then "," before a result or "|" before a status.
constexpr size_t kStampLength = 19;
constexpr std::string_view kStartImport = ",StartImport,";

std::optional<QDateTime> StampOf(std::string_view line) {
  if (line.size() <= kStampLength || line[10] != ',') return std::nullopt;
  auto latin = [&](size_t from, size_t length) {
    return QString::fromLatin1(line.substr(from, length));
  };
  const QDate date = QDate::fromString(latin(0, 10), QStringLiteral("dd.MM.yyyy"));
  const QTime time = QTime::fromString(latin(11, 8), QStringLiteral("HH:mm:ss"));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time);
}

std::optional<int> CodeOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  if (code > 0xFFFF) return std::nullopt;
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
  for (std::string_view line : common::SplitLines(bytes) | std::views::reverse) {
    if (!line.empty()) rows.push_back(ParseResultLogLine(line));
  }
  return rows;
}

ResultLogRead ReadResultLog(const std::filesystem::path& path, int64_t maxBytes) {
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
  read.olderLeftOut = file.size() > maxBytes;
  const bool placed = !read.olderLeftOut || file.seek(file.size() - maxBytes);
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
  read.status = Status::kRead;
  read.rows = ParseResultLog(text);
  read.unreadable = static_cast<int>(std::ranges::count_if(
      read.rows, [](const ResultLogRow& row) { return row.kind == Kind::kUnreadable; }));
  return read;
}

}  // namespace configurator
