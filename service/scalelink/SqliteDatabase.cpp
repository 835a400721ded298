/*
 * Wraps one SQLite connection and the statements run on it, plus moving a database file together
 * with its journals. Every statement goes through Prepare, then Bind, then stepping, and a
 * Statement handle finalises it on every return path. Fail records SQLite's message and whether
 * the cause was a lock held elsewhere. A call that succeeds clears both, so Error() and Locked()
 * describe only the last call. MoveDatabaseAside builds a timestamped free name and relies on
 * RenameDatabase to carry the journals along.
 */
#include "service/scalelink/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "platform/System.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

}  // namespace

std::string SqlRow::Text(int column) const {
  // The text is fetched before its byte count, the order SQLite asks for; the length also keeps
  // embedded zero bytes. A NULL column gives an empty string.
  const auto* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

int64_t SqlRow::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

SqliteDatabase::~SqliteDatabase() {
  Close();
}

bool SqliteDatabase::Open(const std::filesystem::path& file, bool create,
                          std::chrono::milliseconds busyWait) {
  // Reopening first releases any earlier connection.
  Close();
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  // SQLite usually returns a handle even when opening fails. Fail reads the message from it and
  // Close then releases it.
  if (sqlite3_open_v2(file.c_str(), &database_, flags, nullptr) != SQLITE_OK) {
    Fail();
    Close();
    return false;
  }
  sqlite3_busy_timeout(database_, static_cast<int>(busyWait.count()));
  error_.clear();
  locked_ = false;
  return true;
}

void SqliteDatabase::Close() {
  // Every statement is finalised by its call, so the connection closes at once.
  if (database_ != nullptr) sqlite3_close(database_);
  database_ = nullptr;
}

bool SqliteDatabase::ReadOnly() const {
  return database_ != nullptr && sqlite3_db_readonly(database_, "main") == 1;
}

bool SqliteDatabase::Fail() {
  error_ = database_ != nullptr ? sqlite3_errmsg(database_) : "no database is open";
  // Masking to the low byte turns extended codes into their primary code, so every busy or locked
  // variant sets locked_. Returning false lets callers write return Fail().
  const int code = database_ != nullptr ? sqlite3_errcode(database_) & 0xFF : SQLITE_ERROR;
  locked_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
  return false;
}

bool SqliteDatabase::Execute(std::string_view sql, const std::vector<SqlValue>& values) {
  // The row handler does nothing, so any rows are stepped through and dropped.
  return Query(sql, values, [](const SqlRow&) {});
}

bool SqliteDatabase::Prepare(std::string_view sql, sqlite3_stmt*& prepared) {
  prepared = nullptr;
  if (database_ == nullptr) return Fail();
  // The explicit length means the text need not end in a zero byte. With no tail pointer, only the
  // first statement in sql is compiled.
  if (sqlite3_prepare_v2(database_, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) !=
      SQLITE_OK) {
    return Fail();
  }
  return true;
}

bool SqliteDatabase::Bind(sqlite3_stmt* prepared, const std::vector<SqlValue>& values) {
  // SQLite numbers parameters from 1. A value beyond the statement's parameters fails the bind,
  // and parameters left without a value read as NULL.
  int index = 1;
  for (const SqlValue& value : values) {
    int bound = std::holds_alternative<int64_t>(value)
                    ? sqlite3_bind_int64(prepared, index, std::get<int64_t>(value))
                    : sqlite3_bind_text(prepared, index, std::get<std::string>(value).data(),
                                        static_cast<int>(std::get<std::string>(value).size()),
                                        SQLITE_TRANSIENT);
    if (bound != SQLITE_OK) return Fail();
    ++index;
  }
  return true;
}

bool SqliteDatabase::Query(std::string_view sql, const std::vector<SqlValue>& values,
                           const std::function<void(const SqlRow&)>& onRow) {
  sqlite3_stmt* prepared = nullptr;
  if (!Prepare(sql, prepared)) return false;
  // From here every early return finalises the statement.
  Statement statement(prepared);
  if (!Bind(prepared, values)) return false;
  for (;;) {
    int step = sqlite3_step(prepared);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) return Fail();
    onRow(SqlRow(prepared));
  }
  error_.clear();
  locked_ = false;
  return true;
}

bool SqliteDatabase::ExecuteRows(
    std::string_view sql, size_t count,
    const std::function<void(size_t row, std::vector<SqlValue>& values)>& fill) {
  sqlite3_stmt* prepared = nullptr;
  if (!Prepare(sql, prepared)) return false;
  Statement statement(prepared);
  std::vector<SqlValue> values;
  for (size_t row = 0; row < count; ++row) {
    values.clear();
    fill(row, values);
    if (!Bind(prepared, values)) return false;
    // A row returned here counts as a failure, so the statement must not produce rows.
    if (sqlite3_step(prepared) != SQLITE_DONE) return Fail();
    // Reset lets the same statement run again but keeps its bindings. A row that fills fewer
    // values than the one before still carries the earlier values for the rest.
    sqlite3_reset(prepared);
  }
  error_.clear();
  locked_ = false;
  return true;
}

bool RenameDatabase(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::rename(from, to, error);
  if (error) return false;
  // Only the main rename decides the result; the companions move only when present, and their
  // errors are ignored. For example "a.db" to "b.db" also moves "a.db-wal" to "b.db-wal".
  for (const char* journal : {"-journal", "-wal", "-shm"}) {
    const fs::path companion = from.string() + journal;
    std::error_code ignored;
    // Using symlink_status means a link whose target is gone still counts as present.
    if (fs::exists(fs::symlink_status(companion, ignored))) {
      fs::rename(companion, to.string() + journal, ignored);
    }
  }
  return true;
}

std::optional<fs::path> MoveDatabaseAside(const fs::path& file, std::error_code& error) {
  const platform::LocalDateTime now = platform::ToLocal(std::chrono::system_clock::now());
  char stamp[32];
  // The suffix has the pattern ".YYYYMMDD-hhmmss" in local time.
  std::snprintf(stamp, sizeof stamp, ".%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  fs::path aside = file.string() + stamp;
  std::error_code ignored;
  // When that name is taken, "-2", "-3" and so on are appended until a free name is found.
  for (int copy = 2; fs::exists(fs::symlink_status(aside, ignored)); ++copy) {
    aside = file.string() + stamp + "-" + std::to_string(copy);
  }
  if (!RenameDatabase(file, aside, error)) return std::nullopt;
  return aside;
}

}  // namespace scalelink
