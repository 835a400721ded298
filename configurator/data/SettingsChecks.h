#pragma once

#include <QString>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "configurator/data/Settings.h"

// What the settings pages check before a save, over the values they collected:
// each check returns the first refusal, naming the field a page focuses.
namespace configurator {

enum class SettingsField {
  kServerIp,
  kExportFolder,
  kLogFolder,
  kMask,
  kButtonNumberSize,
  kIpPrefix,
  kAutoIpFrom,
  kAutoIpTo,
  kLabelFormats,
  kFtpTimeout,
  kScrollRow1,
  kScrollRow2,
  kScrollRow3,
  kShopName1,
  kShopName2,
  kShopName3,
  kShopName4,
  kShopName5,
  kShopName6,
  kShopName7,
  kShopName8,
  kPatternName1,
  kPatternName2,
  kPatternName3,
  kPatternName4,
  kPatternName5,
  kPatternName6,
  kLogoName1,
  kLogoName2,
  kLogoName3,
  kLogoName4,
  kLogoName5,
  kLogoName6,
  kPictureName1,
  kPictureName2,
  kPictureName3,
  kPictureName4,
  kPictureName5,
  kPictureName6,
  kPictureName7,
  kPictureName8,
  kPictureName9,
  kPictureName10,
};

// The pages' values before a save, with what the settings have no form for.
struct SettingsDraft {
  CommonSettings settings;
  // Number fields left empty: their keys hold 0.
  std::set<SettingsField> emptyFields;
  // Texts Windows-1251 cannot hold, in the order collected, with the caption
  // of their field; their keys hold the text with '?' for each such character.
  std::vector<std::pair<SettingsField, QString>> unstorableTexts;

  bool operator==(const SettingsDraft&) const = default;
};

struct Refusal {
  SettingsField field;
  QString caption;
  QString text;
};

// The text as its key holds it: trimmed Windows-1251, recorded in the draft
// when a character cannot be held.
std::string DraftText(SettingsDraft& draft, SettingsField field, const QString& caption,
                      const QString& text);

// The numbers of a dotted address as typed, above 255 too; a missing or
// unreadable one is 0.
std::vector<int> DottedNumbers(const std::string& dotted, size_t count);

// The FTP timeout: a number up to 255.
std::optional<Refusal> CheckFtpTimeout(const SettingsDraft& draft);
// Texts that Windows-1251 cannot hold, the first one collected.
std::optional<Refusal> CheckTextsStorable(const SettingsDraft& draft);
// Before the common settings are saved, in order: the server address, the
// folders, the mask, the search range, the label formats, the texts. An empty
// button number size becomes 12 once the checks before the range pass.
std::optional<Refusal> CheckCommonSettings(SettingsDraft& draft);
// Before a send: the common settings, then the two folders the service
// takes, as the service judges a folder's path.
std::optional<Refusal> CheckSend(SettingsDraft& draft);
// The scales page's own save: the FTP timeout, then the common settings.
std::optional<Refusal> CheckScalesSave(SettingsDraft& draft);
// Before the prefix page saves its keys alone: prefix numbers above 255 become
// 255, then the FTP timeout, then the range's end above 254 becomes 254 and the
// range is checked.
std::optional<Refusal> CheckPrefixSave(SettingsDraft& draft);

}  // namespace configurator
