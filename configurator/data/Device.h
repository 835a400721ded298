#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/IniFile.h"

// One device of the registry and its section [Device<IP>] of CZevraSimple.ini.
namespace configurator {

class TDevices;

// What the properties dialog edits; the initial values are those taken when a key is missing.
struct DeviceFields {
  std::string name;  // Windows-1251
  int deviceType = 0;
  int patternIndex = 0;
  int logoIndex = 0;
  // Entries 0..9: the number in the device of library picture 1..10, -1 when not
  // loaded; entry 10: 1 when all pictures are loaded, else -1.
  std::array<int, 11> pictIndex{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int layoutNumber = -1;
  int useByType = 0;  // 0 days, 1 hours
  int barcodeType = 5;
  int barcodeTypePiece = 5;
  bool specBarcode = false;
  std::string ip;
  bool loadLabels = true;
  int ingrRowCount = 7;
  int ingrFontSize = 0;
  int messFontSize = 0;
  bool loadspecMess = true;
  int frozenProducts = 0;
  int tcpFtpMode = 0;  // 0 TCP, 1 FTP
  bool deviceTare = false;
  bool new5800Format = true;

  bool operator==(const DeviceFields&) const = default;
};

inline constexpr const char* kDeviceSectionPrefix = "Device";
inline std::string DeviceSection(const std::string& ip) {
  return kDeviceSectionPrefix + ip;
}

// The keys of a section, in the order they are written: visit(key, value) with
// a std::string, int, bool or the picture array.
template <class Visitor>
void VisitDeviceKeys(Visitor&& visit, DeviceFields& d) {
  visit("Name", d.name);
  visit("DeviceType", d.deviceType);
  visit("PatternIndex", d.patternIndex);
  visit("LogoIndex", d.logoIndex);
  visit("PictIndex", d.pictIndex);
  visit("LayoutNumber", d.layoutNumber);
  visit("UseByType", d.useByType);
  visit("BarcodeType", d.barcodeType);
  visit("BarcodeTypePiece", d.barcodeTypePiece);
  visit("SpecBarcode", d.specBarcode);
  visit("IP", d.ip);
  visit("LoadLables", d.loadLabels);
  visit("IngrRowCount", d.ingrRowCount);
  visit("IngrFontSize", d.ingrFontSize);
  visit("MessFontSize", d.messFontSize);
  visit("LoadspecMess", d.loadspecMess);
  visit("FrozenProducts", d.frozenProducts);
  visit("TcpFtpMode", d.tcpFtpMode);
  visit("DeviceTare", d.deviceTare);
  visit("New5800Format", d.new5800Format);
}

// The "PictIndex" text: each of the eleven values followed by ";".
std::string PictIndexText(const std::array<int, 11>& pictIndex);
// Reads a "PictIndex" text; false when an item but the last is not a number.
// Items missing at the end stay -1.
bool ParsePictIndex(std::string_view text, std::array<int, 11>& pictIndex);

// Reads every key of the section with its missing value.
DeviceFields ReadDeviceSection(const platform::IniFile& ini, const std::string& section);
// Replaces the section of fields.ip with all keys; throws IniError.
void WriteDeviceSection(platform::IniFile& ini, DeviceFields fields);

class TDevice {
 public:
  TDevice(TDevices& owner, DeviceFields fields, int64_t ipNumber);

  const DeviceFields& Fields() const { return fields_; }
  const std::string& Name() const { return fields_.name; }
  const std::string& IP() const { return fields_.ip; }
  int DeviceType() const { return fields_.deviceType; }
  uint8_t Number() const;
  int64_t IpNumber() const { return ipNumber_; }
  TDevices& Owner() const { return *owner_; }

  // Writes the section in one step; false when the file could not be written.
  bool WriteSection() const;
  // Takes every field but the type; writes the section under the new IP first
  // and only then erases the old one, so a failed write loses nothing. False
  // (and the device unchanged) when the IP is not an address or the write failed.
  bool UpdateFrom(const DeviceFields& fields);

  std::string ModelName() const;  // UTF-8
  std::string PatternName() const;
  // "не определено" (Windows-1251) outside slots 0..5.
  std::string LogoName() const;

 private:
  TDevices* owner_;
  DeviceFields fields_;
  int64_t ipNumber_;
};

}  // namespace configurator
