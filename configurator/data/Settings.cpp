/*
 * Builds the common settings' default values and works out the values derived from them: octets,
 * the bar prefix as sent, the label-format index and the password mask. It also makes the date and
 * time texts written with each save. Shop folders stored as C:\SCALEUPLOAD or C:\MRKRUPLOAD are
 * moved into the program folder, both for defaults and for stored values.
 */
#include "configurator/data/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/System.h"

namespace configurator {
namespace {

// The Windows-1251 names of the numbered library slots.
template <size_t N>
void NameSlots(std::array<std::string, N>& names, const char* utf8Stem) {
  // Slots are numbered from 1, so the first pattern name ends in "#1"; the UTF-8 stem is converted
  // to Windows-1251 with its number.
  for (size_t i = 0; i < N; ++i) {
    names[i] = common::Utf8ToCp1251(utf8Stem + std::to_string(i + 1));
  }
}

// Zero-padded to two digits, so 7 gives "07".
std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

// Missing or unreadable parts stay 0, and so do values outside 0 to 255. "1.2" with a count of 4
// reads 1 and 2; start then passes the text's end, and the last two octets stay 0.
std::vector<uint8_t> OctetsOf(const std::string& dotted, size_t count) {
  std::vector<uint8_t> octets(count, 0);
  size_t start = 0;
  for (size_t i = 0; i < count && start <= dotted.size(); ++i) {
    size_t end = dotted.find('.', start);
    if (end == std::string::npos) end = dotted.size();
    int value = 0;
    if (platform::ParseIniInteger(dotted.substr(start, end - start), value) && value >= 0 &&
        value <= 255) {
      octets[i] = static_cast<uint8_t>(value);
    }
    start = end + 1;
  }
  return octets;
}

std::array<uint8_t, 3> CommonSettings::IpPrefixOctets() const {
  auto octets = OctetsOf(ipPrefix, 3);
  return {octets[0], octets[1], octets[2]};
}

std::array<uint8_t, 4> CommonSettings::ServerOctets() const {
  auto octets = OctetsOf(serverIp, 4);
  return {octets[0], octets[1], octets[2], octets[3]};
}

std::string CommonSettings::BarPrefixAsSent() const {
  // "5" is sent as "05".
  if (barPrefix.size() == 1) return "0" + barPrefix;
  if (barPrefix.size() == 2) return barPrefix;
  return "00";
}

int CommonSettings::TicketFormatIndex() const {
  // A format of 17 gives index 16; 0 or 117 falls back to index 18.
  return ticketFormat >= 1 && ticketFormat <= 116 ? ticketFormat - 1 : 18;
}

uint8_t CommonSettings::OperatorPasswordMask() const {
  // Values outside one byte fall back to the default mask instead of being truncated.
  const bool byte = operatorPasswordMask >= 0 && operatorPasswordMask <= UINT8_MAX;
  return static_cast<uint8_t>(byte ? operatorPasswordMask : kDefaultOperatorPasswordMask);
}

int LabelWidthMillimetres(int index) {
  // The index is a list position, not a size order; 5 gives 30 mm and 7 gives 0.
  constexpr int kWidths[] = {37, 40, 43, 52, 58, 30, 75};
  return index >= 0 && index < static_cast<int>(std::size(kWidths)) ? kWidths[index] : 0;
}

int MarkersLabelWidthMillimetres(int index) {
  constexpr int kWidths[] = {37, 40, 43, 58, 30, 75};
  return index >= 0 && index < static_cast<int>(std::size(kWidths)) ? kWidths[index] : 0;
}

std::string TodayText() {
  auto now = platform::ToLocal(std::chrono::system_clock::now());
  return TwoDigits(now.day) + "." + TwoDigits(now.month) + "." + std::to_string(now.year);
}

std::string NowText() {
  auto now = platform::ToLocal(std::chrono::system_clock::now());
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

std::string LocalFolder(const std::string& stored, const std::filesystem::path& programFolder) {
  // The match ignores the case of the stored text and needs the name to end there or be followed
  // by '\'. For programFolder /p, "c:\scaleupload\ExportDir" becomes /p/SCALEUPLOAD/ExportDir;
  // "C:\SCALEUPLOADX" is not matched.
  for (std::string_view shopFolder : {"C:\\SCALEUPLOAD", "C:\\MRKRUPLOAD"}) {
    const std::string head = stored.substr(0, shopFolder.size());
    const bool same =
        std::equal(head.begin(), head.end(), shopFolder.begin(), shopFolder.end(),
                   [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; });
    const std::string rest = stored.substr(std::min(shopFolder.size(), stored.size()));
    if (!same || (!rest.empty() && rest.front() != '\\')) continue;
    // Dropping the first three characters removes "C:\", so only the folder name is joined to the
    // program folder.
    std::string local = (programFolder / std::string(shopFolder.substr(3))).string();
    // Backslashes in the remainder become '/'; all other characters are kept as stored.
    for (char c : rest) local += c == '\\' ? '/' : c;
    return local;
  }
  // Any other folder is returned unchanged.
  return stored;
}

void LocaliseFolders(CommonSettings& s, const std::filesystem::path& programFolder) {
  for (std::string* folder :
       {&s.exportFileDir, &s.logFileDir, &s.exportFileDirMrkr, &s.logFileDirMrkr}) {
    *folder = LocalFolder(*folder, programFolder);
  }
}

// Starts from the member defaults and adds only what depends on the program folder or the clock;
// the report date and time are taken at the moment of the call.
CommonSettings DefaultSettings(const std::filesystem::path& programFolder) {
  CommonSettings s;
  NameSlots(s.patternNames, "Шаблон этикеток #");
  NameSlots(s.logoNames, "Логотип #");
  NameSlots(s.pictureNames, "Картинка #");
  // The shop's C:\SCALEUPLOAD and C:\MRKRUPLOAD live in the program folder here.
  s.exportFileDir = (programFolder / "SCALEUPLOAD" / "ExportDir").string();
  s.logFileDir = (programFolder / "SCALEUPLOAD").string();
  s.exportFileDirMrkr = (programFolder / "MRKRUPLOAD" / "ExportDirMrkr").string();
  s.logFileDirMrkr = (programFolder / "MRKRUPLOAD").string();
  s.reportStartDate = TodayText();
  s.reportTime = NowText();
  return s;
}

}  // namespace configurator
