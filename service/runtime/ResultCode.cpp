/*
 * Keeps the fixed table that maps each result code, or one range of codes, to its name, result-log
 * text, file fate and unreachable flag, and answers lookups against it. Compile-time checks keep
 * the table at 41 rows in ascending order without overlaps. Lookups scan it from the start and
 * take the first row that matches. FileFateOf combines a row's fate with the fate settings and
 * hands files kept for retry to UnloadedFate.
 */
#include "service/runtime/ResultCode.h"

#include <iterator>

namespace runtime {
namespace {

using enum FileFate;

// A row that leaves fate unset keeps its file for retry, and one that leaves lastCode at 0 covers
// its code alone; only the last row spans a range. The texts stand exactly as the result log
// prints them, leading and trailing spaces included.
constexpr ResultCodeRow kRows[] = {
    {.code = kResultOk, .name = "Ok", .text = "Успешная загрузка", .fate = kDeleted},
    {.code = kResultSocketError, .name = "SocketError", .text = "Ошибка сокета"},
    {.code = kResultConnectionError,
     .name = "ConnectionError",
     .text = "Ошибка соединения",
     .unreachable = true},
    {.code = kResultProtocolError, .name = "ProtocolError", .text = "Ошибка протокола"},
    {.code = kResultInternalError, .name = "InternalError", .text = "Внутренняя ошибка"},
    {.code = kResultTerminated, .name = "Terminated", .text = "TERMINATE"},
    {.code = kResultFileReadError,
     .name = "FileReadError",
     .text = "Ошибка чтения файла",
     .fate = kBadfiles},
    {.code = kResultNoSuchDevice,
     .name = "NoSuchDevice",
     .text = "Весов с таким номером нет",
     .fate = kUnsent},
    {.code = kResultFtpError, .name = "FtpError", .text = "Ошибка ftp"},
    {.code = kResultBmpNotFound, .name = "BmpNotFound", .text = "BMP не найдена"},
    {.code = kResultWrongCsvFormat,
     .name = "WrongCsvFormat",
     .text = "Неверно выбран csv формат",
     .fate = kBadfiles},
    {.code = kResultKeyboardClear,
     .name = "KeyboardClear",
     .text = "Ошибка очистки клавиатуры на весах"},
    {.code = kResultKeyboardConnect,
     .name = "KeyboardConnect",
     .text = "Ошибка соединения с весами при загрузке клавиатуры",
     .unreachable = true},
    {.code = kResultKeyboardKey,
     .name = "KeyboardKey",
     .text = "Ошибка передачи кнопки клавиатуры"},
    {.code = kResultKeyboardFormat,
     .name = "KeyboardFormat",
     .text = "Неверный формат xml-документа",
     .fate = kBadfiles},
    {.code = kResultPluOutside1To420,
     .name = "PluOutside1To420",
     .text = " Выход plu за диапазон  1...420 ",
     .fate = kBadfiles},
    {.code = kResultPluOutside501To800,
     .name = "PluOutside501To800",
     .text = " Выход plu за диапазон  501...800 ",
     .fate = kBadfiles},
    {.code = kResultScaleMemoryFull,
     .name = "ScaleMemoryFull",
     .text = "Импорт завершен не полностью: недостаточно памяти на весах",
     .fate = kUnsent},
    {.code = kResultPluOutside1000To1200,
     .name = "PluOutside1000To1200",
     .text = " Выход plu  за диапазон  1000...1200 ",
     .fate = kBadfiles},
    {.code = kResultConfiguratorMissing,
     .name = "ConfiguratorMissing",
     .text = "Отсуствует конфигуратор в папке сервиса CZevraSimple.exe (необходим в режиме "
             "UseConfigurator) "},
    {.code = kResultPluOutsideCandyRange,
     .name = "PluOutsideCandyRange",
     .text = " Выход plu за диапазон  1000...1480 "},
    {.code = kResultPluOutsideBakeryRange,
     .name = "PluOutsideBakeryRange",
     .text = " Выход plu за диапазон  1501...1750 "},
    {.code = kResultPluOutsideRangeMode,
     .name = "PluOutsideRangeMode",
     .text = " Выход plu  за диапазон в режиме 'Режим1'"},
    {.code = kResultModeKeyboard,
     .name = "ModeKeyboard",
     .text = "Ошибка загрузки групп и кнопок режима клавиатуры"},
    {.code = kResultFtpConnect,
     .name = "FtpConnect",
     .text = "Ошибка ftp.Открытие соединения",
     .unreachable = true},
    {.code = kResultFtpSession, .name = "FtpSession", .text = "Ошибка ftp.Открытие сессии"},
    {.code = kResultFtpCloseSession,
     .name = "FtpCloseSession",
     .text = "Ошибка ftp.Закрытие сессии"},
    {.code = kResultFtpTransfer, .name = "FtpTransfer", .text = "Ошибка ftp.Передача файла"},
    {.code = kResultFtpFolderGroups,
     .name = "FtpFolderGroups",
     .text = "Ошибка ftp.Не удается открыть папку на весах (картинки,группы,5800)"},
    {.code = kResultFtpFolderPlu5800,
     .name = "FtpFolderPlu5800",
     .text = "Ошибка ftp.Не удается открыть папку на весах (картинки,plu,5800)"},
    {.code = kResultFtpFolderPlu,
     .name = "FtpFolderPlu",
     .text = "Ошибка ftp.Не удается открыть папку на весах (картинки,plu)"},
    {.code = kResultLabelFileMissing,
     .name = "LabelFileMissing",
     .text = "Ошибка. отсутствует файл этикетки"},
    {.code = kResultLabelFileName, .name = "LabelFileName", .text = "HRES_LABELOAD_ERRFILENAME"},
    {.code = kResultLabelFormat34,
     .name = "LabelFormat34",
     .text = "Ошибочный файл 34 формата этикетки"},
    {.code = kResultLabelFormat38,
     .name = "LabelFormat38",
     .text = "Ошибочный файл 38 формата этикетки"},
    {.code = kResultLabelFormat35,
     .name = "LabelFormat35",
     .text = "Ошибочный файл 35 формата этикетки"},
    {.code = kResultPictureError, .name = "PictureError", .text = "Ошибка обработки картинки"},
    {.code = kResultPictureDeviceNumber,
     .name = "PictureDeviceNumber",
     .text = "Ошибка обработки картинки. Ошибочный номер весов в названии файла"},
    {.code = kResultPictureNumber,
     .name = "PictureNumber",
     .text = "Ошибка обработки картинки. Ошибочный номер картинки"},
    {.code = kResultCsvFileNotCreated,
     .name = "CsvFileNotCreated",
     .text = "Ошибка создания csv файла"},
    {.code = kResultConfiguratorFirst,
     .lastCode = kResultConfiguratorLast,
     .name = "Configurator",
     .text = "Ошибка загрузки данных программой CZevraSimple.exe. "},
};

// Adding or removing a row must change this count as well, so a row cannot be dropped unnoticed.
static_assert(std::size(kRows) == 41);

// Each code must exceed both the previous code and the previous row's last code. A lastCode of 0
// lies below every positive code, so a single-code row never blocks the row after it. A row from
// 200 to 210 followed by 205 fails the check.
constexpr bool InCodeOrder() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i].code <= kRows[i - 1].code || kRows[i].code <= kRows[i - 1].lastCode) return false;
  }
  return true;
}
static_assert(InCodeOrder(), "rows are in code order and never overlap");

}  // namespace

