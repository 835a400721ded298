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

  // The file of a scale in folder: 192.168.1.11 gives 192.168.1.11.db. With
  // its dots the name of one address is never another's.
  static std::filesystem::path FileOf(const std::filesystem::path& folder,
                                      std::string_view address);
  // Files were once named by the address without its dots, which 192.168.1.11
  // and 192.168.11.1 share. Such a file becomes the file of its address when
  // exactly one of addresses (every device's) gives its name; one that several
  // give could hold any of their PLUs and is left where it is, with a log line.
  static void TakeOverOldFiles(const std::filesystem::path& folder,
                               const std::vector<std::string>& addresses);

  // Opens the file, or creates it, with its table of PLUs. A file that cannot
  // be opened or read (damaged, not a database, a folder, read-only) is kept
  // aside under a name with the time and the database is made anew: Rebuilt().
  // False, with a log line, when the file cannot be used now: missing
  // folder, locked by another load, or not made anew.
  bool OpenDatabase(const std::filesystem::path& file);
  bool IsOpen() const { return database_.IsOpen(); }
  // The PLUs loaded into the scale before were lost with the old file: the
  // scale is to be cleared and loaded as on a first load.
  bool Rebuilt() const { return rebuilt_; }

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
  // Opens or creates the file; the reason when it cannot be read and written now.
  std::string Open(const std::filesystem::path& file);
  // Empty when the open file can be read and written.
  std::string WhyUnusable();
  // The failure of the last statement; notes whether it was a lock.
  std::string Failure();
  // Moves the file and its journals to a name with the time; false when it stays.
  bool MoveAside(const std::filesystem::path& file);

  bool locked_ = false;
  bool rebuilt_ = false;
};

}  // namespace scalelink
