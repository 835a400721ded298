/*
 * Classifies files found in ExportDir by name and works out which scale a data file is for.
 * KindOfExportFile sorts names into kinds. DeviceKeyOf strips the FileMask prefix, then reads
 * either a device number or a dotted address from what follows the first closing brace.
 * CompleteLabelFormatGroup rebuilds the three names of a label format group and checks the
 * directory for two of them.
 */
#include "service/import/ImportFileName.h"

#include <cctype>
#include <string>
#include <system_error>
#include <vector>

namespace importfile {
namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsLabelFormatName(std::string_view name) {
  return name.starts_with("f34") || name.starts_with("f38") || name.starts_with("f35");
}

std::string AfterFirstClosingBrace(std::string text) {
  size_t brace = text.find('}');
  if (brace != std::string::npos) text.erase(0, brace + 1);
  return text;
}

// The device number at the end of the name before its first ".": up to three digits.
std::string DeviceNumberKey(const std::string& name) {
  // Example: plu0091.txt gives base plu0091, last digits 091 and key "91". A base ending in no
  // digit gives "0". With no dot the whole name is the base.
  std::string_view base = std::string_view(name).substr(0, name.find('.'));
  size_t digits = 0;
  while (digits < 3 && digits < base.size() && IsDigit(base[base.size() - 1 - digits])) ++digits;
  int number = 0;
  for (char c : base.substr(base.size() - digits)) number = number * 10 + (c - '0');
  return std::to_string(number);
}

std::vector<std::string> SplitAtDotsAndBlanks(std::string_view text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.' || c == ' ') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// A name such as plu192_168_0_15.txt carries the whole address.
DeviceKey AddressKey(const std::string& name) {
  // Worked case: plu192_168_0_15.txt becomes plu192.168.0.15.txt and splits into plu192, 168, 0,
  // 15, txt, giving key 15 and address 192.168.0.15. The first octet keeps only the digits among
  // the last three characters of the first part.
  std::string dotted = name;
  for (char& c : dotted) {
    if (c == '_') c = '.';
  }
  auto parts = SplitAtDotsAndBlanks(AfterFirstClosingBrace(dotted));
  // With fewer than four parts, the name itself serves as both key and address.
  if (parts.size() < 4) return {name, name};
  std::string firstOctet;
  for (char c :
       std::string_view(parts[0]).substr(parts[0].size() - std::min<size_t>(3, parts[0].size()))) {
    if (IsDigit(c)) firstOctet += c;
  }
  return {parts[3], firstOctet + "." + parts[1] + "." + parts[2] + "." + parts[3]};
}

}  // namespace

ExportFileKind KindOfExportFile(std::string_view name) {
  // The checks run in this order, so img1.xml counts as a picture and f34a.xml as a keyboard
  // layout. Only THUMBS.DB ignores case.
  if (EqualsIgnoringCase(name, "THUMBS.DB")) return ExportFileKind::kIgnored;
  if (name.starts_with("img")) return ExportFileKind::kPictureTcp;
  if (name.ends_with(".xml")) return ExportFileKind::kKeyboardLayout;
  if (IsLabelFormatName(name)) return ExportFileKind::kLabelFormat;
  return ExportFileKind::kData;
}

bool IsFtpPictureFile(std::string_view name) {
  return name.ends_with(".jpg") || name.ends_with(".JPG") || name.ends_with(".bmp") ||
         name.ends_with(".BMP");
}

DeviceKey DeviceKeyOf(std::string_view name, std::string_view namePrefix, bool usePrefix) {
  // The text all anywhere in the name, checked before the prefix is removed, sends the file to
  // every device.
  if (name.find(kAllDevices) != std::string_view::npos) return {std::string(kAllDevices), ""};
  std::string rest(name);
  if (!namePrefix.empty()) {
    size_t prefix = rest.find(namePrefix);
    if (prefix != std::string::npos) rest.erase(prefix, namePrefix.size());
  }
  if (usePrefix) return {DeviceNumberKey(AfterFirstClosingBrace(rest)), ""};
  return AddressKey(rest);
}

std::optional<LabelFormatGroup> CompleteLabelFormatGroup(std::string_view name,
                                                         const std::filesystem::path& exportDir) {
  if (!IsLabelFormatName(name)) return std::nullopt;
  std::string_view rest = name.substr(3);
  LabelFormatGroup group{"f34" + std::string(rest), "f38" + std::string(rest),
                         "f35" + std::string(rest)};
  std::error_code error;
  // Only the f34 and f38 files must exist; the f35 file is named but not checked. With the
  // error_code form, a failed check does not throw and counts as missing.
  if (!std::filesystem::exists(exportDir / group.f34, error) ||
      !std::filesystem::exists(exportDir / group.f38, error)) {
    return std::nullopt;
  }
  return group;
}

}  // namespace importfile