std::span<const ResultCodeRow> ResultCodes() {
  return kRows;
}

const ResultCodeRow* ResultRowOf(int32_t code) {
  for (const auto& row : kRows) {
    // With lastCode 0 the range test would need code above row.code and at most 0, which fails for
    // any row code of 0 or more, so only the exact match counts.
    if (code == row.code || (code > row.code && code <= row.lastCode)) return &row;
  }
  return nullptr;
}

bool IsUnreachable(int32_t code) {
  const ResultCodeRow* row = ResultRowOf(code);
  // A code without a row counts as reachable.
  return row && row->unreachable;
}

std::string ResultText(int32_t code) {
  const ResultCodeRow* row = ResultRowOf(code);
  return row ? std::string(row->text) : std::string();
}

// A row whose fate is deletion is deleted whatever the settings. Otherwise allUnloadedToBad sends
// every failure to Badfiles, even one marked unsent. Without it, only a fate of retry follows
// delUnloadedFiles: with delUnloadedFiles on, a code without a row is deleted, while Badfiles and
// unsent rows keep their own fate.
FileFate FileFateOf(int32_t code, FateSettings settings) {
  const ResultCodeRow* row = ResultRowOf(code);
  FileFate fate = row ? row->fate : FileFate::kKeptForRetry;
  // Checked before the settings, so allUnloadedToBad never moves a successfully loaded file.
  if (fate == FileFate::kDeleted) return fate;
  if (settings.allUnloadedToBad) return FileFate::kBadfiles;
  return fate == FileFate::kKeptForRetry ? UnloadedFate(settings) : fate;
}

FileFate UnloadedFate(FateSettings settings) {
  return settings.delUnloadedFiles ? FileFate::kDeleted : FileFate::kKeptForRetry;
}

}  // namespace runtime
