#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scaleproto/ScaleLog.h"
#include "service/scalelink/ScaleLoadState.h"

namespace scalelink {

struct DeltaLoadSettings {
  std::filesystem::path home;  // the state files and the full load requests lie here
  std::string address;
  // The scale is to end holding exactly the file: a full load clears it first,
  // a delta deletes what the file no longer names.
  bool deleteFirst = false;
  int fullLoadDays = 7;  // a full load at least this often; 0: every load is full
  int64_t today = 0;     // days since 1970-01-01
};

// The PLU list of one load when each scale is sent only what changed. It
// decides whether the whole list goes or only the records whose bytes differ
// from what the scale acknowledged before, and once the list and the
// deletions went through, it records what the scale now holds. Whatever goes
// wrong in between leaves the scale's state untrusted: the next load is full.
class DeltaLoad {
 public:
  DeltaLoad(const ScaleLog& log, DeltaLoadSettings settings);

  // The file whose presence asks for one full load of the scale.
  static std::filesystem::path RequestFile(const std::filesystem::path& home,
                                           std::string_view address);
  static uint64_t Hash(std::span<const uint8_t> bytes);

  // Before anything is sent: reads the state, chooses, says why a load is
  // full, and leaves the state untrusted until Record.
  void Begin();
  bool Full() const { return full_; }

  // The record of the PLU is about to be sent as these bytes: true when the
  // scale holds them already and the record is left out.
  bool Unchanged(int32_t plu, std::span<const uint8_t> packet);
  // The scale took the record last passed to Unchanged.
  void Acknowledged();
  void Deleted(int32_t plu);
  // The scale's PLU file was cleared.
  void Cleared();
  // The PLUs the scale holds and the load's records do not name, as deletions.
  std::vector<std::string> Missing() const;

  // The PLU list and the deletions went through: the state is what the scale holds.
  void Record();
  // How many records went, how many were left out and how many PLUs deleted.
  void LogCounts() const;

 private:
  // Why the load must be full, or empty when the state can be trusted.
  std::string WhyFull(const std::string& stateProblem) const;

  const ScaleLog& log_;
  const DeltaLoadSettings settings_;
  const std::filesystem::path file_;
  ScaleLoadState state_;
  ScaleLoadState::Records held_;
  std::unordered_set<int32_t> named_;  // PLUs of the load's records, sent or not
  std::vector<std::pair<int32_t, uint64_t>> changed_;
  std::vector<int32_t> deleted_;
  std::pair<int32_t, uint64_t> pending_{};
  bool full_ = true;
  bool replaceAll_ = true;  // the state's records are replaced by the load's
  bool cleared_ = false;
  bool requested_ = false;
  int sent_ = 0;
  int skipped_ = 0;
  int deletions_ = 0;
};

}  // namespace scalelink
