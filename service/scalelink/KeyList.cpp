/*
 * Parses keyboard list lines into groups and keys and delivers them either as scale records over
 * the connection or, in FTP mode, as CSV lines appended to the group and key files.
 * TransmitKeyList runs the steps in order: clearing the scale's key files when needed, parsing
 * every line into groups_ and keys_, renumbering groups, sending groups, then the optional search
 * group or name sort, and sending keys. Renumbering fills newNumbers_ and subGroups_, which
 * SendKeys reads to place each key; ParseKey fills the picture maps used by UploadPictures. The
 * first failing step ends the transfer with its code.
 */
#include "service/scalelink/KeyList.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "common/CodePages.h"
#include "common/Cp1251.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

using runtime::kLogError;
using runtime::kLogMain;
using runtime::kLogTrace;

const std::string kIndent(24, ' ');
// Group number of the search group line written in FTP mode when searchGroup5800 is 1.
constexpr int32_t kSearchGroup = 100;

// Empty fields are kept: "a,,b" gives "a", "", "b", and an empty line one empty field; the views
// point into line.
std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t at = line.find(separator); at != std::string_view::npos;
       at = line.find(separator, start)) {
    fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Throws so that a bad number anywhere in a line is caught by ParseKeyboardLine and fails only
// that line.
int32_t Number(std::string_view field) {
  auto value = importfile::ReadInteger(field);
  if (!value)
    throw std::invalid_argument("'" + std::string(field) + "' is not a valid integer value");
  return *value;
}

// ё and Ё have no letter of their own on the scale's keys.
std::string WithoutYo(std::string text) {
  // Swaps the Windows-1251 bytes of ё and Ё for those of е and Е.
  std::replace(text.begin(), text.end(), '\xB8', '\xE5');
  std::replace(text.begin(), text.end(), '\xA8', '\xC5');
  return text;
}

// Latin and basic Cyrillic capitals (U+0410-U+042F) move up by 32, and Ё maps to ё; other code
// points are unchanged.
char32_t LowerLetter(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'\u0410' && c <= U'\u042F')) return c + 32;
  if (c == U'\u0401') return U'\u0451';
  return c;
}

}  // namespace

// Compares Unicode code points after lowering, so ё (U+0451) sorts after я (U+044F); stable_sort
// keeps equal names in file order.
bool KeyNameBefore(const TPluInfo& a, const TPluInfo& b) {
  return std::lexicographical_compare(
      a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(), [](char x, char y) {
        return LowerLetter(common::Cp1251ToUnicode(static_cast<uint8_t>(x))) <
               LowerLetter(common::Cp1251ToUnicode(static_cast<uint8_t>(y)));
      });
}

// Cuts at a word boundary: "Milk fresh" with length 4 gives "Milk" (a space at the cut), with
// length 6 also "Milk" (last space before the cut); a first word longer than length gives an empty
// name, and length below 1 keeps the name whole.
std::string PlcShortName(std::string_view name, int length) {
  if (length < 1 || name.size() <= static_cast<size_t>(length)) return std::string(name);
  const size_t limit = static_cast<size_t>(length);
  if (name[limit] == ' ') return std::string(importfile::Trim(name.substr(0, limit)));
  size_t space = name.substr(0, limit).rfind(' ');
  if (space == std::string_view::npos) return {};
  return std::string(importfile::Trim(name.substr(0, space)));
}

std::string KeyCsvText(std::string line, bool textToOem) {
  return textToOem ? common::AnsiToOem(WithoutYo(std::move(line))) : line;
}

// "a.bmp" passes; "dir/a.bmp", "C:a.bmp", "..x" and "." do not.
bool IsBareFileName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name != ".";
}

KeyListTransmitter::KeyListTransmitter(ScaleConnection& link, const KeyListSettings& settings,
                                       const CsvFileSet* files)
    : link_(link), settings_(settings), files_(files), records_(link.Traits().deviceType) {}

void KeyListTransmitter::LogLine(std::string_view text, int level) const {
  link_.Logger().Raw(kIndent + std::string(text), level);
}

// With textToOem set, names stay as read apart from ё; otherwise they are read as CP866, with two
// bytes remapped before conversion to Windows-1251.
std::string KeyListTransmitter::NameText(std::string_view text) const {
  if (settings_.textToOem) return WithoutYo(std::string(text));
  std::string cp866(text);
  std::replace(cp866.begin(), cp866.end(), '\xF1', '\xA5');
  std::replace(cp866.begin(), cp866.end(), '\xF0', '\x85');
  return common::ConvertCyrillic(cp866, common::kCp866ToWin1251);
}

