/*
 * Turns an ini-like description into a ConfigurationBlock. Two tables map ini keys to member
 * pointers of the block and of each device. A SectionReader walks a table for one section and
 * converts each present value to the member's type with a range check. Lists such as addresses and
 * pictures are split and checked separately, then copied into fixed-size arrays. All readers write
 * into one shared reason string that keeps only the first fault, so ReadBlockDescription succeeds
 * exactly when that string is still empty at the end.
 */
#include "tools/zevra-link/BlockDescription.h"

#include <variant>
#include <vector>

#include "link/Version.h"
#include "platform/IniFile.h"

namespace zevralink {
namespace {

using linkformat::BlockDevice;
using linkformat::ConfigurationBlock;

// Only these four member types can be listed; a table entry for a member of any other type does
// not compile, because it would fit no alternative of the variant.
template <class Owner>
using Member =
    std::variant<bool Owner::*, uint8_t Owner::*, uint16_t Owner::*, std::string Owner::*>;

template <class Owner>
struct Field {
  const char* key;
  Member<Owner> member;
};

// Keys are matched exactly as spelled here. Fields reads them in table order, so when several
// values are wrong, the fault reported is the one that comes first in this table, not in the file.
const Field<ConfigurationBlock> kBlockFields[] = {
    {"DigitsRangeON", &ConfigurationBlock::digitsRangeOn},
    {"DigitsAmount", &ConfigurationBlock::digitsAmount},
    {"AlphaRangeON", &ConfigurationBlock::alphaRangeOn},
    {"SM5500SortAlpha", &ConfigurationBlock::sm5500SortAlpha},
    {"SM5500ShowButtonNumber", &ConfigurationBlock::sm5500ShowButtonNumber},
    {"SM5500ButtonNumberSize", &ConfigurationBlock::sm5500ButtonNumberSize},
    {"MonitorPictures", &ConfigurationBlock::monitorPictures},
    {"LoadPrice2", &ConfigurationBlock::loadPrice2},
    {"ImageNumberEnabled", &ConfigurationBlock::imageNumberEnabled},
    {"Img10", &ConfigurationBlock::img10},
    {"DelUnloadedFiles", &ConfigurationBlock::delUnloadedFiles},
    {"UseConfigurator", &ConfigurationBlock::useConfigurator},
    {"AllUnloadedToBad", &ConfigurationBlock::allUnloadedToBad},
    {"DaysForLog", &ConfigurationBlock::daysForLog},
    {"DaysForBad", &ConfigurationBlock::daysForBad},
    {"Reserved1", &ConfigurationBlock::reserved1},
    {"ClearLabels", &ConfigurationBlock::clearLabels},
    {"FtpTimeout", &ConfigurationBlock::ftpTimeout},
    {"LoadDravoTare", &ConfigurationBlock::loadDravoTare},
    {"SyncTimeWhenLoading", &ConfigurationBlock::syncTimeWhenLoading},
    {"IngrAutoFormat", &ConfigurationBlock::ingrAutoFormat},
    {"ShopNameAligment", &ConfigurationBlock::shopNameAlignment},
    {"LoadSN", &ConfigurationBlock::loadShopName},
    {"PluInBarcode", &ConfigurationBlock::pluInBarcode},
    {"VerInterval", &ConfigurationBlock::verInterval},
    {"BarcodeFormat", &ConfigurationBlock::barcodeFormat},
    {"BarcodeFormatPiece", &ConfigurationBlock::barcodeFormatPiece},
    {"LFormatKG", &ConfigurationBlock::lFormatKG},
    {"LFormatKGNoPrice2", &ConfigurationBlock::lFormatKGNoPrice2},
    {"LFormatKGNoPrice2_PDateOn", &ConfigurationBlock::lFormatKGNoPrice2PDateOn},
    {"LFormatKG_PDateOn", &ConfigurationBlock::lFormatKGPDateOn},
    {"LFormat100G", &ConfigurationBlock::lFormat100G},
    {"LFormat100G_PDateOn", &ConfigurationBlock::lFormat100GPDateOn},
    {"LFormat100GNoPrice2_PDateOn", &ConfigurationBlock::lFormat100GNoPrice2PDateOn},
    {"LFormat100GNoPrice2", &ConfigurationBlock::lFormat100GNoPrice2},
    {"LabelWidth", &ConfigurationBlock::labelWidth},
    {"m_iNameAlgorithm", &ConfigurationBlock::nameAlgorithm},
    {"TextToOEM", &ConfigurationBlock::textToOem},
    {"LongBarCode", &ConfigurationBlock::longBarcode},
    {"ImportType", &ConfigurationBlock::importType},
    {"USEPREFIX", &ConfigurationBlock::usePrefix},
    {"startLoadStatus", &ConfigurationBlock::startLoadStatus},
    {"secondLoadText", &ConfigurationBlock::secondLoadText},
    {"ExportDir", &ConfigurationBlock::exportDir},
    {"LogoDir", &ConfigurationBlock::logoDir},
    {"FileMask", &ConfigurationBlock::fileMask},
    {"BarPrefix", &ConfigurationBlock::barPrefix},
};

// Device keys live in [DeviceN] sections. BarcodeFormat and BarcodeFormatPiece also appear in the
// block table, but each table is read against its own section and owner.
const Field<BlockDevice> kDeviceFields[] = {
    {"Number", &BlockDevice::number},
    {"Type", &BlockDevice::type},
    {"LoadLables", &BlockDevice::loadLabels},
    {"IngrFontSize", &BlockDevice::ingrFontSize},
    {"MessFontSize", &BlockDevice::messFontSize},
    {"IngrRowCount", &BlockDevice::ingrRowCount},
    {"LoadSpecMess", &BlockDevice::loadSpecMess},
    {"PluRange", &BlockDevice::frozenProducts},
    {"TcpFtp", &BlockDevice::tcpFtpMode},
    {"DeviceTare", &BlockDevice::deviceTare},
    {"BarcodeFormat", &BlockDevice::barcodeFormat},
    {"BarcodeFormatPiece", &BlockDevice::barcodeFormatPiece},
    {"UseByInDays", &BlockDevice::useByInDays},
    {"ConstBarcode", &BlockDevice::constBarcode},
};

// A reader of one section that keeps the first fault.
class SectionReader {
 public:
  // reason is held by reference and shared by every reader of one description; the caller must
  // keep it alive for as long as the reader is used.
  SectionReader(const platform::IniFile& ini, std::string section, std::string& reason)
      : ini_(ini), section_(std::move(section)), reason_(reason) {}

