#include "service/scalelink/PluDatabase.h"

#include <algorithm>

#include "common/Cp1251.h"
#include "service/runtime/Log.h"

namespace scalelink {

std::filesystem::path PluDatabase::FileOf(const std::filesystem::path& folder,
                                          std::string_view address) {
  std::string name(address);
  name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
  return folder / (name + ".db");
}

bool PluDatabase::OpenDatabase(const std::filesystem::path& file) {
  std::error_code ignored;
  const bool exists = std::filesystem::exists(file, ignored);
  std::string reason;
  if (!database_.Open(file, !exists, kBusyWait)) reason = database_.Error();
  if (reason.empty()) reason = WhyUnusable();
  if (reason.empty()) return true;
  log_(" Ошибка. База plu " + file.string() + " не открыта: " + reason, runtime::kLogMain);
  database_.Close();
  return false;
}

// A file left empty or without its table gets the table; then one write
// transaction and one read show whether the keyboard can be built from it.
std::string PluDatabase::WhyUnusable() {
  database_.Execute(
      "create table tplu ( id integer primary key, name text, plu integer, unique (plu)) ");
  if (database_.ReadOnly()) return "файл только для чтения";
  if (!database_.Execute("begin immediate")) return database_.Error();
  std::string reason;
  if (!database_.Execute("select count(*) from tplu")) reason = database_.Error();
  database_.Execute("rollback");
  return reason;
}

PluDatabase::StoreTransaction::StoreTransaction(PluDatabase* database) {
  if (database && database->database_.Execute("begin")) database_ = &database->database_;
}

PluDatabase::StoreTransaction::~StoreTransaction() {
  if (database_ && !database_->Execute("commit")) database_->Execute("rollback");
}

bool PluDatabase::StorePlu(int32_t plu, std::string_view cp1251Name) {
  const std::string name = common::Cp1251ToUtf8(cp1251Name);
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
    rows.push_back({static_cast<int32_t>(row.Integer(2)), common::Utf8ToCp1251(row.Text(1))});
  });
}

}  // namespace scalelink
