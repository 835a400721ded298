#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "configurator/data/DeviceModels.h"
#include "configurator/data/Settings.h"

// The scroll rows of the scale display and the shop name as the scales take
// them: hex records of data files 3F, 40 and 3D, the text records of the
// SM 120 and the RM-5800, and the texts of their files.
// Texts are Windows-1251 in the settings and go to the scales in cp866.
namespace configurator {

inline constexpr uint8_t kFileScrollRows = 0x3F;
inline constexpr uint8_t kFileScrollSettings = 0x40;

// One row as it is sent.
struct ScrollRow {
  std::string text;     // cp866; an empty row is one blank
  int shownNumber = 0;  // the row number, or 0 for a row that is blank
  int mode = 0;
  int enabled = 0;
  int speed = 0;
};

struct ScrollPlan {
  std::array<ScrollRow, 3> rows;
  // Rows (1 to 3) whose type is none of 0 to 4: they scroll in mode 1.
  std::vector<int> unknownTypeRows;
};

ScrollPlan PlanScrollRows(const ScrollRows& settings);

// Hex record r of file 3F: the text length, the text, 00.
std::string ScrollRowRecord(int rowNumber, const ScrollRow& row);
// Hex record 1 of file 40: per row 0, shown number, mode, flag, speed, each
// one byte of two decimal digits.
std::string ScrollSettingsRecord(const ScrollPlan& plan);

// The text records ("%8.8d%4.4x" header) of the text forms: one per row, then the settings.
std::vector<std::string> ScrollTextRecords(const ScrollPlan& plan, TextForm form);

// Hex record 1 of file 3D for a model that takes records.
std::string ShopNameRecordFor(const ShopNames& names, int deviceType);

// The shop name texts of the text forms with their line numbers: first
// "1,1,2", then one per line that is not blank, its quotes doubled.
std::vector<std::pair<int, std::string>> ShopNameTexts(const ShopNames& names);

}  // namespace configurator
