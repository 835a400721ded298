/*
 * Keeps the operator list in memory, reading it from and writing it to an XML file with each
 * operator's ID, name, PLU range and encoded password. A readable file replaces the list: bad
 * records are passed over, and readInPart_ and backupPending_ record that the file was not taken
 * whole. The next save then copies the old file to a .bak beside it before writing the new
 * document owner-only. Passwords are stored as a hex length byte, the bytes combined by XOR with
 * the constructor's mask, and random padding. They are accepted on reading only when they decode
 * to at most six digits.
 */
#include "configurator/data/Operators.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <system_error>
#include <utility>

namespace configurator {
namespace {

namespace fs = std::filesystem;

// Encoded texts are padded with random bytes to at least this many hex digits, which is eight
// bytes.
constexpr size_t kShortestPasswordText = 16;
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Hand-edited files may wrap a value in blanks and line ends.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  // A view that is empty or all blanks gives an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// After trimming, the whole text must be a decimal int32. "  12\n" gives 12, while "12a", "+5", an
// empty text or a value beyond int32 give nothing, as from_chars reports a leftover, an error or
// out of range.
std::optional<int32_t> DecimalText(std::string_view text) {
  text = Trimmed(text);
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Writes the high nibble first: 0xA7 gives "A7".
void AppendHexByte(std::string& text, uint8_t byte) {
  text += kUpperDigits[byte >> 4];
  text += kUpperDigits[byte & 0x0F];
}

// Reads exactly two hex digits, in either case, as one byte: "ff" and "FF" both give 255, while
// "F" or "F7x" give nothing.
std::optional<uint8_t> HexByte(std::string_view pair) {
  uint8_t value = 0;
  auto [end, error] = std::from_chars(pair.data(), pair.data() + pair.size(), value, 16);
  if (pair.size() != 2 || error != std::errc() || end != pair.data() + pair.size()) {
    return std::nullopt;
  }
  return value;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool PluInRange(int32_t plu) {
  return plu >= 1 && plu <= kMaxOperatorPlu;
}

}  // namespace

fs::path OperatorFilePath(const fs::path& programFolder) {
  return programFolder / "Operators" / "oper.dat";
}

TOperators::TOperators(fs::path file, uint8_t passwordMask)
    : file_(std::move(file)), passwordMask_(passwordMask) {}

bool TOperators::LoadOperators(std::string& error) {
  std::error_code code;
  fs::create_directories(file_.parent_path(), code);
  if (code) {
    error = "cannot create " + file_.parent_path().string() + ": " + code.message();
    return false;
  }
  xml::Document document;
  switch (document.Load(file_, error)) {
    // A missing file is not an error: the list starts empty with automatic numbering.
    case xml::LoadStatus::kMissing:
      autoenum = true;
      list_.clear();
      readInPart_ = false;
      return true;
    // A file that cannot be parsed leaves the current list as it was, but marks it so that a later
    // save keeps the damaged file first.
    case xml::LoadStatus::kFailed:
      readInPart_ = true;
      backupPending_ = true;
      return false;
    case xml::LoadStatus::kLoaded:
      break;
  }
  return ReadOperators(document, error);
}

bool TOperators::ReadOperators(const xml::Document& document, std::string& error) {
  // The list is cleared before the root is checked, so a document without the root leaves an empty
  // list and still flags the backup.
  list_.clear();
  autoenum = true;
  readInPart_ = false;
  xml::Element root = document.Root("operators");
  if (!root) {
    error = "no element \"operators\"";
    readInPart_ = backupPending_ = true;
    return false;
  }
  bool unreadable = false;
  std::string reason;  // of the first unreadable value, else of the first passed over
  // Keeps the first reason, except that the first unreadable value replaces an earlier passed-over
  // one. With operator 2 missing an element and operators 5 and 7 unreadable, the reason is
  // operator 5's.
  auto note = [&](Reading reading, const std::string& what) {
    if (reason.empty() || (reading == Reading::kUnreadable && !unreadable)) reason = what;
    unreadable = unreadable || reading == Reading::kUnreadable;
    readInPart_ = true;
  };
  // A missing autoenum element keeps automatic numbering on; any nonzero number turns it on and
  // zero turns it off.
  if (xml::Element numbering = root.Child("autoenum")) {
    const auto value = DecimalText(numbering.Text());
    if (value) {
      autoenum = *value != 0;
    } else {
      note(Reading::kUnreadable, "autoenum is not a number");
    }
  }
  int position = 0;
  for (xml::Element element = root.Child("oper"); element; element = element.NextSibling("oper")) {
    ++position;
    const char* why = "";
    const Reading reading = ReadOperator(element, why);
    // A taken operator leaves why empty and adds no note. Positions count every oper element from
    // 1, whether taken or not.
    if (*why != '\0') note(reading, "operator " + std::to_string(position) + ": " + why);
  }
  if (!readInPart_) return true;
  backupPending_ = true;
  error = reason;
  // When operators are only passed over, this still returns true with the reason set; only an
  // unreadable number makes the read fail.
  return !unreadable;
}

// Checks run in order (presence, numbers, ID, PLU range), so the first failure gives the reason.
// The ID check searches the list being built, so when two records share an ID only the first is
// taken. A password that cannot be decoded still adds the operator, with an empty password, and is
// reported as incomplete.
TOperators::Reading TOperators::ReadOperator(const xml::Element& element, const char*& reason) {
  xml::Element idElement = element.Child("ID");
  xml::Element nameElement = element.Child("name");
  xml::Element pwdElement = element.Child("pwd");
  xml::Element minElement = element.Child("minplu");
  xml::Element maxElement = element.Child("maxplu");
  if (!idElement || !nameElement || !pwdElement || !minElement || !maxElement) {
    reason = "an element is missing";
    return Reading::kIncomplete;
  }
  const auto id = DecimalText(idElement.Text());
  const auto minplu = DecimalText(minElement.Text());
  const auto maxplu = DecimalText(maxElement.Text());
  if (!id || !minplu || !maxplu) {
    reason = "a number cannot be read";
    return Reading::kUnreadable;
  }
  if (*id < 1 || *id > kMaxOperatorId || FindOperator(*id) != nullptr) {
    reason = "ID out of range or taken";
    return Reading::kIncomplete;
  }
  if (!PluInRange(*minplu) || !PluInRange(*maxplu)) {
    reason = "PLU out of range";
    return Reading::kIncomplete;
  }
  std::optional<std::string> pwd = PasswordOf(Trimmed(pwdElement.Text()));
  if (!pwd) reason = "the password cannot be read: it is taken as empty";
  list_.push_back({.id = *id,
                   .name = nameElement.Text(),
                   .pwd = pwd.value_or(""),
                   .minplu = *minplu,
                   .maxplu = *maxplu});
  return pwd ? Reading::kTaken : Reading::kIncomplete;
}

xml::Document TOperators::OperatorsDocument() const {
  xml::Document document;
  xml::Element root = document.CreateRoot("operators");
  // Elements are written in the order ID, name, minplu, maxplu, pwd; reading looks each one up by
  // its name.
  root.AppendChild("autoenum", autoenum ? "1" : "0");
  for (const TOperator& op : list_) {
    xml::Element element = root.AppendChild("oper");
    element.AppendChild("ID", std::to_string(op.id));
    element.AppendChild("name", op.name);
    element.AppendChild("minplu", std::to_string(op.minplu));
    element.AppendChild("maxplu", std::to_string(op.maxplu));
    // EncodePassword pads with fresh random bytes, so each save writes a different text for the
    // same password.
    element.AppendChild("pwd", EncodePassword(op.pwd));
  }
  return document;
}

bool TOperators::SaveOperators(std::string& error) {
  std::error_code code;
  fs::create_directories(file_.parent_path(), code);
  if (code) {
    error = "cannot create " + file_.parent_path().string() + ": " + code.message();
    return false;
  }
  // When the last load was partial, the old file is copied aside first; if that copy fails,
  // nothing is written.
  if (backupPending_ && !KeepBackup(error)) return false;
  return OperatorsDocument().Save(file_, error, platform::FileAccess::kOwnerOnly);
}

bool TOperators::KeepBackup(std::string& error) {
  fs::path backup = file_;
  backup += ".bak";
  std::error_code code;
  // symlink_status reports a missing file without setting code, so with no file there is nothing
  // to keep, and the pending flag is still cleared.
  if (fs::exists(fs::symlink_status(file_, code))) {
    fs::copy_file(file_, backup, fs::copy_options::overwrite_existing, code);
    // It holds the passwords as the file did.
    if (!code) fs::permissions(backup, fs::perms::owner_read | fs::perms::owner_write, code);
  }
  if (code) {
    error = "cannot keep " + file_.string() + " as " + backup.string() + ": " + code.message();
    return false;
  }
  backupPending_ = false;
  return true;
}

// Walks the sorted IDs while they continue 1, 2, 3 and so on. With IDs {1, 2, 4}, free reaches 3,
// then 4 is above it and the walk stops, giving 3. Duplicate IDs are stepped over, and an empty
// list gives 1.
int32_t TOperators::NextFreeId() const {
  std::vector<int32_t> ids;
  ids.reserve(list_.size());
  for (const TOperator& op : list_) ids.push_back(op.id);
  std::sort(ids.begin(), ids.end());
  int32_t free = 1;
  for (int32_t id : ids) {
    if (id == free) ++free;
    if (id > free) break;
  }
  return free;
}

const TOperator* TOperators::FindOperator(int32_t id) const {
  auto found =
      std::find_if(list_.begin(), list_.end(), [id](const auto& op) { return op.id == id; });
  return found == list_.end() ? nullptr : &*found;
}

// Takes maxplu before minplu. Nothing here checks ranges or a taken ID; CheckNewOperator covers
// only the name, the password and a typed ID.
void TOperators::AddOperator(int32_t id, std::string name, int32_t maxplu, int32_t minplu,
                             std::string pwd) {
  list_.push_back({.id = id,
                   .name = std::move(name),
                   .pwd = std::move(pwd),
                   .minplu = minplu,
                   .maxplu = maxplu});
}

bool TOperators::RemoveOperator(int32_t id) {
  auto found =
      std::find_if(list_.begin(), list_.end(), [id](const auto& op) { return op.id == id; });
  if (found == list_.end()) return false;
  list_.erase(found);
  return true;
}

std::string TOperators::EncodePassword(std::string_view password) const {
  std::string text;
  // The length byte is stored unmasked and the password bytes masked. With four digits, 2 + 8
  // gives 10 hex digits, and three random bytes bring it to 16; a seven-character password already
  // fills 16 and gets no padding.
  AppendHexByte(text, static_cast<uint8_t>(password.size()));
  for (char c : password) AppendHexByte(text, static_cast<uint8_t>(c) ^ passwordMask_);
  std::random_device random;
  std::uniform_int_distribution<int> byte(0, UINT8_MAX);
  while (text.size() < kShortestPasswordText)
    AppendHexByte(text, static_cast<uint8_t>(byte(random)));
  return text;
}

std::string TOperators::DecodePassword(std::string_view text) const {
  return PasswordOf(text).value_or("");
}

// Nothing when the text cannot be read; an empty password is read too.
std::optional<std::string> TOperators::PasswordOf(std::string_view text) const {
  // Reads the length, then exactly that many masked bytes; any digits after them are padding and
  // are ignored. "00" gives an empty password, while a length above six, too few digits or a
  // decoded non-digit give nothing.
  if (text.size() < 2) return std::nullopt;
  const std::optional<uint8_t> length = HexByte(text.substr(0, 2));
  if (!length || *length > kOperatorPasswordLength || text.size() < 2 + 2u * *length) {
    return std::nullopt;
  }
  std::string password;
  for (size_t k = 1; k <= *length; ++k) {
    const std::optional<uint8_t> byte = HexByte(text.substr(2 * k, 2));
    if (!byte) return std::nullopt;
    password += static_cast<char>(*byte ^ passwordMask_);
  }
  if (!AllDigits(password)) return std::nullopt;
  return password;
}

std::optional<OperatorRefusal> CheckNewOperator(const TOperators& operators,
                                                const NewOperator& added) {
  // Fields holding only blanks count as empty. An auto-numbered operator skips the ID check
  // entirely.
  if (added.name.trimmed().isEmpty()) {
    return OperatorRefusal{OperatorField::kName, QStringLiteral("Не заполнено поле \"Инициалы\"")};
  }
  if (added.pwd.trimmed().isEmpty()) {
    return OperatorRefusal{OperatorField::kPassword,
                           QStringLiteral("Не заполнено поле \"Пароль\"")};
  }
  if (!added.autoNumbered && operators.FindOperator(added.typedId) != nullptr) {
    return OperatorRefusal{OperatorField::kNumber,
                           QStringLiteral("Оператор с ID = %1 уже существует").arg(added.typedId)};
  }
  return std::nullopt;
}

}  // namespace configurator
