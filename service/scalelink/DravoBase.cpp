/*
 * Builds a scale's two-group keyboard from the PLUs kept in a local SQL database and sends it
 * record by record over link_. OpenDatabase makes sure a settings row holds the PluRange the file
 * was filled for, and CheckRange empties tplu when that differs from pluRange_.
 * LoadTwoGroupKeyboard deletes the scale's key file and then sends the group records with the
 * group keys that open the letter groups (3 to 10) and the number groups (11 upward). It then
 * sends PLU keys, selected from tplu per letter group and per ten-number range. Letter rows go
 * through SendLetterGroupKeys, which puts runs sharing a first word into sub-groups numbered from
 * nextSubGroup_; each record is built in records_ and the first failing send ends the load.
 */
#include "service/scalelink/DravoBase.h"

#include <array>
#include <optional>

#include "common/Cp1251.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogTrace;

// Sub-group numbers start here, above the number groups, which open at most 11 to 58 (48 groups
// for PluRange 2); nextSubGroup_ restarts at this value on every load.
constexpr int32_t kFirstSubGroup = 60;
// Attribute set on every key that links a letter group to one of its sub-groups.
constexpr int32_t kSubGroupLinkAttribute = 20;
// Group that holds the four tare keys; its group record is sent with Number 100 because group
// records are numbered one below their Number.
constexpr int32_t kTareGroup = 99;

// A letter group: its name, the first letters of its names, and the name its
// failure line gives it.
struct LetterGroup {
  std::string_view name;
  std::string_view capitals;
  std::string_view failureSuffix;
};
// Entry i gets the key at position i+1 in group 1, which opens group i+3, and SendKeyboardKeys
// fills that group with PLUs whose names begin with any of the entry's capitals.
constexpr std::array<LetterGroup, 8> kLetterGroups{{
    {"А-В", "АБВ", "А-В"},
    {"Г-И", "ГДЕЁЖЗИЙ", "Г-И"},
    {"К", "К", "К"},
    {"Л-Н", "ЛМН", "Л-О"},
    {"О-П", "ОП", "О-П"},
    {"Р-С", "РС", "Р-С"},
    {"Т-Ф", "ТУФ", "Т-Ф"},
    {"Х-Я", "ХЦЧШЩЫЭЮЯ", "Х-Я"},
}};

// Inclusive range of PLU numbers shown in one number group.
struct NumberGroup {
  int32_t low = 0;
  int32_t high = 0;
};

// Groups of ten numbers over the PLUs a PluRange allows; none for another PluRange.
std::vector<NumberGroup> NumberGroups(int pluRange) {
  struct Range {
    int32_t base, count;
  };
  // Indexed by PluRange: the first number below the range and how many groups of ten follow.
  // PluRange 1 gives 30 groups, 501-510 up to 791-800; PluRange 3 gives 1501-1510 up to 1741-1750.
  constexpr Range kRanges[] = {{0, 42}, {500, 30}, {1000, 48}, {1500, 25}};
  if (pluRange < 0 || pluRange > 3) return {};
  const Range range = kRanges[pluRange];
  std::vector<NumberGroup> groups;
  for (int32_t i = 1; i <= range.count; ++i) {
    groups.push_back({range.base + 10 * (i - 1) + 1, range.base + 10 * i});
  }
  // 1000 itself is allowed, in the first group.
  if (pluRange == 2) groups.front().low = 1000;
  return groups;
}

// Text of the group key, e.g. "1000-1010" for the first group of PluRange 2.
std::string NameOf(const NumberGroup& group) {
  return std::to_string(group.low) + "-" + std::to_string(group.high);
}

// The letter's small form in Windows-1251.
char SmallLetter(char capital) {
  // In Windows-1251 the capitals 0xC0-0xDF sit 32 below their small forms, and so do ASCII
  // capitals; 0xA8 lies outside that block and needs its own mapping.
  if (capital == '\xA8') return '\xB8';
  return static_cast<char>(static_cast<uint8_t>(capital) + 32);
}

// Only ASCII and Windows-1251 capitals are lowered; small letters and every other byte pass
// through, so SameWord compares without regard to case.
char FoldCase(char c) {
  const auto byte = static_cast<uint8_t>(c);
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDF)) return SmallLetter(c);
  return c == '\xA8' ? '\xB8' : c;
}

