/*
 * Builds the scale's keyboard records one at a time: each Make method clears the hex text, sets
 * the data file, appends fixed-width fields and reports whether they fit. RecordBytes then turns
 * the last record made into a packet of command, file and record bytes. The code page, chosen once
 * from the device type or given directly, applies to names and picture paths alike, and every Make
 * call overwrites the record before it.
 */
#include "service/scalelink/KeyRecords.h"

#include <algorithm>

#include "common/CodePages.h"
#include "scaleproto/PicturePathRecord.h"
#include "scaleproto/ScaleConnection.h"

namespace scalelink {
namespace {

constexpr int kKeyRecordLength = 85;
constexpr int kKeyPluRecordLength = 242;
constexpr int kKeyLinkLength = 10;
constexpr size_t kNameDigits = 64;
constexpr uint8_t kGroupKind = 0x20;
constexpr uint8_t kGroupStyle = 0x04;
constexpr uint8_t kTareKind = 0x26;

}  // namespace

TRecords::TRecords(int deviceType)
    : coding_(deviceType == 5 ? TextCoding::kIso8859_5 : TextCoding::kCp866) {}

// Every record begins here, so the file byte and the hex text always belong to the same record.
void TRecords::Start(uint8_t file) {
  file_ = file;
  hex_.Clear();
}

int TRecords::Conversion() const {
  return coding_ == TextCoding::kIso8859_5 ? common::kWin1251ToIso : common::kWin1251ToCp866;
}

std::string TRecords::Coded(std::string_view text) const {
  return common::ConvertCyrillic(text, Conversion());
}

void TRecords::Name(const std::string& name) {
  std::string digits = StrToHex(Coded(name));
  // resize pads a short name with '0' and cuts a long one, so the name field is always 64 digits
  // wide.
  digits.resize(kNameDigits, '0');
  hex_.Digits(digits);
}

bool TRecords::MakeGroupRecord(const TGroupInfo& group, int32_t offset) {
  Start(kFileKeys);
  const int32_t parent = ScaleGroupNumber(group.Parent);
  // Group 3 under parent 12: ScaleGroupNumber gives 32, so 32*1000+3-1001 = 31002; top-level group
  // 5 gives 5+9999 = 10004.
  hex_.Decimal(group.Parent > 0 ? parent * 1000 + group.Number - 1001 : group.Number + 9999, 8);
  hex_.Hex(kKeyRecordLength, 4);
  hex_.Decimal(group.Number + offset, 8);
  hex_.Hex(kGroupKind, 2);
  hex_.Hex(1, 2);
  Name(group.Name);
  hex_.Digits(std::string(8, '0'));
  hex_.Digits(std::string(kNameDigits, '0'));
  hex_.Hex(kGroupStyle, 2);
  hex_.Hex(group.PictureIndex, 2);
  return hex_.Fits();
}

bool TRecords::MakeKeyRecord(const TPluInfo& key) {
  // Group 12, position 4 gives (32-1)*1000+4 = 31004; a group key's number is the group it opens,
  // mapped the same way.
  return KeyRecord((ScaleGroupNumber(key.GroupNumber) - 1) * 1000 + key.Position,
                   key.IsGroupKey ? ScaleGroupNumber(key.PluNumber) : key.PluNumber,
                   key.IsGroupKey ? kGroupKind : 0, key);
}

bool TRecords::MakeTareKeyRecord(const TPluInfo& key) {
  // Tare keys skip ScaleGroupNumber: group 2, position 5 gives 2000+5-1000 = 1005.
  return KeyRecord(key.GroupNumber * 1000 + key.Position - 1000, key.PluNumber, kTareKind, key);
}

bool TRecords::KeyRecord(int32_t recordNumber, int32_t number, uint8_t kind, const TPluInfo& key) {
  Start(kFileKeys);
  hex_.Decimal(recordNumber, 8);
  hex_.Hex(kKeyRecordLength, 4);
  hex_.Decimal(number, 8);
  hex_.Hex(kind, 2);
  hex_.Hex(1, 2);
  Name(key.Name);
  hex_.Digits(std::string(8, '0'));
  hex_.Digits(std::string(kNameDigits, '0'));
  hex_.Hex(0, 2);
  hex_.Hex(key.Attribute, 2);
  return hex_.Fits();
}

bool TRecords::MakeKeyPluRecord(const TPluInfo& key, int32_t pictureNumber) {
  Start(kFileKeyPlus);
  hex_.Decimal(key.PluNumber, 8);
  hex_.Hex(kKeyPluRecordLength, 4);
  hex_.Decimal(pictureNumber, 4);
  // Flags, the name (empty here), two blank text blocks and the tail.
  hex_.Digits(std::string(16 + kNameDigits + 160 + 160 + 66 + 2, '0'));
  // The 16 digits of number, length and picture plus 468 zeros make 484 digits, the 242 bytes of
  // kKeyPluRecordLength.
  return hex_.Fits();
}

bool TRecords::MakeKeyLink(int32_t pluNumber, int32_t keyNumber) {
  Start(kFileKeyLinks);
  hex_.Decimal(keyNumber, 8);
  hex_.Hex(kKeyLinkLength, 4);
  hex_.Decimal(pluNumber, 8);
  hex_.Digits("00");
  return hex_.Fits();
}

bool TRecords::MakePicturePathRecord(int32_t pictureNumber, std::string_view pictureFile) {
  Start(kFileKeyPictures);
  const auto record = PicturePathRecord(pictureNumber, pictureFile, Conversion());
  // No Fits check here; when PicturePathRecord gives nothing, the hex text stays as Start left it,
  // empty.
  if (!record) return false;
  hex_.Digits(*record);
  return true;
}

std::span<const uint8_t> TRecords::RecordBytes() {
  const std::string& hex = hex_.Str();
  // The record length is read back from digits 8 to 11, high byte first; a text shorter than the
  // header gives 0 and a packet of command and file only.
  size_t recordLength = hex.size() < 12
                            ? 0
                            : size_t{HexPairToByte(std::string_view(hex).substr(8, 2))} << 8 |
                                  HexPairToByte(std::string_view(hex).substr(10, 2));
  // A key record of length 85 gives 87 bytes; its 164 digits fill 82 of them and the last 3 stay
  // zero. Capped at the buffer size.
  size_t length = std::min(recordLength + 2, buffer_.size());
  std::fill_n(buffer_.begin(), length, 0);
  buffer_[0] = kCommandWrite;
  buffer_[1] = file_;
  HexToBytes(hex, std::span(buffer_).subspan(2, length - 2));
  return std::span(buffer_).first(length);
}

}  // namespace scalelink