// An empty field means no picture; a path is logged and dropped, but the line is still accepted.
std::string KeyListTransmitter::PictureName(std::string_view field, std::string_view line) const {
  std::string name(importfile::Trim(field));
  if (name.empty() || IsBareFileName(name)) return name;
  LogLine("Имя картинки не принято (допустимо только имя файла):" + common::Cp1251ToUtf8(line),
          kLogError);
  return {};
}

bool KeyListTransmitter::CreateKeyUploadRecord(std::string_view line) {
  return ParseKeyboardLine(line);
}

// Fields 1 and 2 choose the line: field 1 zero and field 2 non-zero is a group line (number,
// parent, name, optional picture); both non-zero is a key line (PLU, group, button, name,
// picture). Any other pair is logged as an error, and field 0 is never read.
bool KeyListTransmitter::ParseKeyboardLine(std::string_view line) {
  const std::string text = common::Cp1251ToUtf8(line);
  try {
    std::vector<std::string_view> fields = SplitFields(line, settings_.separator);
    if (fields.size() < 5) {
      LogLine("Ошибка в строке (количество полей < 5):" + text, kLogError);
      return false;
    }
    const int32_t a = Number(fields[1]);
    const int32_t b = Number(fields[2]);
    if (a == 0 && b != 0) return ParseGroup(fields, line);
    if (a != 0 && b != 0) return ParseKey(fields, line);
    LogLine("Ошибка в строке:" + text, kLogError);
    return false;
  } catch (const std::exception& e) {
    link_.Logger().Raw(std::string("Error:") + e.what() + " ,ParseKeyboardLine, line:" + text,
                       kLogMain);
    return false;
  }
}

bool KeyListTransmitter::ParseGroup(const std::vector<std::string_view>& fields,
                                    std::string_view line) {
  if (fields.size() != 5 && fields.size() != 6) {
    LogLine("Ошибка в строке (количество полей должно быть 5 или 6):" + common::Cp1251ToUtf8(line),
            kLogError);
    return false;
  }
  TGroupInfo group;
  group.Name = NameText(fields[4]);
  group.Number = Number(fields[2]);
  group.Parent = Number(fields[3]);
  if (fields.size() == 6) {
    group.PictureFile = PictureName(fields[5], line);
    // The running number counts every group line with a picture, as the scale's files do.
    group.PictureIndex = nextPictureIndex_++;
  }
  groups_.push_back(std::move(group));
  return true;
}

bool KeyListTransmitter::ParseKey(const std::vector<std::string_view>& fields,
                                  std::string_view line) {
  if (fields.size() != 6) {
    LogLine("Ошибка в строке (количество полей = 6):" + common::Cp1251ToUtf8(line), kLogError);
    return false;
  }
  TPluInfo key;
  key.Name = NameText(fields[4]);
  key.PluNumber = Number(fields[1]);
  key.GroupNumber = Number(fields[2]);
  // Counts key lines per original group in file order: the third key of group 5 gets position 3;
  // SendKeys may renumber it later.
  key.Position = ++keysInGroup_[key.GroupNumber];
  key.ButtonNumber = Number(fields[3]);
  key.PictureFile = PictureName(fields[5], line);
  // A picture for a PLU that is not positive is logged and not registered, but the key is kept.
  if (!key.PictureFile.empty() && key.PluNumber <= 0) {
    LogLine("Картинка не передаётся: номер PLU не является положительным числом:" +
                common::Cp1251ToUtf8(line),
            kLogError);
  } else if (!key.PictureFile.empty()) {
    // The PLU number names the picture on the scale: only its decimal form is used.
    const std::string plu = std::to_string(key.PluNumber);
    pluPictures_.Set(plu, key.PictureFile);
    buttonNumbers_.Set(plu, importfile::Trim(fields[3]));
  }
  keys_.push_back(std::move(key));
  return true;
}

