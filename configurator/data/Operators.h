#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/xml/XmlDocument.h"

// The operators who may log in at the scales, and their file oper.dat. Used on
// the window's thread; an upload takes a copy of the list.
namespace configurator {

// The scales number an operator's record 150000 + ID: four digits of ID.
inline constexpr int32_t kMaxOperatorId = 9999;
// The page's number spinner.
inline constexpr int32_t kMaxTypedOperatorId = 9995;
inline constexpr int32_t kMaxOperatorPlu = 999999;
inline constexpr int kOperatorNameLength = 16;
inline constexpr int kOperatorPasswordLength = 6;

struct TOperator {
  int32_t id = 0;
  std::string name;  // Windows-1251, as typed
  // Digits, held in clear in memory only: never logged, shown or written so.
  std::string pwd;
  int32_t minplu = 1;
  int32_t maxplu = kMaxOperatorPlu;

  bool operator==(const TOperator&) const = default;
};

// "oper.dat" in the folder "Operators" of the program folder.
std::filesystem::path OperatorFilePath(const std::filesystem::path& programFolder);

class TOperators {
 public:
  // The store of file, whose passwords are combined with passwordMask.
  TOperators(std::filesystem::path file, uint8_t passwordMask);

  // Creates the file's folder and reads the file in place of the list; a
  // missing file gives an empty list with automatic numbering. Every operator
  // that can be read is taken: one that lacks an element, has a number that
  // cannot be read, an ID out of 1..9999 or taken, or a PLU out of range is
  // passed over; a password that cannot be read becomes empty. False, with the reason
  // for the log, when the folder cannot be made, the file could not be read at
  // all or a number could not be read.
  bool LoadOperators(std::string& error);
  // The reading of LoadOperators on a parsed document.
  bool ReadOperators(const xml::Document& document, std::string& error);
  // The last load did not take the file whole: the page says so, and the next
  // save first keeps the file as it was, beside it as "oper.dat.bak".
  bool ReadInPart() const { return readInPart_; }
  // Writes the list to the file in one step, its owner's alone; the old file
  // stays whole when anything fails. False with the reason.
  bool SaveOperators(std::string& error);
  // The file's document: numbers in decimal, passwords as EncodePassword gives them.
  xml::Document OperatorsDocument() const;

  // The smallest ID from 1 that no operator has.
  int32_t NextFreeId() const;
  const TOperator* FindOperator(int32_t id) const;
  // Appends an operator.
  void AddOperator(int32_t id, std::string name, int32_t maxplu, int32_t minplu, std::string pwd);
  // Removes the operator with that ID; false when there is none.
  bool RemoveOperator(int32_t id);
  const std::vector<TOperator>& List() const { return list_; }

  // The password's length as two upper-case hex digits, then each byte
  // combined with the mask as two more, then random bytes up to 16 digits at
  // least: a new text at every save.
  std::string EncodePassword(std::string_view password) const;
  // The password of such a text; empty when the text cannot be read or does
  // not give a password of at most six digits.
  std::string DecodePassword(std::string_view text) const;

  // New operators are numbered NextFreeId.
  bool autoenum = true;

 private:
  enum class Reading { kTaken, kIncomplete, kUnreadable };
  Reading ReadOperator(const xml::Element& element, const char*& reason);
  std::optional<std::string> PasswordOf(std::string_view text) const;
  bool KeepBackup(std::string& error);

  std::filesystem::path file_;
  uint8_t passwordMask_;
  std::vector<TOperator> list_;
  bool readInPart_ = false;
  // The file was not taken whole: it is kept before it is rewritten.
  bool backupPending_ = false;
};

// What the page's fields name when an operator cannot be added.
enum class OperatorField { kName, kPassword, kNumber };

struct OperatorRefusal {
  OperatorField field;
  QString text;  // follows "Ошибка добавления оператора: "
};

// An operator as the page's fields give it.
struct NewOperator {
  QString name;
  QString pwd;
  bool autoNumbered = true;
  int32_t typedId = 1;
};

// The checks before an operator is added, in order: a name, a password, and a
// typed number that no operator has.
std::optional<OperatorRefusal> CheckNewOperator(const TOperators& operators,
                                                const NewOperator& added);

}  // namespace configurator
