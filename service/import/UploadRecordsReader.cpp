#include "service/import/UploadRecordsReader.h"

#include <cstdio>
#include <memory>
#include <string>

#include "common/Cp1251.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/Settings.h"

namespace importfile {
namespace {

// The width that codes of D, I, G, M and S records are cut to.
constexpr size_t kCodeWidth = 15;
// The A line after its letter: the columns 12+15+4+4+1+1+8+3+4+80 add up to 132.
constexpr size_t kFixedPluLineLength = 132;

// Turns the lines of one data file into the upload lists.
class RecordReader {
 public:
  RecordReader(const ImportFormat& format, UploadRecords& lists) : format_(format), lists_(lists) {}

  // One line without its line end; false ends the reading as failed.
  bool Line(std::string_view line) {
    // Types outside 0 to 3 accept every line and store nothing.
    switch (format_.importType) {
      case 0:
        // An empty line is passed over; otherwise its first character is the record letter.
        if (!line.empty()) FixedWidth(line.front(), line.substr(1));
        return true;
      case 1:
      case 2:
      case 3:
        return Separated(line);
      default:
        return true;
    }
  }

 private:
  void FixedWidth(char letter, std::string_view rest) {
    switch (letter) {
      case 'A':
        // An A line of any other length is dropped without a log and without failing the read.
        if (rest.size() == kFixedPluLineLength) lists_.PluLines.emplace_back(rest);
        break;
      case 'D':
        lists_.DeletedList.emplace_back(Cut(rest, kCodeWidth));
        break;
      case 'I': {
        // The text begins after the 15-character code; a line of 15 characters or fewer has no
        // text and stores nothing.
        std::string_view text = rest.substr(std::min(rest.size(), kCodeWidth));
        if (!text.empty()) lists_.Ingredients.Set(Cut(rest, kCodeWidth), text);
        break;
      }
      case 'T':
        lists_.TimeLines.emplace_back(rest);
        break;
      default:
        break;
    }
  }

  bool Separated(std::string_view line) {
    // A P record is its letter alone: the next character is the next record's letter.
    size_t at = line.find_first_not_of('P');
    if (at == std::string_view::npos) return true;
    // The rest keeps the separator that follows the letter: "A;1;2" gives ";1;2".
    std::string_view rest = line.substr(at + 1);
    // ImportType 3 exchanges the meanings of the M and S records.
    bool exchanged = format_.importType == 3;
    switch (line[at]) {
      case 'A':
        // Only the A record checks for a separator; without one the line is logged in UTF-8 and
        // the whole read fails.
        if (rest.find(format_.separator) == std::string_view::npos) {
          runtime::Log("Ошибка. В строке не найден разделитель полей '" +
                           common::Cp1251ToUtf8(std::string(1, format_.separator)) +
                           "' :" + common::Cp1251ToUtf8(line),
                       runtime::kLogError);
          return false;
        }
        lists_.PluLines.emplace_back(rest);
        break;
      case 'D':
        // The code is cut to 15 characters as it stands, without trimming.
        lists_.DeletedList.emplace_back(Cut(rest, kCodeWidth));
        break;
      case 'G': {
        auto [code, value] = CodeAndValue(rest);
        // A glaze entry needs both a code and a value; an ingredient below needs only the value,
        // so it may be stored under an empty code.
        if (!code.empty() && !value.empty()) lists_.Glaze.Set(code, value);
        break;
      }
      case 'I': {
        auto [code, value] = CodeAndValue(rest);
        if (!value.empty()) lists_.Ingredients.Set(code, value);
        break;
      }
      case 'K':
        lists_.KeyLines.emplace_back(rest);
        break;
      case 'M':
        if (exchanged) {
          // A later shop name record replaces an earlier one.
          lists_.ShopLine = rest;
        } else {
          MessageWithTwoSkippedFields(rest);
        }
        break;
      case 'S':
        if (exchanged) {
          auto [code, value] = CodeAndValue(rest);
          // Message codes lose their leading zeros, so "007" and "7" name the same message and an
          // all-zero code becomes the empty name.
          if (!value.empty()) lists_.Messages.Set(WithoutLeadingZeros(code), value);
        } else {
          lists_.ShopLine = rest;
        }
        break;
      case 'T':
        // ImportType 2 keeps no T records.
        if (format_.importType != 2) lists_.TimeLines.emplace_back(rest);
        break;
      default:
        break;
    }
    return true;
  }