StepResult KeyListTransmitter::TransmitKeyList(const std::vector<std::string>& keyLines) {
  const std::string& address = link_.Address();
  LogLine("TransmitKEYList started " + address, kLogTrace);
  LogLine("TransmitKEYList 1 " + address, kLogTrace);
  const bool tcp = !settings_.ftpMode;
  // Key files are cleared only over TCP and only when there are lines, and never in two-group or
  // range mode.
  if (tcp && !keyLines.empty() && !settings_.twoGroupMode && !settings_.rangeMode) {
    if (StepResult cleared = ClearKeyFiles(); !cleared) return cleared;
  }
  LogLine("TransmitKEYList 2 " + address, kLogTrace);
  for (const std::string& line : keyLines) {
    // Any line that fails to parse ends the transfer before a group or key is sent.
    if (!CreateKeyUploadRecord(line)) {
      link_.Log("HRes_FILEFORMAT - after CreateKeyUploadRecord", kLogTrace);
      return StepResult::Failed(runtime::kResultFileReadError);
    }
  }
  RenumberGroups();
  if (StepResult sent = SendGroups(); !sent) return sent;
  // In FTP mode with searchGroup5800 1 the search group line is written and the keys keep file
  // order even when sortAlpha is set.
  if (settings_.ftpMode && settings_.searchGroup5800 == 1) {
    StepResult written = WriteLine(files_->GroupFile(), std::to_string(kSearchGroup) + ",,97,0," +
                                                            common::Utf8ToCp1251("ПОИСК"));
    if (!written) return written;
  } else if (settings_.sortAlpha) {
    SortKeys();
  }
  if (StepResult sent = SendKeys(); !sent) return sent;
  if (StepResult uploaded = UploadPictures(); !uploaded) return uploaded;
  LogLine("TransmitKEYList finished " + address, kLogTrace);
  return StepResult::Done();
}

StepResult KeyListTransmitter::ClearKeyFiles() {
  for (uint8_t file : {kFileKeys, kFileKeyPictures, kFileKeyPlus, kFileKeyLinks}) {
    if (StepResult cleared = link_.DeleteScaleFile(file); !cleared) return cleared;
  }
  return StepResult::Done();
}

// In file order, each original number maps to 1, 2, … (FTP) or 2, 3, … (TCP); a duplicate number
// keeps the later mapping for both groups. TCP example: groups 10 and 20 (parent 10) become 2 and
// 3, group 20's parent becomes 2 and subGroups_[10] becomes 1. An unknown parent is counted,
// logged and cleared to 0; Number then passes through ScaleGroupNumber while Parent keeps the
// plain mapping.
void KeyListTransmitter::RenumberGroups() {
  if (settings_.rangeMode) return;
  int32_t next = settings_.ftpMode ? 1 : 2;
  for (TGroupInfo& group : groups_) newNumbers_[group.Number] = next++;
  for (TGroupInfo& group : groups_) {
    const int32_t n = newNumbers_[group.Number];
    if (group.Parent != 0) {
      auto parent = newNumbers_.find(group.Parent);
      ++subGroups_[group.Parent];
      if (parent != newNumbers_.end()) {
        group.Parent = parent->second;
      } else {
        link_.Log(" Родительская группа " + std::to_string(group.Parent) + " не найдена",
                  kLogError);
        group.Parent = 0;
      }
    }
    group.Number = ScaleGroupNumber(n);
  }
}

// Each line ends in CR LF and is converted per textToOem; a failed append gives the file read
// error.
StepResult KeyListTransmitter::WriteLine(const std::filesystem::path& file, std::string line) {
  if (CsvFileSet::Append(file, KeyCsvText(std::move(line), settings_.textToOem) + "\r\n")) {
    return StepResult::Done();
  }
  link_.Logger().Raw("Не удалось записать файл " + file.string(), kLogError);
  return StepResult::Failed(runtime::kResultFileReadError);
}

// FTP writes "number,,97,0,name" per group; over TCP a group that does not fit a record is logged
// and skipped while the others are still sent.
StepResult KeyListTransmitter::SendGroups() {
  for (const TGroupInfo& group : groups_) {
    if (settings_.ftpMode) {
      // The name is already in the file's code page once TextToOEM is off.
      StepResult written =
          WriteLine(files_->GroupFile(), std::to_string(group.Number) + ",,97,0," + group.Name);
      if (!written) return written;
      continue;
    }
    if (!records_.MakeGroupRecord(group, 0)) {
      link_.Log(" Группа " + std::to_string(group.Number) + " не помещается в запись", kLogError);
      continue;
    }
    if (StepResult sent = SendRecord("TransmitKEYList(1)"); !sent) return sent;
  }
  return StepResult::Done();
}

