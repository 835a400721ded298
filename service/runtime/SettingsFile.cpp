/*
 * Reads and writes the keys of ZEVRASMD.ini one row of the key table at a time, for the single
 * occasion the object was built with. Every read first asks KindOf for the row's read kind on that
 * occasion; KindOf throws on a row not read then. ReadEntry then acts on that kind: a plain read,
 * a read that keeps the held value, a move out of kCommon, a read only when present, or a read
 * written back. The typed Read overloads lead into ReadEntry. WriteText, WriteMissingSections and
 * WriteMissingKeys fill in or replace text in the same IniFile.
 */
#include "service/runtime/SettingsFile.h"

#include <stdexcept>

#include "service/runtime/Settings.h"

namespace runtime {
namespace {

// Only rows numbered by position take the index, so key "X" at index 3 becomes "X3"; other rows
// ignore it, which is why the plain reads pass 0.
std::string KeyName(const SettingKey& row, int index) {
  return row.indexed ? std::string(row.key) + std::to_string(index) : std::string(row.key);
}

template <typename T>
T FromInteger(int value) {
  // Any nonzero integer counts as true; other types are cast, so 300 read into a uint8_t becomes
  // 44.
  if constexpr (std::is_same_v<T, bool>) return value != 0;
  return static_cast<T>(value);
}

}  // namespace

SettingsFile::SettingsFile(platform::IniFile ini, Occasion occasion, std::filesystem::path home)
    : ini_(std::move(ini)), occasion_(occasion), home_(std::move(home)) {}

std::string SettingsFile::DefaultFolder(Setting folder) const {
  return (home_ / KeyOf(folder).readDefault).string();
}

ReadKind SettingsFile::KindOf(const SettingKey& row) const {
  const ReadKind kinds[] = {row.start, row.settings, row.batch, row.report};
  // The four columns are taken in the order start, settings, batch, report, so the Occasion values
  // must run 0 to 3 in that order.
  ReadKind kind = kinds[static_cast<size_t>(occasion_)];
  if (kind == ReadKind::kNotRead) {
    throw std::logic_error(std::string(row.section) + "." + std::string(row.key) +
                           " is not read on this occasion");
  }
  return kind;
}

template <typename T>
T SettingsFile::Default(const SettingKey& row) const {
  if constexpr (std::is_same_v<T, std::string>) {
    // Folder defaults are joined under home_, so a default folder always lies under the
    // executable's directory.
    return row.type == ValueType::kFolder ? DefaultFolder(row.id) : std::string(row.readDefault);
  } else {
    return FromInteger<T>(DefaultInteger(row.id));
  }
}

template <typename T>
T SettingsFile::Get(const SettingKey& row, const std::string& key, T fallback) {
  if constexpr (std::is_same_v<T, std::string>) {
    std::string text = ini_.ReadString(row.section, key, fallback);
    // A folder written the Windows way comes back in the "/" form through PathFromIni.
    return row.type == ValueType::kFolder ? PathFromIni(text) : text;
  } else {
    return FromInteger<T>(ini_.ReadInteger(row.section, key, static_cast<int>(fallback)));
  }
}

template <typename T>
void SettingsFile::ReadEntry(const SettingKey& row, int index, T& value) {
  const std::string key = KeyName(row, index);
  switch (KindOf(row)) {
    case ReadKind::kNotRead:  // refused by KindOf
      return;
    case ReadKind::kPlain:
      value = Get<T>(row, key, Default<T>(row));
      return;
    case ReadKind::kOrHeld:
      // The fallback is the caller's current value, so an absent key leaves that value unchanged.
      value = Get<T>(row, key, value);
      return;
    case ReadKind::kMoving: {
      // Numbers move as the integer read, texts as they stand.
      std::string_view from = ini_.ValueExists(kCommon, key) ? kCommon : row.section;
      if constexpr (std::is_same_v<T, std::string>) {
        value = ini_.ReadString(from, key, row.readDefault);
        ini_.DeleteKey(kCommon, key);
        ini_.WriteString(row.section, key, value);
      } else {
        int number = ini_.ReadInteger(from, key, DefaultInteger(row.id));
        ini_.DeleteKey(kCommon, key);
        ini_.WriteInteger(row.section, key, number);
        value = FromInteger<T>(number);
      }
      return;
    }
    case ReadKind::kIfPresent:
      if (ini_.ValueExists(row.section, key)) value = Get<T>(row, key, Default<T>(row));
      return;
    case ReadKind::kIfPresentElseWritten:
      if (ini_.ValueExists(row.section, key)) {
        value = Get<T>(row, key, Default<T>(row));
      } else {
        // An absent key gets the row's written text in the file, while the value in memory stays
        // as it was.
        ini_.WriteString(row.section, key, row.written.value);
      }
      return;
    case ReadKind::kWrittenBack:
      value = Get<T>(row, key, Default<T>(row));
      // The file keeps the read value's own text, so a bool stored as 5 comes back as "1".
      ini_.WriteString(row.section, key, SettingText(value));
      return;
  }
}

void SettingsFile::Read(SettingOf<int> setting, int& value) {
  ReadEntry(KeyOf(setting.id), 0, value);
}

void SettingsFile::Read(SettingOf<uint8_t> setting, uint8_t& value) {
  ReadEntry(KeyOf(setting.id), 0, value);
}

void SettingsFile::Read(SettingOf<bool> setting, bool& value) {
  ReadEntry(KeyOf(setting.id), 0, value);
}

void SettingsFile::Read(SettingOf<std::string> setting, std::string& value) {
  ReadEntry(KeyOf(setting.id), 0, value);
}

void SettingsFile::Read(SettingOf<int> setting, int index, int& value) {
  ReadEntry(KeyOf(setting.id), index, value);
}

void SettingsFile::Read(SettingOf<uint8_t> setting, int index, uint8_t& value) {
  ReadEntry(KeyOf(setting.id), index, value);
}

void SettingsFile::Read(SettingOf<bool> setting, int index, bool& value) {
  ReadEntry(KeyOf(setting.id), index, value);
}

void SettingsFile::Read(SettingOf<std::vector<int>> setting, std::vector<int>& entries) {
  const SettingKey& row = KeyOf(setting.id);
  KindOf(row);  // refuses a read that the row does not name
  entries.clear();
  // An empty text gives no entries. Each entry starts from the row's default integer before
  // ParseIniInteger reads it.
  for (const auto& entry : SplitList(ini_.ReadString(row.section, row.key, ""), ';')) {
    int number = DefaultInteger(row.id);
    platform::ParseIniInteger(entry, number);
    entries.push_back(number);
  }
}

void SettingsFile::ReadText(Setting setting, int index, std::string& text) {
  const SettingKey& row = KeyOf(setting);
  KindOf(row);  // refuses a read that the row does not name
  text = ini_.ReadString(row.section, KeyName(row, index), row.readDefault);
}

void SettingsFile::WriteText(Setting setting, int index, const std::string& text) {
  const SettingKey& row = KeyOf(setting);
  // A position is required exactly for rows numbered by position; writing such a row without one
  // throws.
  if (row.indexed != (index > 0)) {
    throw std::logic_error(std::string(row.key) +
                           " is written with a position exactly when numbered by position");
  }
  ini_.WriteString(row.section, KeyName(row, index), text);
}

void SettingsFile::EraseSectionOf(Setting setting) {
  ini_.EraseSection(KeyOf(setting).section);
}

void SettingsFile::WriteMissingSections() {
  for (const auto& first : kSettingKeys) {
    // Once written, a section is there: each is written at the first of its rows.
    std::string_view section = first.written.withSection;
    // A section already present is skipped whole. Rows numbered by position get their first entry,
    // key<1>.
    if (section.empty() || ini_.SectionExists(section)) continue;
    for (const auto& row : kSettingKeys) {
      if (row.written.withSection != section) continue;
      std::string value(row.written.value);
      if (row.type == ValueType::kFolder) value = (home_ / value).string();
      ini_.WriteString(row.section, KeyName(row, 1), value);
    }
  }
}

void SettingsFile::WriteMissingKeys(const std::function<std::string(Setting)>& held) {
  for (const auto& row : kSettingKeys) {
    bool writes = (occasion_ == Occasion::kStart && row.written.atStart) ||
                  (occasion_ == Occasion::kSettings && row.written.atSettings);
    // Only the start and settings occasions write here, and never over a key that is present. A
    // row written with the held value calls held, so held must be set on those occasions.
    if (!writes || ini_.ValueExists(row.section, row.key)) continue;
    ini_.WriteString(row.section, row.key,
                     row.written.heldValue ? held(row.id) : std::string(row.written.value));
  }
}

}  // namespace runtime