// Byte-wise after folding, so words of different byte lengths never match; two empty words do
// match, so consecutive names whose FirstWord is empty are grouped together by
// SendLetterGroupKeys.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// From the first character that is not a space to the next space; empty when
// that character is the name's last.
std::string FirstWord(std::string_view name) {
  // Examples: "  Milk 3%" gives "Milk"; a name without a later space yields the rest of the name,
  // since substr clamps npos; a name that is empty or all spaces, or whose only non-space
  // character is its last, gives an empty word.
  const size_t start = name.find_first_not_of(' ');
  if (start == std::string_view::npos || start + 1 == name.size()) return {};
  return std::string(name.substr(start, name.find(' ', start) - start));
}

// A failure without a send's code of its own ends the load with 26.
StepResult WithCode(StepResult result) {
  // Only a failure still carrying kResultOk gets the keyboard code; a failure that already has a
  // code of its own keeps it, and success passes unchanged.
  if (!result && result.code == runtime::kResultOk) result.code = runtime::kResultModeKeyboard;
  return result;
}

}  // namespace

// records_ is made for the connection's device type, so every record it builds uses that model's
// layout.
TDravoBase::TDravoBase(ScaleConnection& link, int pluRange, bool loadDravoTare)
    : PluDatabase(link.Logger()),
      link_(link),
      pluRange_(pluRange),
      loadDravoTare_(loadDravoTare),
      records_(link.Traits().deviceType) {}

// The 24 spaces indent the line under the log's own prefix, as KeyList's lines are.
void TDravoBase::LogLine(std::string_view text, int level) const {
  link_.Logger().Raw(std::string(24, ' ') + std::string(text), level);
}

bool TDravoBase::OpenDatabase(const std::filesystem::path& file) {
  if (!PluDatabase::OpenDatabase(file)) return false;
  // Both fail once the table exists.
  database_.Execute("create table settings ( name text , value text, unique (name))");
  // A fresh file stores "-1", which matches no PluRange 0-3, so the first CheckRange empties tplu
  // and sets rangeChanged_; on an existing file the unique name keeps the stored value.
  database_.Execute("insert into  settings ( name, value ) values (?,?) ",
                    {std::string("range"), std::string("-1")});
  // CheckRange only logs its failures, so the open still counts as successful.
  CheckRange();
  return true;
}

// Reads the stored range; when it equals pluRange_ nothing changes. Otherwise the new range is
// written and every tplu row is deleted inside one transaction, so the range is recorded only
// together with the emptied table; on failure the transaction is rolled back and the error logged.
void TDravoBase::CheckRange() {
  std::optional<std::string> stored;
  if (!database_.Query("select value from settings where name =?", {std::string("range")},
                       [&stored](const SqlRow& row) { stored = row.Text(0); })) {
    link_.Log("Ошибка. Режим 2-х групп. Ошибка получения настроек базы:" + database_.Error(),
              kLogMain);
    return;
  }
  if (!stored) {
    link_.Log("Ошибка. Режим 2-х групп. Внутренная ошибка:нет параметр 'range'", kLogMain);
    return;
  }
  // A stored value that is not an integer counts as a different range and empties the table.
  const std::optional<int> range = importfile::ReadInteger(*stored);
  if (range && *range == pluRange_) return;
  // Set before the update runs, so RangeChanged reports true even when emptying the table fails.
  rangeChanged_ = true;
  // The chain stops at the first statement that fails, and commit is reached only after both the
  // update and the delete succeeded.
  const bool emptied = database_.Execute("begin deferred transaction") &&
                       database_.Execute("update settings set value = ? where  name =?",
                                         {int64_t{pluRange_}, std::string("range")}) &&
                       database_.Execute("delete from tplu") && database_.Execute("commit");
  if (emptied) {
    link_.Log("Режим 2-х групп. Очистка базы plu при смене диапазона - ок", kLogMain);
    return;
  }
  const std::string error = database_.Error();
  database_.Execute("rollback");
  link_.Log("Ошибка. Режим 2-х групп. Не удалось начать новый диапазон и очистить базу:\"" + error,
            kLogMain);
}

