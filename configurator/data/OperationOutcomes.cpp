/*
 * Maps each upload code, link outcome, packer outcome and operation end to the UTF-8 line that the
 * message list shows, using one constant table per enum that TextOf searches. A row with empty
 * text gives an empty QString, which callers read as no line. Compile-time checks tie each table
 * to its enum: the dense enums need one row per value from zero, in order, and the sparse upload
 * codes need fourteen strictly increasing rows. The public functions are plain lookups, except
 * that the parameters line also carries a date-time and, on success, a version comparison.
 */
#include "configurator/data/OperationOutcomes.h"

#include <iterator>
#include <string_view>

namespace configurator {
namespace {

using linkformat::LinkOutcome;

// One table row holds an enum value and its line. A row written with only a code keeps the empty
// default text.
template <class Code>
struct TextRow {
  Code code;
  std::string_view text = "";  // UTF-8; empty: no line
};

// Searches the table in order. A code with no row, or a row with empty text, gives an empty
// QString, because fromUtf8 with length zero produces an empty string.
template <class Code, size_t N>
QString TextOf(const TextRow<Code> (&rows)[N], Code code) {
  for (const auto& row : rows) {
    if (row.code == code) return QString::fromUtf8(row.text.data(), std::ssize(row.text));
  }
  return {};
}

// True when the rows name every value from 0 to N - 1 once, in order: a value
// added to the enum without its row stops the build.
template <class Code, size_t N>
constexpr bool EveryValueInOrder(const TextRow<Code> (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(rows[i].code) != i) return false;
  }
  return true;
}

// This checks only that codes strictly increase, so it fits sparse enums such as the upload codes:
// rows 7 then 9 pass, while 9 then 7, or 9 twice, fail. It does not prove that every value has a
// row; the count assertion beside the table does that.
template <class Code, size_t N>
constexpr bool InCodeOrder(const TextRow<Code> (&rows)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (static_cast<int>(rows[i].code) <= static_cast<int>(rows[i - 1].code)) return false;
  }
  return true;
}

constexpr TextRow<UploadCode> kUploadRows[] = {
    {UploadCode::kDone, "Передача данных произведена !"},
    {UploadCode::kSocketError, "Ошибка на уровне сокета !"},
    {UploadCode::kConnectionError, "Ошибка при попытке соединения !"},
    {UploadCode::kSendError, "Ошибка передачи данных !"},
    {UploadCode::kReceiveError, "Ошибка приема данных !"},
    {UploadCode::kProtocolError, "Ошибка протокола !"},
    {UploadCode::kInternalError, "Внутренняя ошибка !"},
    {UploadCode::kNoAnswer, "Нет связи с устройством !"},
    {UploadCode::kFinished},
    {UploadCode::kReportRead},
    {UploadCode::kFtpError, "Ошибка ftp !"},
    {UploadCode::kFtpConnection, "Ошибка ftp open error!"},
    {UploadCode::kFtpSession, "Ошибка ftp open session!"},
    {UploadCode::kFtpTransfer, "Ошибка ftp put file!"},
};
// The count is written out because the upload codes have gaps (6, 8, 10 and others), so the last
// value plus one is not the row count.
static_assert(std::size(kUploadRows) == 14, "every upload code has its row");
static_assert(InCodeOrder(kUploadRows), "upload rows are in code order, once each");

constexpr TextRow<LinkOutcome> kParametersRows[] = {
    {LinkOutcome::kDone, "Передача параметров на сервер произведена ! "},
    {LinkOutcome::kSocketError, "Ошибка на уровне сокета ! "},
    {LinkOutcome::kInternalError, "Внутренняя ошибка ! "},
    {LinkOutcome::kBusy, "Сервер занят ! Произведите загрузку позже. "},
    {LinkOutcome::kNoConnection, "Невозможно установить связь с сервером ! "},
    {LinkOutcome::kRefused, "Ошибка обработки команды на сервере ! "},
    {LinkOutcome::kUnexpectedReply},  // the configurator stops without a line
};
// For a dense enum the rows start at zero with no gaps, so the row count must equal the last value
// plus one. This ties the table to the enum's last member.
static_assert(EveryValueInOrder(kParametersRows) &&
                  std::size(kParametersRows) ==
                      static_cast<size_t>(LinkOutcome::kUnexpectedReply) + 1,
              "every link outcome has its row");

constexpr TextRow<PackerOutcome> kPackerRows[] = {
    {PackerOutcome::kDone, "Передача параметров на сервер произведена !"},
    {PackerOutcome::kSocketError, "Ошибка на уровне сокета !"},
    {PackerOutcome::kInternalError, "Внутренняя ошибка !"},
    {PackerOutcome::kBusy, "Сервер занят ! Произведите загрузку позже."},
    {PackerOutcome::kNoConnection, "Невозможно установить связь с сервером !"},
    {PackerOutcome::kRefused, "Ошибка обработки команды на сервере !"},
    {PackerOutcome::kReportReadError, "Ошибка чтения отчета упаковщиков !"},
    {PackerOutcome::kReportRead, "Отчет упаковщиков считан !"},
    {PackerOutcome::kReportWriteError, "Ошибка записи отчета упаковщиков !"},
    {PackerOutcome::kReportReading, "Производится считывание отчета упаковщиков ..."},
};
static_assert(EveryValueInOrder(kPackerRows) &&
                  std::size(kPackerRows) == static_cast<size_t>(PackerOutcome::kReportReading) + 1,
              "every packer outcome has its row");

constexpr TextRow<OperationEnd> kEndRows[] = {
    {OperationEnd::kIncomplete,
     "Обмен данными завершен не полностью !\rПроверьте список событий !"},
    {OperationEnd::kDone, "Операция обмена данными успешно завершена !"},
    {OperationEnd::kSearchDone},
};
static_assert(EveryValueInOrder(kEndRows) &&
                  std::size(kEndRows) == static_cast<size_t>(OperationEnd::kSearchDone) + 1,
              "every operation end has its row");

}  // namespace

QString UploadStepText(UploadCode code) {
  return TextOf(kUploadRows, code);
}

// The end marker and the report-read code are not device failures; every other code counts as one.
bool IsUploadFailure(UploadCode code) {
  return code != UploadCode::kDone && code != UploadCode::kFinished &&
         code != UploadCode::kReportRead;
}

// Builds the outcome's text with dateTime appended directly. Only kDone adds the service's version
// and whether it equals ownVersion. kUnexpectedReply has no text, so it returns empty, without the
// date either.
QString ParametersResultText(LinkOutcome outcome, const QString& dateTime,
                             const QString& serviceVersion, const QString& ownVersion) {
  const QString text = TextOf(kParametersRows, outcome);
  if (text.isEmpty()) return {};
  QString line = text + dateTime;
  if (outcome == LinkOutcome::kDone) {
    line += QStringLiteral("   ZevraSMD ver. ") + serviceVersion +
            (serviceVersion == ownVersion ? QStringLiteral(" OK!")
                                          : QStringLiteral(" версия не совпадает!"));
  }
  return line;
}

QString PackerResultText(PackerOutcome outcome) {
  return TextOf(kPackerRows, outcome);
}

QString OperationEndText(OperationEnd end) {
  return TextOf(kEndRows, end);
}

}  // namespace configurator