  // After the separator that follows the letter: the code up to the next
  // separator (cut to 15) and the text after that separator.
  std::pair<std::string_view, std::string_view> CodeAndValue(std::string_view rest) const {
    // Skips the one character after the letter; e.g. ";0012;Text;more" gives code "0012" and value
    // "Text;more", and an empty rest gives both empty.
    FieldCursor fields(rest.substr(std::min<size_t>(1, rest.size())), format_.separator);
    std::string_view code = Cut(fields.Next().value_or(""), kCodeWidth);
    return {code, fields.Rest()};
  }

  // M;code;field;field;text - the two middle fields are not used.
  void MessageWithTwoSkippedFields(std::string_view rest) {
    // Example: ";7;a;b;Hello" gives code "7", passes over "a" and "b" and stores "Hello" under
    // "7"; a record that ends before its text field stores nothing.
    FieldCursor fields(rest.substr(std::min<size_t>(1, rest.size())), format_.separator);
    std::string_view code = Cut(fields.Next().value_or(""), kCodeWidth);
    for (int skipped = 0; skipped < 2; ++skipped) {
      if (!fields.SeparatorFollowed()) return;
      fields.Next();
    }
    if (!fields.SeparatorFollowed()) return;
    std::string_view text = fields.Rest();
    if (!text.empty()) lists_.Messages.Set(WithoutLeadingZeros(code), text);
  }

  // References only: the format and the lists must outlive the reader.
  const ImportFormat& format_;
  UploadRecords& lists_;
};

std::string_view WithoutLineEnd(std::string_view line) {
  // Only one CR is removed; the LF was already left out by the caller.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Feeds every line ended by LF (CR LF) in text[from..] to reader; the start of
// the unfinished last line, or npos when the reader failed.
size_t CompleteLines(std::string_view text, size_t searchFrom, RecordReader& reader) {
  // start is the first byte of the line being read; the first search begins at searchFrom, as the
  // bytes before it are the unfinished line of an earlier call, which holds no LF.
  size_t start = 0;
  for (size_t end = text.find('\n', searchFrom); end != std::string_view::npos;
       end = text.find('\n', start)) {
    if (!reader.Line(WithoutLineEnd(text.substr(start, end - start))))
      return std::string_view::npos;
    start = end + 1;
  }
  return start;
}

struct FileCloser {
  // Closes the file on every return path of ReadUploadRecords.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ImportFormat ImportFormat::From(const runtime::EngineSettings& engine) {
  // Only the import type and the field separator are taken from the engine settings.
  return {engine.importType, engine.fieldSeparator};
}

bool ReadUploadRecords(const std::filesystem::path& path, const ImportFormat& format,
                       UploadRecords& lists) {
  // Cleared first, so no list but Messages holds lines of the file read before.
  lists.ClearForNextFile();
  // "b" reads the bytes unchanged; "e" is the glibc flag for close-on-exec.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  RecordReader reader(format, lists);
  constexpr size_t kChunk = 64 * 1024;
  std::string pending;  // the unfinished line and the chunk just read
  while (true) {
    // searched marks where the new chunk begins; lines finished in it are fed to the reader and
    // only the unfinished tail is kept for the next round.
    size_t searched = pending.size();
    pending.resize(searched + kChunk);
    size_t got = std::fread(pending.data() + searched, 1, kChunk, file.get());
    pending.resize(searched + got);
    // End of file and a read error both end the loop; ferror below tells them apart.
    if (got == 0) break;
    size_t done = CompleteLines(pending, searched, reader);
    if (done == std::string_view::npos) return false;
    pending.erase(0, done);
  }
  if (std::ferror(file.get())) return false;
  // The last line may lack its line end.
  if (!pending.empty() && !reader.Line(WithoutLineEnd(pending))) return false;
  return lists.HasContent();
}

bool ReadUploadRecordsText(std::string_view text, const ImportFormat& format,
                           UploadRecords& lists) {
  lists.ClearForNextFile();
  RecordReader reader(format, lists);
  size_t done = CompleteLines(text, 0, reader);
  if (done == std::string_view::npos) return false;
  // done equal to the size means the text ended with LF or was empty; otherwise the last line,
  // lacking its LF, is fed too.
  if (done < text.size() && !reader.Line(WithoutLineEnd(text.substr(done)))) return false;
  return lists.HasContent();
}

}  // namespace importfile
