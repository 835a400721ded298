#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scaleproto/StepResult.h"
#include "service/import/NamedValues.h"
#include "service/runtime/Settings.h"
#include "service/scalelink/CsvFiles.h"
#include "service/scalelink/PluDatabase.h"

namespace scalelink {

// What the range mode reads besides its database.
struct RangeModeSettings {
  runtime::ModeRanges ranges;  // MODE_RANGES
  bool textToOem = false;
  int plcShortNameLength = 25;
};

// The range keyboard "Режим1" of the RM-5800: up to six alphabetical groups
// by letter ranges from the configurator and 24 numeric groups of DigitsAmount
// PLU numbers each, written into the group and key CSV files of the load from
// every PLU loaded into the scale so far.
class TMode1Base : public PluDatabase {
 public:
  // The 30 letters of the ranges' positions 1 to 30, capitals; Й, Ъ and Ь are not among them.
  static constexpr std::string_view kAlphabet = "АБВГДЕЁЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ";

  TMode1Base(const ScaleLog& log, RangeModeSettings settings);

  // The group lines, then a key line for each PLU of a group that the key
  // lines did not place (pluGroups: PLU -> group). Fails with 26.
  StepResult LoadRangeKeyboard(const CsvFileSet& files, const importfile::NamedValues& pluGroups);

 private:
  struct Group {
    int32_t number = 0;
    std::string name;  // Windows-1251
  };
  bool CheckAlphaGroups() const;
  std::vector<Group> AlphaGroups() const;
  std::vector<Group> DigitGroups() const;
  bool SendRangeGroups(const CsvFileSet& files) const;
  bool SendGroupsOfButtons(const CsvFileSet& files, const importfile::NamedValues& pluGroups);
  bool SendOneGroupWithButtons5800(const std::vector<Plu>& rows, int32_t group,
                                   const CsvFileSet& files,
                                   const importfile::NamedValues& pluGroups) const;
  void LogLine(std::string_view text, int level) const;

  const RangeModeSettings settings_;
  const std::string capitals_;  // kAlphabet in Windows-1251
};

}  // namespace scalelink
