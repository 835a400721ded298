#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace scalelink {

// A value for one "?" of a statement; text is passed as it is, never parsed as SQL.
using SqlValue = std::variant<int64_t, std::string>;

// One row of a query, read by column position.
class SqlRow {
 public:
  explicit SqlRow(sqlite3_stmt* statement) : statement_(statement) {}
  std::string Text(int column) const;
  int64_t Integer(int column) const;

 private:
  sqlite3_stmt* statement_;
};

// One connection to an SQLite file, closed with the object. Every statement
// takes its values as bound parameters; the failure of the last call is kept
// in Error().
class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Opens the file for reading and writing, creating it when create is set;
  // a lock held by another connection is waited for up to busyWait.
  bool Open(const std::filesystem::path& file, bool create, std::chrono::milliseconds busyWait);
  void Close();
  bool IsOpen() const { return database_ != nullptr; }
  // Opened, but the file can only be read.
  bool ReadOnly() const;

  bool Execute(std::string_view sql, const std::vector<SqlValue>& values = {});
  // The statement once for each of count rows, prepared once; fill sets the
  // values of row i. Many rows cost a fraction of as many Execute calls.
  bool ExecuteRows(std::string_view sql, size_t count,
                   const std::function<void(size_t row, std::vector<SqlValue>& values)>& fill);
  // Hands each row to onRow in turn; false on an error.
  bool Query(std::string_view sql, const std::vector<SqlValue>& values,
             const std::function<void(const SqlRow&)>& onRow);

  const std::string& Error() const { return error_; }
  // The last failure was another connection's lock: waiting may cure it.
  bool Locked() const { return locked_; }

 private:
  bool Fail();
  // Prepares sql; false with the failure kept.
  bool Prepare(std::string_view sql, sqlite3_stmt*& prepared);
  bool Bind(sqlite3_stmt* prepared, const std::vector<SqlValue>& values);

  sqlite3* database_ = nullptr;
  std::string error_;
  bool locked_ = false;
};

// Renames a database file with the journals beside it: beside another file
// SQLite would play them into that one.
bool RenameDatabase(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::error_code& error);
// Moves a file that cannot be used, and its journals, to a free name with the
// time; the new name, or nothing with the error when it stays.
std::optional<std::filesystem::path> MoveDatabaseAside(const std::filesystem::path& file,
                                                       std::error_code& error);

}  // namespace scalelink
