/*
 * Writes the range keyboard of the scale into the load's group and key CSV files, using the PLUs
 * stored in the scale's database. LoadRangeKeyboard runs the steps in order. The database must be
 * open. SendRangeGroups checks the configurator's letter positions and appends one group line per
 * letter range and one per numeric range. SendGroupsOfButtons then selects each group's PLUs from
 * tplu and appends a key line for each one that the load's own key lines did not place. Letter
 * groups are numbered 1 to 6 and numeric groups 7 to 30, so both kinds fit in one group file.
 */
#include "service/scalelink/Mode1Base.h"

#include <algorithm>

#include "common/CodePages.h"
#include "common/Cp1251.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"
#include "service/scalelink/KeyList.h"

namespace scalelink {
namespace {

using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogWarning;

// Letter groups are numbered 1 to 6; a seventh would take the number kFirstDigitGroup.
constexpr int kMaxAlphaGroups = 6;
constexpr int kDigitGroups = 24;
// Numeric group k of the 24 gets number 7 + k - 1, so the numeric groups run from 7 to 30.
constexpr int32_t kFirstDigitGroup = 7;

// Small form of a Windows-1251 capital. One capital byte has its own small byte as a special case;
// every other capital gets 32 added.
char SmallLetter(char capital) {
  return capital == '\xA8' ? '\xB8' : static_cast<char>(static_cast<uint8_t>(capital) + 32);
}

}  // namespace

// capitals_ holds the alphabet in Windows-1251, one byte per letter, so a server position p
// indexes it directly as capitals_[p - 1].
TMode1Base::TMode1Base(const ScaleLog& log, RangeModeSettings settings)
    : PluDatabase(log),
      settings_(std::move(settings)),
      capitals_(common::Utf8ToCp1251(kAlphabet)) {}

void TMode1Base::LogLine(std::string_view text, int level) const {
  log_.Raw(std::string(24, ' ') + std::string(text), level);
}

// Each failure logs its own line and ends the whole keyboard with kResultModeKeyboard. Key lines
// are written only after every group line has been appended.
StepResult TMode1Base::LoadRangeKeyboard(const CsvFileSet& files,
                                         const importfile::NamedValues& pluGroups) {
  if (!IsOpen()) {
    LogLine("Ошибка. Режим MODE_RANGES. База plu не открыта: группы и кнопки не записаны",
            kLogError);
    return StepResult::Failed(runtime::kResultModeKeyboard);
  }
  if (!SendRangeGroups(files)) {
    LogLine("Ошибка. Режим MODE_RANGES Не удалось загрузить группы", kLogError);
    return StepResult::Failed(runtime::kResultModeKeyboard);
  }
  if (!SendGroupsOfButtons(files, pluGroups)) {
    LogLine("Ошибка. Режим MODE_RANGES  Не удалось загрузить кнопки в группы", kLogError);
    return StepResult::Failed(runtime::kResultModeKeyboard);
  }
  return StepResult::Done();
}

// Two positions per group, each within the alphabet, the first not after the
// last, for at most six groups: more would take the numbers of the numeric groups.
bool TMode1Base::CheckAlphaGroups() const {
  const runtime::ModeRanges& r = settings_.ranges;
  // A zero count is refused even when only the numeric groups are on, because SendRangeGroups
  // checks the letter data before anything is written.
  if (r.alphaGroupsCount == 0) {
    log_("Предупреждение! Количество алфавитных групп нулевое в режиме 'Режим1'", kLogWarning);
    log_("Error! Mode1: checking AlphaGroupsFailed", kLogMain);
    return false;
  }
  const auto& bytes = r.toServerData;
  // Every byte of toServerData, not only the pairs in use, must be a position from 1 to the
  // alphabet's length, and there must be two bytes per group. Count 2 with bytes 1,10,11,30
  // passes; a 0 or a 31 anywhere fails.
  bool valid = r.alphaGroupsCount > 0 && r.alphaGroupsCount <= kMaxAlphaGroups &&
               bytes.size() >= 2 * static_cast<size_t>(r.alphaGroupsCount) &&
               std::all_of(bytes.begin(), bytes.end(),
                           [this](uint8_t b) { return b >= 1 && b <= capitals_.size(); });
  // No pair may run backwards: 11,10 fails, while 10,10 is a single letter.
  for (int i = 0; valid && i < r.alphaGroupsCount; ++i) valid = bytes[2 * i] <= bytes[2 * i + 1];
  if (valid) return true;
  log_("Ошибка! Ошибочные данные от сервера в режиме 'Режим1'", kLogError);
  log_("Error! Mode1: checking AlphaGroupsFailed", kLogMain);
  return false;
}

// Pair i becomes group i + 1, named by its first and last capital: bytes 1,10 give group 1, named
// А-И, and bytes 11,30 give group 2, named К-Я. Call this only after CheckAlphaGroups has passed,
// because it indexes capitals_ by the positions as they are.
std::vector<TMode1Base::Group> TMode1Base::AlphaGroups() const {
  std::vector<Group> groups;
  const auto& bytes = settings_.ranges.toServerData;
  for (int i = 0; i < settings_.ranges.alphaGroupsCount; ++i) {
    const char first = capitals_[bytes[2 * i] - 1];
    const char last = capitals_[bytes[2 * i + 1] - 1];
    groups.push_back({i + 1, std::string{first, '-', last}});
  }
  return groups;
}

// With digitsAmount 10, group 7 is 1-10, group 8 is 11-20 and group 30 is 231-240.
// SendGroupsOfButtons selects its PLU bounds by the same formula.
std::vector<TMode1Base::Group> TMode1Base::DigitGroups() const {
  std::vector<Group> groups;
  const int amount = settings_.ranges.digitsAmount;
  for (int k = 1; k <= kDigitGroups; ++k) {
    groups.push_back({kFirstDigitGroup + k - 1,
                      std::to_string(amount * (k - 1) + 1) + "-" + std::to_string(amount * k)});
  }
  return groups;
}

// Letter groups come first, then numeric ones. The first failed append stops the rest, and the
// lines already appended stay in the file.
bool TMode1Base::SendRangeGroups(const CsvFileSet& files) const {
  if (!CheckAlphaGroups()) return false;
  std::vector<Group> groups;
  if (settings_.ranges.alphaRangeOn) groups = AlphaGroups();
  if (settings_.ranges.digitsRangeOn) {
    std::vector<Group> digits = DigitGroups();
    groups.insert(groups.end(), digits.begin(), digits.end());
  }
  for (const Group& group : groups) {
    // Group line: the number, an empty field, 97, 0 and the name, e.g. 7,,97,0,1-10, passed
    // through KeyCsvText with textToOem.
    std::string line = std::to_string(group.number) + ",,97,0," + group.name;
    if (!CsvFileSet::Append(files.GroupFile(),
                            KeyCsvText(std::move(line), settings_.textToOem) + "\r\n")) {
      log_.Raw("Не удалось создать файл  (in mode1) :" + files.GroupFile().string(), kLogError);
      return false;
    }
  }
  return true;
}

// Not const because Select runs queries. rows is reused for every group, and Select clears it each
// time.
bool TMode1Base::SendGroupsOfButtons(const CsvFileSet& files,
                                     const importfile::NamedValues& pluGroups) {
  std::vector<Plu> rows;
  if (settings_.ranges.alphaRangeOn) {
    const auto& bytes = settings_.ranges.toServerData;
    for (const Group& group : AlphaGroups()) {
      // A pair of patterns, capital and small, per letter of the range.
      std::string sql = "select * from tplu where";
      std::vector<SqlValue> patterns;
      // Group number n reads the letter pair at bytes 2(n-1) and 2(n-1)+1, the same pair that
      // AlphaGroups named it from.
      const size_t at = 2 * static_cast<size_t>(group.number - 1);
      // Positions 1 to 3 add six patterns: the capital and the small form of each letter, followed
      // by %, so names beginning in either case match. Names in the file are UTF-8, hence the
      // conversion.
      for (size_t j = bytes[at]; j <= bytes[at + 1]; ++j) {
        sql += patterns.empty() ? " name like ? or name like ?" : " or name like ? or name like ?";
        const char capital = capitals_[j - 1];
        patterns.emplace_back(common::Cp1251ToUtf8(std::string(1, capital)) + "%");
        patterns.emplace_back(common::Cp1251ToUtf8(std::string(1, SmallLetter(capital))) + "%");
      }
      if (!Select(sql + " order by name", patterns, rows)) {
        log_("Ошибка. Режим Режим1.SendGroupsOfButtons: " + Error(), kLogError);
        return false;
      }
      if (!SendOneGroupWithButtons5800(rows, group.number, files, pluGroups)) {
        log_("Ошибка. Режим Режим1.SendOneGroupWithButtons_5800 failed ", kLogError);
        return false;
      }
    }
  }
  if (!settings_.ranges.digitsRangeOn) return true;
  const int amount = settings_.ranges.digitsAmount;
  for (const Group& group : DigitGroups()) {
    // k is the group's place among the numeric groups: with amount 10, group 8 has k 2 and selects
    // PLUs 11 to 20.
    const int k = group.number - kFirstDigitGroup + 1;
    if (!Select("select * from tplu where plu >=? and plu <=? order by plu",
                {int64_t{amount * (k - 1) + 1}, int64_t{amount * k}}, rows) ||
        !SendOneGroupWithButtons5800(rows, group.number, files, pluGroups)) {
      log_("Ошибка. Режим Режим1.SendOneGroupWithButtons_Dig5800 failed ", kLogError);
      return false;
    }
  }
  return true;
}

// Each key line is the group, the PLU, 0, the PLU again and the short name converted to OEM, e.g.
// 7,5,0,5,name. The first failed append returns false.
bool TMode1Base::SendOneGroupWithButtons5800(const std::vector<Plu>& rows, int32_t group,
                                             const CsvFileSet& files,
                                             const importfile::NamedValues& pluGroups) const {
  for (const Plu& row : rows) {
    const std::string plu = std::to_string(row.number);
    // The key lines of this load placed it already.
    if (pluGroups.Find(plu) != nullptr) continue;
    const std::string shortName =
        common::AnsiToOem(PlcShortName(row.name, settings_.plcShortNameLength));
    if (!CsvFileSet::Append(files.KeyFile(), std::to_string(group) + "," + plu + ",0," + plu + "," +
                                                 shortName + "\r\n")) {
      return false;
    }
  }
  return true;
}

}  // namespace scalelink
