/*
 * Keeps a scale's PLU file usable. It names the file by address, takes over files left under the
 * dotless names, and opens or creates the file with its tplu table. The file is then tested with
 * one write transaction and one read. A file that fails is moved aside and created anew once,
 * unless the failure was a lock held by another load or the file is missing. Stores use the PLU
 * number as the unique key, and names are converted between Windows-1251 and UTF-8 on every store
 * and select.
 */
#include "service/scalelink/PluDatabase.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "common/Cp1251.h"
#include "service/runtime/Log.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;

// symlink_status does not follow links, so a link whose target is gone still counts as present; a
// status error counts as absent.
bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

}  // namespace

fs::path PluDatabase::FileOf(const fs::path& folder, std::string_view address) {
  return folder / (std::string(address) + ".db");
}

void PluDatabase::TakeOverOldFiles(const fs::path& folder,
                                   const std::vector<std::string>& addresses) {
  std::map<std::string, std::set<std::string>> addressesOfName;
  for (const std::string& address : addresses) {
    std::string name = address;
    name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    addressesOfName[name + ".db"].insert(address);
  }
  for (const auto& [name, owners] : addressesOfName) {
    const fs::path old = folder / name;
    if (!Exists(old)) continue;
    if (owners.size() > 1) {
      std::string list;
      for (const std::string& owner : owners) list += (list.empty() ? "" : ", ") + owner;
      runtime::Log("База plu " + old.string() + " оставлена как есть: её имя дают адреса " + list,
                   runtime::kLogWarning);
      continue;
    }
    const fs::path file = FileOf(folder, *owners.begin());
    if (Exists(file)) continue;
    std::error_code error;
    if (RenameDatabase(old, file, error)) {
      runtime::Log("База plu " + old.string() + " теперь " + file.string(), runtime::kLogMain);
    } else {
      runtime::Log("Ошибка. База plu " + old.string() + " не переименована в " + file.string() +
                       ": " + error.message(),
                   runtime::kLogError);
    }
  }
}

bool PluDatabase::OpenDatabase(const fs::path& file) {
  // Cleared first, so a file that opens at once never reports a rebuild left over from an earlier
  // open.
  rebuilt_ = false;
  std::string reason = Open(file);
  if (reason.empty()) return true;
  log_(" Ошибка. База plu " + file.string() + " не открыта: " + reason, runtime::kLogMain);
  // Another load's lock passes; a file that is missing is created when its folder is back.
  if (locked_ || !Exists(file) || !MoveAside(file)) return false;
  // MoveAside took the file away, so this open creates it anew; only its success sets Rebuilt().
  reason = Open(file);
  if (reason.empty()) {
    rebuilt_ = true;
    return true;
  }
  log_(" Ошибка. База plu " + file.string() + " не создана заново: " + reason, runtime::kLogMain);
  return false;
}

std::string PluDatabase::Open(const fs::path& file) {
  locked_ = false;
  std::string reason;
  // The second argument asks for creation only when no file is there. A failed open and a failed
  // test both close the database again, so IsOpen() is true only for a usable file.
  if (!database_.Open(file, !Exists(file), kBusyWait)) reason = Failure();
  if (reason.empty()) reason = WhyUnusable();
  if (!reason.empty()) database_.Close();
  return reason;
}

// A file left empty or without its table gets the table; then one write
// transaction and one read show whether the keyboard can be built from it.
std::string PluDatabase::WhyUnusable() {
  // A failure of this statement, as when tplu already exists, is ignored; the statements after it
  // show whether the file works.
  database_.Execute(
      "create table tplu ( id integer primary key, name text, plu integer, unique (plu)) ");
  if (database_.ReadOnly()) return "файл только для чтения";
  // begin immediate takes the write lock at once, so a lock held elsewhere fails here and Failure
  // records it. The rollback leaves the file unchanged.
  if (!database_.Execute("begin immediate")) return Failure();
  std::string reason;
  if (!database_.Execute("select count(*) from tplu")) reason = Failure();
  database_.Execute("rollback");
  return reason;
}

// OpenDatabase reads locked_ to leave a file locked by another load in place rather than move it
// aside.
std::string PluDatabase::Failure() {
  locked_ = database_.Locked();
  return database_.Error();
}

bool PluDatabase::MoveAside(const fs::path& file) {
  std::error_code error;
  std::optional<fs::path> aside = MoveDatabaseAside(file, error);
  if (!aside) {
    log_(" Ошибка. База plu " + file.string() + " не отложена: " + error.message(),
         runtime::kLogMain);
    return false;
  }
  log_(" База plu " + file.string() + " сохранена как " + aside->string() + " и создаётся заново",
       runtime::kLogMain);
  return true;
}

// database_ stays null when there is no database or begin fails, and the destructor then does
// nothing.
PluDatabase::StoreTransaction::StoreTransaction(PluDatabase* database) {
  if (database && database->database_.Execute("begin")) database_ = &database->database_;
}

PluDatabase::StoreTransaction::~StoreTransaction() {
  // If the commit fails, the transaction is rolled back, losing every store of the list together.
  if (database_ && !database_->Execute("commit")) database_->Execute("rollback");
}

bool PluDatabase::StorePlu(int32_t plu, std::string_view cp1251Name) {
  const std::string name = common::Cp1251ToUtf8(cp1251Name);
  // The insert fails for a PLU number already present, because plu is unique, and the update then
  // renames that PLU. The result is false only when both fail.
  return database_.Execute("insert into tplu (name,plu) values (?,?)", {name, int64_t{plu}}) ||
         database_.Execute("update tplu set name=? where plu = ?", {name, int64_t{plu}});
}

void PluDatabase::DeletePlu(int32_t plu) {
  database_.Execute("delete from tplu where plu =?", {int64_t{plu}});
}

void PluDatabase::ClearPlus() {
  database_.Execute("delete from tplu");
}

bool PluDatabase::Select(std::string_view sql, const std::vector<SqlValue>& values,
                         std::vector<Plu>& rows) {
  rows.clear();
  return database_.Query(sql, values, [&rows](const SqlRow& row) {
    // Columns are read by position, 1 as the name and 2 as the PLU number, so the query must
    // select the whole tplu row.
    rows.push_back({static_cast<int32_t>(row.Integer(2)), common::Utf8ToCp1251(row.Text(1))});
  });
}

}  // namespace scalelink