  template <class Owner, size_t N>
  void Fields(const Field<Owner> (&fields)[N], Owner& owner) {
    for (const auto& field : fields) {
      // An absent key is skipped, so the member keeps whatever value the owner already had.
      if (!ini_.ValueExists(section_, field.key)) continue;
      // The lambda is instantiated for each pointer type, and overload resolution picks the string
      // Read or the numeric template from the member's type.
      std::visit([&](auto member) { Read(field.key, owner.*member); }, field.member);
    }
  }

  // Numbers separated by a character, each within [low, high].
  std::vector<int> Numbers(const char* key, char separator, int low, int high) {
    std::vector<int> numbers;
    std::string text = ini_.ReadString(section_, key, "");
    size_t start = 0;
    // Empty text gives no numbers. With start <= size, the piece after the last separator is still
    // read: "127.0.7" yields 127, 0 and 7.
    while (!text.empty() && start <= text.size()) {
      size_t end = text.find(separator, start);
      if (end == std::string::npos) end = text.size();
      int value = 0;
      if (!platform::ParseIniInteger(text.substr(start, end - start), value) || value < low ||
          value > high) {
        // A faulty piece is reported but still appended, so the count seen by Assign stays the
        // number of pieces.
        Fault(key, "takes numbers from " + std::to_string(low) + " to " + std::to_string(high));
      }
      numbers.push_back(value);
      start = end + 1;
    }
    return numbers;
  }

  void Fault(const std::string& key, const std::string& why) {
    // Only the first fault is kept; later ones are ignored so that the message names the earliest
    // problem.
    if (reason_.empty()) reason_ = "[" + section_ + "] " + key + " " + why;
  }