// Steps run in order: open check, key file deletion, group records, PLU keys; any failure ends the
// load with its code through WithCode and later steps are not run.
StepResult TDravoBase::LoadTwoGroupKeyboard() {
  if (!IsOpen()) {
    LogLine("Ошибка. Режим 2-х групп. База plu не открыта: клавиатура весов не изменена",
            kLogError);
    return WithCode(StepResult::Stopped());
  }
  // Restarting here gives a repeated load the same sub-group numbers instead of ever higher ones.
  nextSubGroup_ = kFirstSubGroup;
  if (StepResult cleared = link_.DeleteScaleFile(kFileKeys); !cleared) {
    LogLine("Ошибка. Режим 2-х групп. Не удалось удалить 41 файл", kLogError);
    return WithCode(cleared);
  }
  if (StepResult sent = SendKeyboardGroups(); !sent) {
    LogLine("Ошибка. Режим 2-х групп. Не удалось загрузить группы", kLogError);
    return WithCode(sent);
  }
  if (StepResult sent = SendKeyboardKeys(); !sent) {
    LogLine("Ошибка. Режим 2-х групп. Не удалось загрузить кнопки в группы", kLogError);
    return WithCode(sent);
  }
  return StepResult::Done();
}

// made is the record builder's result; when building failed nothing is sent and the step stops.
StepResult TDravoBase::SendRecord(bool made) {
  if (!made) return StepResult::Stopped();
  return link_.SendScaleRecord(records_.RecordBytes());
}

// Group records are numbered one below their Number: Number 2 is group 1 on the scale.
StepResult TDravoBase::SendGroup(std::string_view name, int32_t number, int32_t pictureIndex) {
  // Names come in as UTF-8 and are converted to Windows-1251 for the record.
  TGroupInfo group{
      .Name = common::Utf8ToCp1251(name), .Number = number, .PictureIndex = pictureIndex};
  StepResult sent = SendRecord(records_.MakeGroupRecord(group, -1));
  if (!sent) link_.Log("Режим двух групп. Ошибка загрузки группы " + std::string(name), kLogMain);
  return sent;
}

// A group key: it sits in group at position and opens group opens, whose number goes in PluNumber.
StepResult TDravoBase::SendGroupKey(std::string_view name, int32_t opens, int32_t group,
                                    int32_t position) {
  TPluInfo key{.Name = common::Utf8ToCp1251(name),
               .PluNumber = opens,
               .GroupNumber = group,
               .Position = position,
               .IsGroupKey = true};
  StepResult sent = SendRecord(records_.MakeKeyRecord(key));
  if (!sent) link_.Log("Режим двух групп. Ошибка загрузки группы " + std::string(name), kLogMain);
  return sent;
}

// PluRange 0 or 1: "По алфавиту" (Number 2) and "По номерам" (Number 3), eight letter keys in
// group 1 and number keys in group 2. PluRange 2: only the number keys, in group 2. PluRange 3:
// "По номерам" alone; with tare it is Number 2, the tare group Number 100 and the number keys go
// to group 1, without tare Number 3 and group 2.
StepResult TDravoBase::SendKeyboardGroups() {
  const bool tare = pluRange_ == 3 && loadDravoTare_;
  if (pluRange_ != 2) {
    if (pluRange_ != 3) {
      if (StepResult sent = SendGroup("По алфавиту", 2, 12); !sent) return sent;
    }
    // Picture index 11 for PluRange 0 and 3, 13 for PluRange 1, 12 otherwise.
    const int32_t picture = pluRange_ == 0 || pluRange_ == 3 ? 11 : pluRange_ == 1 ? 13 : 12;
    if (StepResult sent = SendGroup("По номерам", tare ? 2 : 3, picture); !sent) return sent;
    if (tare) {
      if (StepResult sent = SendGroup("Тары(99)", kTareGroup + 1, 0); !sent) return sent;
    }
    if (pluRange_ != 3) {
      for (size_t i = 0; i < kLetterGroups.size(); ++i) {
        const auto position = static_cast<int32_t>(i + 1);
        // Letter group i sits at position i+1 in group 1 and opens group i+3; "К" (i = 2) is at
        // position 3 and opens group 5.
        StepResult sent = SendGroupKey(kLetterGroups[i].name, position + 2, 1, position);
        if (!sent) return sent;
      }
    }
  }
  const std::vector<NumberGroup> groups = NumberGroups(pluRange_);
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto position = static_cast<int32_t>(i + 1);
    // Number group i (from 0) opens group 11+i; for PluRange 1 the key "501-510" sits at position
    // 1 and opens group 11, which SendKeyboardKeys fills.
    StepResult sent = SendGroupKey(NameOf(groups[i]), 10 + position, tare ? 1 : 2, position);
    if (!sent) return sent;
  }
  return StepResult::Done();
}

