/*
 * Windows-style ini files, handled as lines. Every read reparses the whole file and finds the
 * first section and key with matching names, ignoring case. Every write takes the lock, edits the
 * line vector, writes it whole to a mkostemp draft beside the file and renames it over. Update
 * runs edits against such a draft through a second IniFile that shares the lock file.
 * RemoveDraftsWrittenBefore clears drafts left by killed writers.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/FileLock.h"

namespace platform {
namespace {

// A new file may hold the scales' passwords: only its owner reads it.
constexpr mode_t kNewFileMode = 0600;
// A replacement keeps the owner's and the group's rights of the file it
// replaces, never more, and never lets others read it.
constexpr mode_t kKeptModeBits = 0660;

// Folds only ASCII A–Z, so Windows-1251 letters must match byte for byte.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Strips only spaces and tabs; an all-blank input gives an empty view into the same buffer.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// A file as lines without their line ends.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// A missing file gives "", which Update then copies as an empty draft.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads errno, so it must be called right after the failing system call.
IniError SystemError(const std::string& what, const std::filesystem::path& path) {
  return IniError(what + " " + path.string() + ": " + std::strerror(errno));
}

// A new file of its own beside path, for one writer at a time; it takes the
// mode and owner of the file that it will replace.
constexpr std::string_view kDraftSuffix = ".new-XXXXXX";

// mkostemp replaces the XXXXXX in name in place and creates the file exclusively, and the fd stays
// open for the caller. A replaced file's mode is masked, so 0644 becomes 0640.
std::filesystem::path CreateTempBeside(const std::filesystem::path& path, int& fd) {
  std::string name = path.string() + std::string(kDraftSuffix);
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot create a file beside", path);
  struct stat owner {};
  const bool replacing = ::stat(path.c_str(), &owner) == 0;
  ::fchmod(fd, replacing ? owner.st_mode & kKeptModeBits : kNewFileMode);
  // Root writing for the service (an init by hand) leaves the file to the
  // service's user: the owner of the file, or of its folder for a new file.
  auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  // If the file is missing, owner is filled from the folder instead; the fchown result is ignored
  // because only root may change owners.
  if (replacing || ::stat(folder.c_str(), &owner) == 0) {
    [[maybe_unused]] int refusedUnlessRoot = ::fchown(fd, owner.st_uid, owner.st_gid);
  }
  return name;
}

// Loops over partial writes and retries on EINTR; a zero-byte write counts as failure so that the
// loop cannot spin forever.
void WriteAll(int fd, const std::string& content, const std::filesystem::path& path) {
  size_t written = 0;
  while (written < content.size()) {
    ssize_t count = ::write(fd, content.data() + written, content.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw SystemError("cannot write", path);
    written += static_cast<size_t>(count);
  }
}

// fd is set to -1 before each later step, so the handler never closes it twice. The close result
// is checked because write errors can surface there, and the rename replaces the file in one step
// because the draft lies in the same folder.
void WriteBytes(const std::filesystem::path& path, const std::string& content) {
  // Written beside under a name of its own and renamed over, so that a crash
  // never leaves half a settings file and two writers never share a draft.
  int fd = -1;
  auto temp = CreateTempBeside(path, fd);
  try {
    WriteAll(fd, content, temp);
    if (::close(fd) != 0) {
      fd = -1;
      throw SystemError("cannot write", temp);
    }
    fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) throw SystemError("cannot replace", path);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
}

// Every line, the last included, ends with CR LF.
void WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string content;
  for (const auto& line : lines) {
    content += line;
    content += "\r\n";
  }
  WriteBytes(path, content);
}

// Takes the trimmed text between '[' and the first ']' and ignores the rest: "[ Scale 1 ] x" gives
// "Scale 1".
std::optional<std::string_view> SectionName(std::string_view line) {
  auto trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// Splits at the first '=', so "a = b=c" gives key "a" and value "b=c"; lines without '=' are not
// keys.
std::optional<KeyLine> KeyOf(std::string_view line) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// Where a section lies in the lines: its header and one past its last line.
struct SectionSpan {
  size_t header;
  size_t end;
};

// The first matching header wins; the section runs to the next header of any name, and blank lines
// between sections belong to it.
std::optional<SectionSpan> FindSection(const std::vector<std::string>& lines,
                                       std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i]);
    if (!name || !EqualNoCase(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<std::string>& lines, const SectionSpan& span,
                              std::string_view key) {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    auto entry = KeyOf(lines[i]);
    if (entry && EqualNoCase(entry->key, key)) return i;
  }
  return std::nullopt;
}

// Each call reads the whole file again.
std::optional<std::string> Lookup(const std::filesystem::path& path, std::string_view section,
                                  std::string_view key) {
  auto lines = ReadLines(path);
  auto span = FindSection(lines, section);
  if (!span) return std::nullopt;
  auto index = FindKey(lines, *span, key);
  if (!index) return std::nullopt;
  auto value = KeyOf(lines[*index])->value;
  // The profile reader drops one pair of surrounding quotes.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    // "\"abc\"" becomes abc; a lone quote character, too short to be a pair, stays as it is.
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string OneLine(std::string_view value) {
  // A line end inside a value would start a new key or section in the file.
  std::string result(value);
  for (char& c : result) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return result;
}

}  // namespace

// "$FFFFFFFF" parses in base 16 to 4294967295 and is mapped to -1; "-$10" gives -16. "0x" alone is
// too short for the prefix check, so base-10 parsing stops at 'x' and the text is rejected.
bool ParseIniInteger(std::string_view text, int& value) {
  auto s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  long long magnitude = 0;
  // from_chars reports overflow of long long as an error, so huge texts are rejected rather than
  // wrapped.
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (error != std::errc() || end != s.data() + s.size()) return false;
  long long signed_value = negative ? -magnitude : magnitude;
  // Hexadecimal texts may spell a negative 32-bit value, as with $FFFFFFFF.
  if (base == 16 && signed_value > 0x7FFFFFFFLL && signed_value <= 0xFFFFFFFFLL) {
    signed_value -= 0x100000000LL;
  }
  // Values outside 32 bits after the mapping fail, so "-$FFFFFFFF" is rejected.
  if (signed_value < INT32_MIN || signed_value > INT32_MAX) return false;
  value = static_cast<int>(signed_value);
  return true;
}

// path_ is declared before lockFile_, so it is already set when LockFileOf reads it.
IniFile::IniFile(std::filesystem::path path)
    : path_(std::move(path)), lockFile_(LockFileOf(path_)) {}

IniFile::IniFile(std::filesystem::path path, std::filesystem::path lockFile)
    : path_(std::move(path)), lockFile_(std::move(lockFile)) {}

// Matches names that are as long as the draft template and start with its fixed part before the
// first 'X', such as "settings.ini.new-". Symlinks, non-regular files, entries whose time cannot
// be read and drafts written at or after since are kept. A folder that cannot be listed removes
// nothing.
int IniFile::RemoveDraftsWrittenBefore(std::chrono::system_clock::time_point since) {
  namespace fs = std::filesystem;
  auto lock = LockForWriting();
  const std::string draft = path_.filename().string() + std::string(kDraftSuffix);
  const std::string prefix = draft.substr(0, draft.find('X'));
  auto folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
  int removed = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    auto name = entry.path().filename().string();
    if (!name.starts_with(prefix) || name.size() != draft.size()) continue;
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    auto written = entry.last_write_time(error);
    if (error || std::chrono::file_clock::to_sys(written) >= since) continue;
    if (fs::remove(entry.path(), error)) ++removed;
  }
  return removed;
}

// Turns FileLockError into IniError so callers catch one type; the lock lasts as long as the
// returned object.
FileLock IniFile::LockForWriting() const {
  try {
    return FileLock(lockFile_);
  } catch (const FileLockError& e) {
    throw IniError(e.what());
  }
}

// Reads take no lock: every write replaces the whole file in one rename, so a
// read sees one complete version of it.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  auto value = Lookup(path_, section, key);
  return value ? *value : std::string(fallback);
}

// A key that is present but does not parse, such as "12abc", also gives the fallback.
int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  auto text = Lookup(path_, section, key);
  if (!text) return fallback;
  int value = 0;
  return ParseIniInteger(*text, value) ? value : fallback;
}

// "2" reads as true, and an unparsable value gives the fallback.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

// The whole read-modify-write runs under the lock, so concurrent writers follow one another. A
// missing section is appended at the end of the file.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  auto lock = LockForWriting();
  auto lines = ReadLines(path_);
  std::string line = std::string(key) + "=" + OneLine(value);
  auto span = FindSection(lines, section);
  if (!span) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(line);
  } else if (auto index = FindKey(lines, *span, key)) {
    // Keeps the key's spelling as stored in the file, whatever case the caller used.
    lines[*index] = std::string(KeyOf(lines[*index])->key) + "=" + OneLine(value);
  } else {
    // After the last non-blank line of the section, so blank separators stay between sections.
    size_t at = span->end;
    while (at > span->header + 1 && Trim(lines[at - 1]).empty()) --at;
    // With lines [S], a=1, blank, [T], the new key goes right after a=1.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
  }
  WriteLines(path_, lines);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
  auto lines = ReadLines(path_);
  std::vector<std::string> keys;
  auto span = FindSection(lines, section);
  if (!span) return keys;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    // Lines with an empty key such as " =x" are skipped.
    if (auto entry = KeyOf(lines[i]); entry && !entry->key.empty()) keys.emplace_back(entry->key);
  }
  return keys;
}

// Names come in file order, with any duplicates and with sections that hold no keys.
std::vector<std::string> IniFile::ReadSectionNames() const {
  std::vector<std::string> names;
  for (const auto& line : ReadLines(path_)) {
    if (auto name = SectionName(line)) names.emplace_back(*name);
  }
  return names;
}

// A header with no keys under it counts as absent.
bool IniFile::SectionExists(std::string_view section) const {
  return !ReadSectionKeys(section).empty();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  for (const auto& name : ReadSectionKeys(section)) {
    if (EqualNoCase(name, key)) return true;
  }
  return false;
}

// The lock is held through all the edits. The draft file is created only to reserve a name, and
// the copy of the bytes is then written over it by WriteBytes with a draft of its own, whose mode
// stays within the original's. If the file was missing, before is "" and the edited draft becomes
// the new file.
std::string IniFile::Update(const std::function<void(IniFile& draft)>& edits) {
  auto lock = LockForWriting();
  std::string before = ReadBytes(path_);
  int fd = -1;
  auto draftPath = CreateTempBeside(path_, fd);
  ::close(fd);
  // The draft's own writes take this file's lock again, which this thread holds.
  IniFile draft(draftPath, lockFile_);
  try {
    WriteBytes(draftPath, before);
    edits(draft);
    // The draft lies beside the file, so this rename replaces it in one step.
    if (::rename(draftPath.c_str(), path_.c_str()) != 0) throw SystemError("cannot replace", path_);
  } catch (...) {
    ::unlink(draftPath.c_str());
    throw;
  }
  return before;
}

// Runs through the usual draft-and-rename write, so readers see the old bytes or the restored
// ones.
void IniFile::Restore(const std::string& bytes) {
  auto lock = LockForWriting();
  WriteBytes(path_, bytes);
}

// Removes only the first matching key; when nothing matches, the file is not written.
void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  auto lock = LockForWriting();
  auto lines = ReadLines(path_);
  auto span = FindSection(lines, section);
  if (!span) return;
  auto index = FindKey(lines, *span, key);
  if (!index) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*index));
  WriteLines(path_, lines);
}

// Removes the header and every line up to the next header, blanks and non-key lines included, for
// the first matching section only.
void IniFile::EraseSection(std::string_view section) {
  auto lock = LockForWriting();
  auto lines = ReadLines(path_);
  auto span = FindSection(lines, section);
  if (!span) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
              lines.begin() + static_cast<std::ptrdiff_t>(span->end));
  WriteLines(path_, lines);
}

}  // namespace platform
