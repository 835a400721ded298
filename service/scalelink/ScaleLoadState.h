#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/scalelink/SqliteDatabase.h"

namespace scalelink {

// What one scale holds as far as the service knows: each PLU with the hash of
// the record bytes the scale acknowledged, the day of its last full load,
// whether that load cleared it, and whether any of this can be trusted. One
// file per scale: the scales of a batch write at the same time, and in one
// shared file they would wait for each other's locks.
class ScaleLoadState {
 public:
  struct Facts {
    bool trusted = false;
    bool cleared = false;     // the last full load cleared the scale first
    int64_t fullLoadDay = 0;  // days since 1970-01-01
  };
  using Records = std::unordered_map<int32_t, uint64_t>;

  // What the scale holds after a load, written in one transaction.
  struct Change {
    bool replaceAll = false;  // records are all the scale holds
    std::vector<std::pair<int32_t, uint64_t>> records;
    std::vector<int32_t> deleted;
    Facts facts;
  };

  // A lock by another program is waited for this long.
  static constexpr std::chrono::milliseconds kBusyWait{1000};

  // The file of a scale in folder: 192.168.1.11 gives 192.168.1.11.loaded.db.
  static std::filesystem::path FileOf(const std::filesystem::path& folder,
                                      std::string_view address);

  // Opens the file and reads it. Empty when it was read; otherwise why not, and
  // it holds nothing: a file that cannot be read (damaged, a folder, read-only,
  // locked) is moved aside and made anew, a missing one is made.
  std::string Open(const std::filesystem::path& file);
  // False when not even a new file could be made: nothing is written.
  bool IsOpen() const { return database_.IsOpen(); }

  const Facts& ReadFacts() const { return facts_; }
  const Records& ReadRecords() const { return records_; }

  // Nothing is trusted until the next Record: written before a load sends
  // anything, so that a load that never ends leaves no trusted state.
  bool Distrust();
  bool Record(const Change& change);
  // Closes the file and moves it aside, when what it says can no longer be
  // kept true; nothing is written after.
  void Forget();
  // Why the last Distrust or Record failed.
  const std::string& Error() const { return error_; }

 private:
  // The reason the file cannot be read and written now, or empty.
  std::string Read(const std::filesystem::path& file);
  std::string Create(const std::filesystem::path& file);
  bool MakeTables();

  SqliteDatabase database_;
  std::filesystem::path file_;
  Facts facts_;
  Records records_;
  std::string error_;
};

}  // namespace scalelink
