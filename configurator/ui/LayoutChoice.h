#pragma once

#include <string>

namespace configurator::ui {

// A keyboard layout that a device may be given.
struct LayoutChoice {
  int id = 0;
  std::string name;  // Windows-1251
};

}  // namespace configurator::ui
