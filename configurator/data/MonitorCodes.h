#pragma once

#include <cstdint>
#include <optional>

// The codes that change a bar of the monitor window: the ping checks give the
// status codes, the service's status reply the goods and menu codes.
namespace configurator {

enum class MonitorBar { kStatus, kGoods, kMenu };
enum class BarLight { kGreen, kRed, kYellow, kGrey };

inline constexpr int kDeviceAnswered = 15;
inline constexpr int kDeviceSilent = 16;

struct BarChange {
  MonitorBar bar;
  BarLight light;
};

// Nothing for a code that changes no bar.
std::optional<BarChange> BarChangeOf(int code);
// Nothing for a light the bar never shows.
std::optional<int> CodeOf(MonitorBar bar, BarLight light);
// The goods or menu code of a result the service reports (1 loaded, 0 failed,
// 2 loading, 3 unknown); nothing for any other result, which leaves the bar.
std::optional<int> CodeOfLoadResult(MonitorBar bar, uint8_t result);

}  // namespace configurator
