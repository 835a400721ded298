/*
 * Checks a settings draft before it is saved or sent, and returns the first refusal with the field
 * to point at. Some checks also change the draft: a blank button size becomes 12, and the prefix
 * save clamps the prefix and the range end. DraftText converts the dialog's texts to Windows-1251
 * and records fields that cannot be stored, so that CheckTextsStorable can refuse them later. Each
 * Check function runs its tests in a fixed order and stops at the first failure.
 */
#include "configurator/data/SettingsChecks.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "configurator/data/Cp1251Text.h"
#include "configurator/data/ServiceFolderPath.h"

namespace configurator {
namespace {

const QString kError = QStringLiteral("Ошибка");

// All refusals here carry the plain "Ошибка" title, except the mask refusal, which builds its own.
Refusal ErrorOn(SettingsField field, const QString& text) {
  return {field, kError, text};
}

// Any bad auto-search range points at the "from" field.
Refusal RangeRefusal() {
  return ErrorOn(SettingsField::kAutoIpFrom,
                 QStringLiteral("Проверьте данные для автоматического поиска IP-адреса"));
}

std::string JoinDotted(const std::vector<int>& numbers) {
  QStringList parts;
  for (int number : numbers) parts << QString::number(number);
  return parts.join(QLatin1Char('.')).toStdString();
}

}  // namespace

// Texts are trimmed first. If any character has no Windows-1251 form, the field is recorded and
// each such character is stored as '?', so the draft still holds a text.
std::string DraftText(SettingsDraft& draft, SettingsField field, const QString& caption,
                      const QString& text) {
  const QString trimmed = text.trimmed();
  if (auto stored = ToCp1251(trimmed)) return *stored;
  draft.unstorableTexts.emplace_back(field, caption);
  std::string stored;
  for (const QChar c : trimmed) stored += ToCp1251(QString(c)).value_or("?");
  return stored;
}

// Non-numeric parts read as 0, missing parts stay 0 and extra parts are ignored; "192.168.x" with
// a count of 3 gives 192, 168, 0.
std::vector<int> DottedNumbers(const std::string& dotted, size_t count) {
  const QStringList parts = QString::fromStdString(dotted).split(QLatin1Char('.'));
  std::vector<int> numbers(count, 0);
  for (size_t i = 0; i < count && i < static_cast<size_t>(parts.size()); ++i) {
    numbers[i] = parts.at(static_cast<qsizetype>(i)).toInt();
  }
  return numbers;
}

std::optional<Refusal> CheckFtpTimeout(const SettingsDraft& draft) {
  // An empty timeout field is refused before its numeric value is looked at.
  if (draft.emptyFields.contains(SettingsField::kFtpTimeout)) {
    return ErrorOn(SettingsField::kFtpTimeout,
                   QStringLiteral("Значение \"FTP таймаут\" не является целым числом"));
  }
  if (draft.settings.ftpTimeout >= 256) {
    return ErrorOn(SettingsField::kFtpTimeout,
                   QStringLiteral("Значение \"FTP таймаут\" не может превышать 255"));
  }
  return std::nullopt;
}

std::optional<Refusal> CheckTextsStorable(const SettingsDraft& draft) {
  if (draft.unstorableTexts.empty()) return std::nullopt;
  // Only the first recorded field is reported, even when several texts cannot be stored.
  const auto& [field, caption] = draft.unstorableTexts.front();
  return ErrorOn(field, QStringLiteral("Поле \"%1\" содержит знак, которого нет в "
                                       "кодировке Windows-1251.")
                            .arg(caption));
}

std::optional<Refusal> CheckCommonSettings(SettingsDraft& draft) {
  CommonSettings& s = draft.settings;
  const std::vector<int> server = DottedNumbers(s.serverIp, 4);
  bool serverOk = DottedNumbers(s.ipPrefix, 3).front() != 0 && server.front() != 0 &&
                  !draft.emptyFields.contains(SettingsField::kServerIp);
  for (int octet : server) serverOk = serverOk && octet < 256;
  if (!serverOk) return ErrorOn(SettingsField::kServerIp, QStringLiteral("Ошибочный IP-адрес"));
  // The refusal points at the export field when it is empty, and at the log field otherwise.
  if (s.exportFileDir.empty() || s.logFileDir.empty()) {
    return ErrorOn(
        s.exportFileDir.empty() ? SettingsField::kExportFolder : SettingsField::kLogFolder,
        QStringLiteral("Поле \"Директория файлов экспорта\" или поле \"Директория "
                       "файла журнала событий\" не заполнено"));
  }
  // The export mask must contain a '.', as "*.*" does.
  if (s.mask.find('.') == std::string::npos) {
    return Refusal{SettingsField::kMask, QStringLiteral("Ошибка !"),
                   QStringLiteral("Ошибка маски файла экспорта !")};
  }
  // erase also removes the field from the draft's empty set, so an empty button size counts as 12
  // from here on.
  if (draft.emptyFields.erase(SettingsField::kButtonNumberSize) > 0) {
    s.sm5500ButtonNumberSize = 12;
  }
  if (s.autoIpFrom < 1 || s.autoIpTo < 0 || s.autoIpTo > 255 || s.autoIpTo < s.autoIpFrom) {
    return RangeRefusal();
  }
  // The label format is held one above its index, so it is compared after subtracting 1; a format
  // of 18 clashes with a value of 17 in any of the other seven.
  const std::array labelFormats{s.ticketFormat - 1,   s.lFormatKGNoPrice2,
                                s.lFormatKGPDateOn,   s.lFormatKGNoPrice2PDateOn,
                                s.lFormat100G,        s.lFormat100GNoPrice2,
                                s.lFormat100GPDateOn, s.lFormat100GNoPrice2PDateOn};
  if (std::set<int>(labelFormats.begin(), labelFormats.end()).size() != labelFormats.size()) {
    return ErrorOn(SettingsField::kLabelFormats,
                   QStringLiteral("Значения форматов этикетки не должно повторяться"));
  }
  return CheckTextsStorable(draft);
}

// Sending adds the service's folder rule to the common checks, for the export folder and then the
// log folder; the first folder it refuses is reported with its reason.
std::optional<Refusal> CheckSend(SettingsDraft& draft) {
  if (auto refusal = CheckCommonSettings(draft)) return refusal;
  const struct {
    SettingsField field;
    const char* caption;
    const std::string* folder;
  } folders[] = {
      {SettingsField::kExportFolder, "Директория файлов импорта", &draft.settings.exportFileDir},
      {SettingsField::kLogFolder, "Директория файла журнала событий", &draft.settings.logFileDir},
  };
  for (const auto& [field, caption, folder] : folders) {
    const std::string why = WhyNotServiceFolderPath(std::filesystem::path(*folder));
    if (why.empty()) continue;
    return ErrorOn(
        field,
        QStringLiteral("Поле \"%1\": папка \"%2\" не подходит весовому серверу: %3.")
            .arg(QString::fromUtf8(caption), FromCp1251(*folder), QString::fromStdString(why)));
  }
  return std::nullopt;
}

// For saving from the scales page, the FTP timeout is checked ahead of the common checks.
std::optional<Refusal> CheckScalesSave(SettingsDraft& draft) {
  if (auto refusal = CheckFtpTimeout(draft)) return refusal;
  return CheckCommonSettings(draft);
}

std::optional<Refusal> CheckPrefixSave(SettingsDraft& draft) {
  CommonSettings& s = draft.settings;
  std::vector<int> prefix = DottedNumbers(s.ipPrefix, 3);
  // Each prefix number is capped at 255 and the prefix is written back before any check, so
  // "300.1.2" becomes "255.1.2" even when a refusal follows.
  for (int& number : prefix) number = std::min(number, 255);
  s.ipPrefix = JoinDotted(prefix);
  if (auto refusal = CheckFtpTimeout(draft)) return refusal;
  // The range end is capped at 254 rather than refused, so only the start and the order of the two
  // can still fail.
  s.autoIpTo = std::min(s.autoIpTo, 254);
  if (s.autoIpFrom < 1 || s.autoIpTo < 0 || s.autoIpTo < s.autoIpFrom) return RangeRefusal();
  return std::nullopt;
}

}  // namespace configurator
