#pragma once

#include <cstdint>
#include <string>

namespace configurator {

// What the packers page hands to the packer link: the login and folders of the
// packers' report files and the four codes of their labels. Texts are
// Windows-1251, as the settings file holds them.
struct PackerSettings {
  std::string user;
  std::string password;
  std::string exportFolder;
  std::string logoFolder;
  uint8_t labelWidth = 0;  // millimetres
  uint8_t barcodeFormat = 0;
  uint8_t labelFormat = 0;
  uint8_t ingredientFont = 0;

  bool operator==(const PackerSettings&) const = default;
};

}  // namespace configurator