 private:
  // Strings are taken as read, with no check.
  void Read(const char* key, std::string& value) { value = ini_.ReadString(section_, key, ""); }
  template <class Number>
  void Read(const char* key, Number& value) {
    // The limit follows the member type: 1 for bool, 255 for uint8_t, 65535 for uint16_t.
    // DaysForLog=256 therefore fails with "takes a number from 0 to 255", and USEPREFIX=yes fails
    // to parse.
    constexpr int high = std::is_same_v<Number, bool>      ? 1
                         : std::is_same_v<Number, uint8_t> ? 255
                                                           : 65535;
    int number = -1;
    if (!platform::ParseIniInteger(ini_.ReadString(section_, key, ""), number) || number < 0 ||
        number > high) {
      // On a fault the member is left unchanged.
      return Fault(key, "takes a number from 0 to " + std::to_string(high));
    }
    value = static_cast<Number>(number);
  }

  const platform::IniFile& ini_;
  std::string section_;
  std::string& reason_;
};

template <size_t N>
void Assign(const std::vector<int>& numbers, std::array<uint8_t, N>& target, SectionReader& reader,
            const char* key) {
  // An absent or empty key leaves the array's defaults untouched.
  if (numbers.empty()) return;
  // The count must match the array exactly: IPPrefix=127.0 gives 2 numbers against a 3-element
  // array and is reported as "takes 3 numbers".
  if (numbers.size() != N) return reader.Fault(key, "takes " + std::to_string(N) + " numbers");
  for (size_t i = 0; i < N; ++i) target[i] = static_cast<uint8_t>(numbers[i]);
}

}  // namespace

bool ReadBlockDescription(const std::filesystem::path& path, ConfigurationBlock& block,
                          std::string& reason) {
  // This check runs before reason is cleared, so a missing file overwrites reason with its own
  // message.
  if (!std::filesystem::is_regular_file(path)) {
    reason = "no description at " + path.string();
    return false;
  }
  platform::IniFile ini(path);
  reason.clear();
  SectionReader common(ini, "Block", reason);
  common.Fields(kBlockFields, block);
  // Version goes through VersionFromText rather than the tables, since it is text rather than a
  // number.
  if (ini.ValueExists("Block", "Version")) {
    block.configuratorVersion = linkformat::VersionFromText(ini.ReadString("Block", "Version", ""));
  }
  Assign(common.Numbers("IPPrefix", '.', 0, 255), block.ipPrefix, common, "IPPrefix");
  Assign(common.Numbers("SNFONT", ';', 0, 255), block.shopNameFonts, common, "SNFONT");
  // AlphaGroups takes any count of numbers and appends them to what alphaGroups already holds.
  for (int group : common.Numbers("AlphaGroups", ';', 0, 255)) {
    block.alphaGroups.push_back(static_cast<uint8_t>(group));
  }
  if (ini.ValueExists("Block", "OptionalFields")) {
    // OptionalFields is read without a range check.
    block.optionalFields = ini.ReadInteger("Block", "OptionalFields", 3);
  }
  // Devices are rebuilt from the file, never added to ones the block already had.
  block.devices.clear();
  // Sections are numbered from 1 and reading stops at the first missing number, so with Device1,
  // Device2 and Device4 only two devices are read.
  for (int i = 1; ini.SectionExists("Device" + std::to_string(i)); ++i) {
    SectionReader device(ini, "Device" + std::to_string(i), reason);
    BlockDevice& d = block.devices.emplace_back();
    device.Fields(kDeviceFields, d);
    Assign(device.Numbers("Address", '.', 0, 255), d.address, device, "Address");
    // Pictures accept -1 as well as 0 to 255.
    auto pictures = device.Numbers("Pictures", ';', -1, 255);
    // Entries beyond the array's size are reported and dropped; the ones that fit are still
    // copied.
    if (pictures.size() > d.pictures.size()) device.Fault("Pictures", "takes at most 11 numbers");
    for (size_t k = 0; k < pictures.size() && k < d.pictures.size(); ++k)
      d.pictures[k] = pictures[k];
  }
  // Success means no reader recorded a fault anywhere in the file.
  return reason.empty();
}

}  // namespace zevralink
