/*
 * Maps each monitor code to the bar and light it sets, and maps back again, through one fixed
 * table that is searched linearly. The service's load results become lights before they are looked
 * up.
 */
#include "configurator/data/MonitorCodes.h"

#include <algorithm>
#include <array>

namespace configurator {
namespace {

struct CodeRow {
  int code;
  MonitorBar bar;
  BarLight light;
};

using enum MonitorBar;
using enum BarLight;

constexpr std::array<CodeRow, 10> kCodes{{
    {kDeviceAnswered, kStatus, kGreen},
    {kDeviceSilent, kStatus, kRed},
    {1329, kGoods, kGreen},
    {1330, kGoods, kRed},
    {1331, kGoods, kYellow},
    {1332, kGoods, kGrey},
    {1333, kMenu, kGreen},
    {1334, kMenu, kRed},
    {1335, kMenu, kYellow},
    {1336, kMenu, kGrey},
}};

// The light of each result the service reports, from 0 on.
constexpr std::array<BarLight, 4> kResultLights{kRed, kGreen, kYellow, kGrey};

}  // namespace

std::optional<BarChange> BarChangeOf(int code) {
  const auto* row = std::ranges::find(kCodes, code, &CodeRow::code);
  if (row == kCodes.end()) return std::nullopt;
  return BarChange{row->bar, row->light};
}

// Returns the first row with that bar and light. The status bar has only green and red rows, so
// yellow or grey gives nothing.
std::optional<int> CodeOf(MonitorBar bar, BarLight light) {
  const auto* row = std::ranges::find_if(
      kCodes, [&](const CodeRow& row) { return row.bar == bar && row.light == light; });
  if (row == kCodes.end()) return std::nullopt;
  return row->code;
}

std::optional<int> CodeOfLoadResult(MonitorBar bar, uint8_t result) {
  // The result indexes kResultLights. For example, result 1 on the goods bar gives green, which is
  // code 1329.
  if (bar == kStatus || result >= kResultLights.size()) return std::nullopt;
  return CodeOf(bar, kResultLights[result]);
}

}  // namespace configurator