// Letter keys are sent only for PluRange 0 and 1, the ranges that got letter group keys; number
// keys follow for every PluRange 0-3, and tare keys whenever loadDravoTare_ is set.
StepResult TDravoBase::SendKeyboardKeys() {
  if (pluRange_ == 0 || pluRange_ == 1) {
    for (size_t i = 0; i < kLetterGroups.size(); ++i) {
      // A pair of patterns, capital and small, per letter: names match as Unicode text.
      std::string sql = "select * from tplu where ";
      std::vector<SqlValue> patterns;
      // Each capital adds two LIKE patterns: group "К" yields "select * from tplu where name like
      // ? or name like ? order by name" with "К%" and "к%", so names starting with either case
      // match.
      for (char capital : common::Utf8ToCp1251(kLetterGroups[i].capitals)) {
        sql += patterns.empty() ? "name like ? or name like ?" : " or name like ? or name like ?";
        patterns.emplace_back(common::Cp1251ToUtf8(std::string(1, capital)) + "%");
        patterns.emplace_back(common::Cp1251ToUtf8(std::string(1, SmallLetter(capital))) + "%");
      }
      sql += " order by name";
      std::vector<Plu> rows;
      // A failed Select stops the step without sending; the group is named by failureSuffix in the
      // log.
      StepResult sent = Select(sql, patterns, rows)
                            ? SendLetterGroupKeys(rows, static_cast<int32_t>(i + 3))
                            : StepResult::Stopped();
      if (!sent) {
        link_.Log("Ошибка. Режим 2-х групп. Не удалось загрузить кнопки в группу " +
                      std::string(kLetterGroups[i].failureSuffix),
                  kLogMain);
        return sent;
      }
    }
  }
  // Ranges outside 0-3 skipped the letter part above and fail here before any number key is sent.
  if (pluRange_ < 0 || pluRange_ > 3) {
    link_.Log("Ошибка. Режим 2-х групп. Внутренняя ошибка - ошибочный диапазон", kLogMain);
    return StepResult::Stopped();
  }
  const std::vector<NumberGroup> groups = NumberGroups(pluRange_);
  for (size_t i = 0; i < groups.size(); ++i) {
    const int32_t group = 10 + static_cast<int32_t>(i + 1);
    std::vector<Plu> rows;
    // Bounds are inclusive, and rows come in PLU order, so positions follow that order without
    // gaps: PLUs 1002 and 1007 in group "1000-1010" get positions 1 and 2.
    StepResult sent = Select("select * from tplu where plu >=? and plu <=? order by plu",
                             {int64_t{groups[i].low}, int64_t{groups[i].high}}, rows)
                          ? StepResult::Done()
                          : StepResult::Stopped();
    // The first failing key ends the group; its remaining rows are not sent.
    for (size_t row = 0; sent && row < rows.size(); ++row) {
      sent = PlainKey(rows[row], group, static_cast<int32_t>(row + 1), false);
    }
    if (!sent) {
      link_.Log(
          "Ошибка. Режим 2-х групп. Не удалось загрузить кнопки в группу: select * from "
          "tplu where plu >=" +
              std::to_string(groups[i].low) + " and plu <=" + std::to_string(groups[i].high) +
              " order by plu",
          kLogMain);
      return sent;
    }
  }
  if (loadDravoTare_) {
    if (StepResult sent = SendTareKeys(); !sent) {
      link_.Log("Ошибка. Режим 2-х групп. Не удалось загрузить кнопки в группу 99 ", kLogMain);
      return sent;
    }
  }
  return StepResult::Done();
}

