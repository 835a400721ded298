#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scaleproto/ScaleLog.h"
#include "service/scalelink/SqliteDatabase.h"

namespace scalelink {

// The PLUs loaded so far into one scale, number and name, kept between loads
// in a database file of the scale's own. The keyboard modes build the scale's
// groups and keys from it after each data load. Names are Windows-1251 here
// and Unicode in the file, so that they sort and match as letters.
class PluDatabase {
 public:
  struct Plu {
    int32_t number = 0;
    std::string name;  // Windows-1251
  };

  // Another load holding the file is waited for this long.
  static constexpr std::chrono::milliseconds kBusyWait{2000};

  explicit PluDatabase(const ScaleLog& log) : log_(log) {}

  // Keeps the stores of one PLU list in one transaction, committed at its end:
  // the file is synced once per load instead of once per PLU. Without a
  // database, or when the transaction cannot begin, each store stands alone.
  class StoreTransaction {
   public:
    explicit StoreTransaction(PluDatabase* database);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

   private:
    SqliteDatabase* database_ = nullptr;
  };

  // The file of a scale in folder: 192.168.0.10 gives 192168010.db.
  static std::filesystem::path FileOf(const std::filesystem::path& folder,
                                      std::string_view address);

  // Opens the file, or creates it, with its table of PLUs. False, with a log
  // line, when it cannot be read and written now: missing folder, not a
  // database, locked by someone else or read-only.
  bool OpenDatabase(const std::filesystem::path& file);
  bool IsOpen() const { return database_.IsOpen(); }

  // Adds the PLU or renames it; false when neither worked.
  bool StorePlu(int32_t plu, std::string_view name);
  void DeletePlu(int32_t plu);
  void ClearPlus();

  // Whole rows of tplu (id, name, plu) selected by sql; false on a database error.
  bool Select(std::string_view sql, const std::vector<SqlValue>& values, std::vector<Plu>& rows);
  const std::string& Error() const { return database_.Error(); }

 protected:
  SqliteDatabase database_;
  const ScaleLog& log_;

 private:
  // Empty when the open file can be read and written.
  std::string WhyUnusable();
};

}  // namespace scalelink