StepResult KeyListTransmitter::SendRecord(std::string_view step) {
  StepResult sent = link_.SendScaleRecord(records_.RecordBytes());
  if (sent) return sent;
  // A refusing scale keeps its protocol error; anything else is the socket's.
  if (sent.code != runtime::kResultProtocolError) sent.code = runtime::kResultSocketError;
  link_.LogSocketError(step, kLogError);
  return sent;
}

void KeyListTransmitter::SortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(), KeyNameBefore);
  sorted_ = true;
}

// Outside range mode, keys whose group has no new number are logged and skipped. After sorting,
// positions run 1, 2, … over the whole sorted list; then each is shifted by the group's sub-group
// count, so with two sub-groups a first key gets position 3.
StepResult KeyListTransmitter::SendKeys() {
  for (size_t i = 0; i < keys_.size(); ++i) {
    TPluInfo& key = keys_[i];
    const int32_t oldGroup = key.GroupNumber;
    if (!settings_.rangeMode) {
      auto group = newNumbers_.find(oldGroup);
      if (group == newNumbers_.end()) {
        link_.Logger().Raw("Группа для PLU " + std::to_string(key.PluNumber) + " не найдена",
                           kLogError);
        continue;
      }
      key.GroupNumber = group->second;
    }
    if (sorted_) key.Position = static_cast<int32_t>(i + 1);
    key.Position += subGroups_[oldGroup];
    if (StepResult sent = SendKey(key); !sent) return sent;
  }
  return StepResult::Done();
}

// FTP records the PLU's group and writes "group,plu,0,button,short name". Over TCP, a key whose
// record or link does not fit is logged and skipped as a success; otherwise the key, key-PLU and
// link records are each built again right before their send, since RecordBytes sends the record
// last made.
StepResult KeyListTransmitter::SendKey(const TPluInfo& key) {
  if (settings_.ftpMode) {
    pluGroups_.Set(std::to_string(key.PluNumber), std::to_string(key.GroupNumber));
    std::string shortName = PlcShortName(key.Name, settings_.plcShortNameLength);
    return WriteLine(files_->KeyFile(), std::to_string(key.GroupNumber) + "," +
                                            std::to_string(key.PluNumber) + ",0," +
                                            std::to_string(key.ButtonNumber) + "," + shortName);
  }
  if (!records_.MakeKeyRecord(key) || !records_.MakeKeyLink(key.PluNumber, key.ButtonNumber)) {
    link_.Log(" Клавиша PLU " + std::to_string(key.PluNumber) + " не помещается в запись",
              kLogError);
    return StepResult::Done();
  }
  records_.MakeKeyRecord(key);
  if (StepResult sent = SendRecord("TransmitKEYList(2)"); !sent) return sent;
  records_.MakeKeyPluRecord(key);
  if (StepResult sent = SendRecord("TransmitKEYList(3)"); !sent) return sent;
  records_.MakeKeyLink(key.PluNumber, key.ButtonNumber);
  return SendRecord("TransmitKEYList(3)");
}

// Groups with PictureIndex 0 or without a file are left out, and the others pass their index minus
// 11. Pictures are listed as "plu=file" with matching "plu=button" lines and are sent from
// Pictures/Common and Pictures under the export folder; the uploader's code and reason become the
// step's result.
StepResult KeyListTransmitter::UploadPictures() {
  std::vector<media::GroupPicture> groups;
  for (const TGroupInfo& group : groups_) {
    if (group.PictureIndex == 0 || group.PictureFile.empty()) continue;
    groups.push_back({group.Number, group.PictureFile, group.PictureIndex - 11});
  }
  std::vector<std::string> pictures, buttons;
  for (const auto& [plu, file] : pluPictures_) pictures.push_back(plu + "=" + file);
  for (const auto& [plu, text] : buttonNumbers_) buttons.push_back(plu + "=" + text);
  const std::filesystem::path picturesDir = settings_.exportDir / "Pictures";
  auto uploader = media::TFTPUploader::Create(
      media::UploadKind::kPictures, false, *link_.Traits().ftp, picturesDir / "Common" / "",
      picturesDir / "", link_.Address(), groups, pictures, buttons, settings_.ftp);
  int32_t code = uploader->WaitFor();
  return StepResult::Of(code, uploader->Reason());
}

}  // namespace scalelink
