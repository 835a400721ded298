#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scaleproto/HexRecord.h"
#include "scaleproto/PicturePathRecord.h"

namespace scalelink {

inline constexpr uint8_t kFileKeys = 0x41;
inline constexpr uint8_t kFileKeyPictures = kFilePicturePaths;
inline constexpr uint8_t kFileKeyPlus = 0xA5;
inline constexpr uint8_t kFileKeyLinks = 0xDF;

// A group's number on the scale: from 11 on, groups sit 20 numbers higher.
inline int32_t ScaleGroupNumber(int32_t number) {
  return number >= 11 ? number + 20 : number;
}

// A keyboard group: a page of keys, possibly inside another group.
struct TGroupInfo {
  std::string Name{};  // Windows-1251
  int32_t Number = 0;
  int32_t Parent = 0;  // 0: top level
  int32_t Unused = 0;
  int32_t PictureIndex = 0;  // 11, 12, ... for groups with a picture, else 0
  std::string PictureFile{};
};

// A key on a group's page: a PLU, or a key that opens another group.
struct TPluInfo {
  std::string Name{};  // Windows-1251
  std::string SecondText{};
  int32_t SortNumber = 0;
  int32_t PluNumber = 0;    // the PLU, or the group a group key opens
  int32_t GroupNumber = 0;  // the group the key sits on
  int32_t Position = 0;     // 1, 2, ... within the group
  std::string PictureFile{};
  bool IsGroupKey = false;
  int32_t ButtonNumber = 0;
  int32_t Attribute = 0;
};

// Builds the keyboard records one at a time, as hex text and as the bytes of
// the packet (command, file, record).
class TRecords {
 public:
  static constexpr size_t kBufferSize = 10240;

  // The code page a scale shows names and picture paths in; texts come in Windows-1251.
  enum class TextCoding { kIso8859_5, kCp866 };

  // Device type 5 shows names in ISO 8859-5, the others in cp866.
  explicit TRecords(int deviceType);
  explicit TRecords(TextCoding coding) : coding_(coding) {}

  // Each makes the record's hex text; false when a number does not fit its
  // digits, and the record must not be sent.
  bool MakeGroupRecord(const TGroupInfo& group, int32_t offset);
  bool MakeKeyRecord(const TPluInfo& key);
  // A tare key of the two-group keyboard: a key record with its own numbering and kind.
  bool MakeTareKeyRecord(const TPluInfo& key);
  // pictureNumber: the picture path record the key shows, 0 for none.
  bool MakeKeyPluRecord(const TPluInfo& key, int32_t pictureNumber = 0);
  bool MakeKeyLink(int32_t pluNumber, int32_t keyNumber);
  // The path of a key's picture on a Linux-based scale, under the record number pictureNumber.
  bool MakePicturePathRecord(int32_t pictureNumber, std::string_view pictureFile);
  void SetTextCoding(TextCoding coding) { coding_ = coding; }

  const std::string& Hex() const { return hex_.Str(); }
  // The packet of the record last made: F1, the file, then record length
  // bytes of the record, zero-filled past its digits.
  std::span<const uint8_t> RecordBytes();

 private:
  void Start(uint8_t file);
  void Name(const std::string& name);
  int Conversion() const;
  std::string Coded(std::string_view text) const;
  bool KeyRecord(int32_t recordNumber, int32_t number, uint8_t kind, const TPluInfo& key);

  TextCoding coding_;
  uint8_t file_ = 0;
  HexRecordText hex_;
  std::array<uint8_t, kBufferSize> buffer_{};
};

}  // namespace scalelink
