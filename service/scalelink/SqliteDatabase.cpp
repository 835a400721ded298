#include "service/scalelink/SqliteDatabase.h"

#include <sqlite3.h>

#include <memory>

namespace scalelink {
namespace {

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

}  // namespace

std::string SqlRow::Text(int column) const {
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
  Close();
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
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
  const int code = database_ != nullptr ? sqlite3_errcode(database_) & 0xFF : SQLITE_ERROR;
  locked_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
  return false;
}

bool SqliteDatabase::Execute(std::string_view sql, const std::vector<SqlValue>& values) {
  return Query(sql, values, [](const SqlRow&) {});
}

bool SqliteDatabase::Query(std::string_view sql, const std::vector<SqlValue>& values,
                           const std::function<void(const SqlRow&)>& onRow) {
  if (database_ == nullptr) return Fail();
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(database_, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) !=
      SQLITE_OK) {
    return Fail();
  }
  Statement statement(prepared);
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

}  // namespace scalelink
