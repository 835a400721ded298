/*
 * Keeps one scale's load state in an SQLite file: held PLUs with their hashes, and the trusted,
 * cleared and full-load-day facts. Open reads the file once into facts_ and records_, which the
 * accessors then serve without touching the disk. A file that cannot be read is moved aside and a
 * new one is made. During a load, Distrust marks the file untrusted before anything is sent, and
 * Record writes the outcome in one transaction that also sets trusted again; Forget closes the
 * file and moves it aside.
 */
#include "service/scalelink/ScaleLoadState.h"

#include <bit>
#include <optional>
#include <system_error>

namespace scalelink {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTrusted = "trusted";
constexpr std::string_view kCleared = "cleared";
constexpr std::string_view kFullLoadDay = "fullLoadDay";

}  // namespace

fs::path ScaleLoadState::FileOf(const fs::path& folder, std::string_view address) {
  return folder / (std::string(address) + ".loaded.db");
}

std::string ScaleLoadState::Open(const fs::path& file) {
  file_ = file;
  std::string problem = "файла нет";
  std::error_code ignored;
  // symlink_status rather than status, so a dangling link also counts as present and goes through
  // Read and the move aside.
  if (fs::exists(fs::symlink_status(file, ignored))) {
    problem = Read(file);
    // Empty means the file was read and stays open.
    if (problem.empty()) return problem;
    database_.Close();
    std::error_code error;
    std::optional<fs::path> aside = MoveDatabaseAside(file, error);
    // A file that could not be moved aside is not replaced; the state stays closed and empty.
    if (!aside) return problem + "; файл не отложен: " + error.message();
    problem += "; файл сохранён как " + aside->string();
  }
  // A failed Read may have filled part of the state; a new file starts empty.
  facts_ = {};
  records_.clear();
  if (std::string made = Create(file); !made.empty()) {
    database_.Close();
    return problem + "; файл не создан заново: " + made;
  }
  // Not empty even when a new file was made: the reason is kept for the log, and the state starts
  // with nothing trusted.
  return problem;
}

std::string ScaleLoadState::Read(const fs::path& file) {
  if (!database_.Open(file, false, kBusyWait)) return database_.Error();
  if (database_.ReadOnly()) return "файл только для чтения";
  // A write lock shows at once whether another program holds the file.
  if (!MakeTables() || !database_.Execute("begin immediate")) return database_.Error();
  facts_ = {};
  records_.clear();
  const bool read = database_.Query("select name, value from facts", {}, [this](const SqlRow& row) {
    const std::string name = row.Text(0);
    const int64_t value = row.Integer(1);
    // Names other than these three are ignored, and a missing fact keeps its default from the
    // reset above.
    if (name == kTrusted) facts_.trusted = value != 0;
    if (name == kCleared) facts_.cleared = value != 0;
    if (name == kFullLoadDay) facts_.fullLoadDay = value;
  }) && database_.Query("select plu, hash from held", {}, [this](const SqlRow& row) {
    // SQLite integers are signed 64-bit, so the hash is stored bit for bit as int64; for example,
    // 0xFFFFFFFFFFFFFFFF is stored as -1 and comes back unchanged.
    records_[static_cast<int32_t>(row.Integer(0))] = std::bit_cast<uint64_t>(row.Integer(1));
  });
  std::string reason = read ? "" : database_.Error();
  // Only reads happened, so the rollback just releases the lock taken above.
  database_.Execute("rollback");
  return reason;
}

std::string ScaleLoadState::Create(const fs::path& file) {
  if (!database_.Open(file, true, kBusyWait) || !MakeTables()) return database_.Error();
  return {};
}

// A write-ahead log: a commit appends to one file, and only Distrust waits
// for the disk (see Record).
bool ScaleLoadState::MakeTables() {
  // These statements run on every open, so the WAL and full sync settings and the tables are in
  // place whether the file is new or old.
  return database_.Execute("pragma journal_mode=wal") &&
         database_.Execute("pragma synchronous=full") &&
         database_.Execute(
             "create table if not exists held (plu integer primary key, hash integer not null)") &&
         database_.Execute(
             "create table if not exists facts (name text primary key, value integer not null)");
}

bool ScaleLoadState::Distrust() {
  // One autocommitted statement with synchronous still full, so the untrusted mark is on disk
  // before the load goes on.
  if (database_.Execute("insert or replace into facts (name, value) values (?, 0)",
                        {std::string(kTrusted)})) {
    return true;
  }
  error_ = database_.Error();
  return false;
}

void ScaleLoadState::Forget() {
  database_.Close();
  std::error_code ignored;
  // The move's error is ignored; the closed database means nothing more is written either way.
  MoveDatabaseAside(file_, ignored);
}

bool ScaleLoadState::Record(const Change& change) {
  // A record lost with the power leaves the state untrusted, as Distrust
  // left it on the disk: the next load is full. Not waiting for the disk
  // saves most of what the state costs.
  if (!database_.Execute("pragma synchronous=normal") || !database_.Execute("begin immediate")) {
    error_ = database_.Error();
    return false;
  }
  const std::pair<std::string_view, int64_t> facts[] = {{kCleared, change.facts.cleared ? 1 : 0},
                                                        {kFullLoadDay, change.facts.fullLoadDay},
                                                        {kTrusted, change.facts.trusted ? 1 : 0}};
  // Inserts come before deletions, so a PLU listed in both ends deleted; the facts go last in the
  // same transaction, so trusted is never committed without its records.
  const bool written =
      (!change.replaceAll || database_.Execute("delete from held")) &&
      database_.ExecuteRows("insert or replace into held (plu, hash) values (?, ?)",
                            change.records.size(),
                            [&change](size_t i, std::vector<SqlValue>& values) {
                              values = {int64_t{change.records[i].first},
                                        std::bit_cast<int64_t>(change.records[i].second)};
                            }) &&
      database_.ExecuteRows("delete from held where plu = ?", change.deleted.size(),
                            [&change](size_t i, std::vector<SqlValue>& values) {
                              values = {int64_t{change.deleted[i]}};
                            }) &&
      database_.ExecuteRows("insert or replace into facts (name, value) values (?, ?)",
                            std::size(facts), [&facts](size_t i, std::vector<SqlValue>& values) {
                              values = {std::string(facts[i].first), facts[i].second};
                            });
  if (written && database_.Execute("commit")) return true;
  // The error is taken before the rollback so that the rollback cannot replace it.
  error_ = database_.Error();
  database_.Execute("rollback");
  return false;
}

}  // namespace scalelink
