#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The service's result log sclogo.csv as the technician reads it: one row per
// line, newest first. The service writes it in Windows-1251 with CR LF:
//   result: dd.MM.yyyy,HH:mm:ss,address,code,file,text
//   status: dd.MM.yyyy,HH:mm:ss|text
namespace configurator {

inline constexpr const char* kResultLogName = "sclogo.csv";
// A log the service has not archived for months runs to hundreds of MB; the
// newest lines are what a technician looks for.
inline constexpr int64_t kResultLogReadLimit = 8 * 1024 * 1024;

struct ResultLogRow {
  enum class Kind {
    kResult,      // a device's result for a file
    kStatus,      // service started, configuration stored, a load starting ...
    kUnreadable,  // kept whole in text, so that nothing written is hidden
  };

  Kind kind = Kind::kUnreadable;
  // The shop's wall-clock time as written, never shifted; invalid when unreadable.
  QDateTime written;
  QString scale;            // the address as written; empty when the service wrote none
  std::optional<int> code;  // result lines only, as written: unsigned 16 bits
  QString file;             // several picture names joined with commas
  QString text;

  bool Failed() const { return code.has_value() && *code != 0; }
};

struct ResultLogRead {
  enum class Status { kRead, kMissing, kNotRegular, kFailed };

  Status status = Status::kFailed;
  std::vector<ResultLogRow> rows;  // newest first
  bool olderLeftOut = false;       // the file was longer than the bound
  int unreadable = 0;              // rows of kind kUnreadable
  int64_t end = 0;                 // the file offset after the last byte read
  bool endsWithLine = true;        // a read from end starts on a whole line
  QString error;                   // in Russian, naming the file; empty when read
};

// One line without its line end.
ResultLogRow ParseResultLogLine(std::string_view line);
// Every non-empty line of bytes, newest (last) first.
std::vector<ResultLogRow> ParseResultLog(std::string_view bytes);

// Reads a regular file only, from offset from (the end of an earlier read, so
// that lines appended since come alone), and of more than maxBytes only the
// last maxBytes from the first whole line on.
ResultLogRead ReadResultLog(const std::filesystem::path& path,
                            int64_t maxBytes = kResultLogReadLimit, int64_t from = 0);

}  // namespace configurator