// Rows come in name order; runs of rows with the same first word become
// sub-groups of the letter group, the other rows its keys.
StepResult TDravoBase::SendLetterGroupKeys(const std::vector<Plu>& rows, int32_t group) {
  if (rows.empty()) return StepResult::Done();
  if (rows.size() == 1) return PlainKey(rows.front(), group, 1, true);
  const Plu* prev = &rows.front();
  int32_t position = 1;
  int32_t subGroup = 0;
  int32_t subPosition = 0;
  bool inSubGroup = false;
  bool lastPending = false;
  // Each pass compares the previous row's first word with the current one. Trace with rows A1, A2,
  // B, C1, C2, C3 (same letter = same first word): A1 and A2 start sub-group 60, linked at
  // position 1; B closes it without sending; C1 sends B at position 2; C1 and C2 start sub-group
  // 61 at position 3; C3 joins it as key 3. nextSubGroup_ carries on across letter groups.
  for (size_t i = 1; i < rows.size(); ++i) {
    const Plu& cur = rows[i];
    link_.Log(common::Cp1251ToUtf8(cur.name), kLogTrace);
    const std::string prevWord = FirstWord(prev->name);
    StepResult sent;
    if (!SameWord(prevWord, FirstWord(cur.name))) {
      link_.Log("prev != next", kLogTrace);
      if (inSubGroup) {
        // prev went into the sub-group already.
        link_.Log("not send. wait next", kLogTrace);
        inSubGroup = false;
      } else {
        sent = PlainKey(*prev, group, position++, true);
      }
      // The current row is not placed yet; it is sent by a later pass or after the loop.
      lastPending = true;
    } else if (inSubGroup) {
      sent = PlainKey(cur, subGroup, subPosition++, true);
      lastPending = false;
    } else {
      // A new sub-group: a link key named after the shared word takes the next position in the
      // letter group, and prev and cur become keys 1 and 2 inside it.
      subGroup = nextSubGroup_++;
      sent = SubGroupLink(prevWord, group, subGroup, position++);
      if (sent) sent = PlainKey(*prev, subGroup, 1, true);
      if (sent) sent = PlainKey(cur, subGroup, 2, true);
      subPosition = 3;
      inSubGroup = true;
      lastPending = false;
    }
    if (!sent) return sent;
    prev = &cur;
  }
  // When the last pair differed, the final row was never sent in the loop and goes at the next
  // position of the letter group.
  if (!lastPending) return StepResult::Done();
  link_.Log("last record:", kLogTrace);
  return PlainKey(rows.back(), group, position, true);
}

// ButtonNumber is set to the PLU number; logged adds a trace line, which number keys skip.
StepResult TDravoBase::PlainKey(const Plu& row, int32_t group, int32_t position, bool logged) {
  if (logged) {
    link_.Log("SendButton2:" + common::Cp1251ToUtf8(FirstWord(row.name)) +
                  " plu:" + std::to_string(row.number) + "   {GroupID}" + std::to_string(group) +
                  "  PluNumInGroup = " + std::to_string(position),
              kLogTrace);
  }
  // No name: the scale shows the PLU's own.
  return SendKey({.PluNumber = row.number,
                  .GroupNumber = group,
                  .Position = position,
                  .ButtonNumber = row.number});
}

// The link key sits in parent at position; PluNumber and ButtonNumber both carry the sub-group
// number, and word is already Windows-1251, taken from a tplu name.
StepResult TDravoBase::SubGroupLink(const std::string& word, int32_t parent, int32_t subGroup,
                                    int32_t position) {
  link_.Log("CreateTestGroupA_AA:" + common::Cp1251ToUtf8(word) + " ParentGroupID:" +
                std::to_string(parent) + " GroupID:" + std::to_string(subGroup) +
                " PluNumberInGroup" + std::to_string(position),
            kLogTrace);
  return SendKey({.Name = word,
                  .PluNumber = subGroup,
                  .GroupNumber = parent,
                  .Position = position,
                  .IsGroupKey = true,
                  .ButtonNumber = subGroup,
                  .Attribute = kSubGroupLinkAttribute});
}

StepResult TDravoBase::SendKey(const TPluInfo& key) {
  return SendRecord(records_.MakeKeyRecord(key));
}

// Four fixed tare keys, numbers 1-4 at positions 1-4 of group 99; result starts as a default
// StepResult and is replaced only by the first failing send.
StepResult TDravoBase::SendTareKeys() {
  constexpr std::array<std::string_view, 4> kNames{"SMALL", "MEDIUM", "LARGE", "TEST"};
  StepResult result;
  for (size_t i = 0; i < kNames.size(); ++i) {
    const auto number = static_cast<int32_t>(i + 1);
    TPluInfo key{.Name = std::string(kNames[i]),
                 .PluNumber = number,
                 .GroupNumber = kTareGroup,
                 .Position = number};
    // Every tare key is sent; the first failure is the step's.
    StepResult sent = SendRecord(records_.MakeTareKeyRecord(key));
    if (!sent && result) result = sent;
  }
  return result;
}

}  // namespace scalelink
