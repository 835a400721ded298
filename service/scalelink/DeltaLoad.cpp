/*
 * Chooses per load between the whole PLU list and only changed records by comparing a 64-bit hash
 * of each record's bytes with the hashes kept in the scale's state file. Begin comes first;
 * Unchanged and Acknowledged then run as a pair for each record taken, Deleted and Cleared follow
 * the scale, and Record writes the new state only after the list went through.
 */
#include "service/scalelink/DeltaLoad.h"

#include <algorithm>
#include <system_error>

#include "service/runtime/Log.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;
using runtime::kLogMain;
using runtime::kLogTrace;

}  // namespace

DeltaLoad::DeltaLoad(const ScaleLog& log, DeltaLoadSettings settings)
    : log_(log),
      settings_(std::move(settings)),
      file_(ScaleLoadState::FileOf(settings_.home, settings_.address)) {}

fs::path DeltaLoad::RequestFile(const fs::path& home, std::string_view address) {
  return home / (std::string(address) + ".fullload");
}

// FNV-1a: a changed record that kept the hash of the old one would not be
// sent, and with 64 bits that never happens in the life of a shop.
uint64_t DeltaLoad::Hash(std::span<const uint8_t> bytes) {
  // Each byte is XORed in and then multiplied by the 64-bit FNV prime; an empty span gives the
  // offset basis.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

void DeltaLoad::Begin() {
  std::error_code ignored;
  requested_ = fs::exists(RequestFile(settings_.home, settings_.address), ignored);
  // Open runs before WhyFull, which reads its facts; any reason it gives makes the load full.
  const std::string why = WhyFull(state_.Open(file_));
  full_ = !why.empty();
  if (full_) {
    log_(" Полная загрузка PLU: " + why, kLogMain);
  } else {
    held_ = state_.ReadRecords();
    log_(" Загрузка изменений PLU: весы держат " + std::to_string(held_.size()) + " PLU",
         kLogTrace);
  }
  replaceAll_ = full_;
  // A delta keeps the last state's cleared flag; a full load starts false until Cleared.
  cleared_ = !full_ && state_.ReadFacts().cleared;
  if (state_.IsOpen() && !state_.Distrust()) {
    // A state that cannot be marked must not be read again either.
    log_(" Ошибка. Состояние весов " + file_.string() + " не записано: " + state_.Error(),
         kLogMain);
    state_.Forget();
  }
}

std::string DeltaLoad::WhyFull(const std::string& stateProblem) const {
  const ScaleLoadState::Facts& facts = state_.ReadFacts();
  if (!stateProblem.empty()) {
    return "состояние весов " + file_.string() + " не прочитано: " + stateProblem;
  }
  if (!facts.trusted) return "прошлая загрузка весов не завершилась";
  if (requested_) {
    return "запрошена файлом " + RequestFile(settings_.home, settings_.address).string();
  }
  const int64_t days = settings_.today - facts.fullLoadDay;
  // A negative count, today before the recorded day, forces a full load too; with fullLoadDays 7,
  // a load 7 days after the last full one is full.
  if (days >= settings_.fullLoadDays || days < 0) {
    return "с прошлой полной загрузки прошло дней: " + std::to_string(days) +
           " (FullLoadDays=" + std::to_string(settings_.fullLoadDays) + ")";
  }
  if (settings_.deleteFirst && !facts.cleared) {
    return "DeleteFirstFlag включён, а прошлая полная загрузка весы не очищала";
  }
  return {};
}

bool DeltaLoad::Unchanged(int32_t plu, std::span<const uint8_t> packet) {
  // Kept even when the record is skipped, so Acknowledged must follow the Unchanged call for the
  // record the scale took.
  pending_ = {plu, Hash(packet)};
  // Skipped PLUs are named too, so Missing never lists a record left out as unchanged.
  named_.insert(plu);
  if (full_) return false;
  auto held = held_.find(plu);
  if (held == held_.end() || held->second != pending_.second) return false;
  ++skipped_;
  return true;
}

void DeltaLoad::Acknowledged() {
  held_[pending_.first] = pending_.second;
  changed_.push_back(pending_);
  ++sent_;
}

void DeltaLoad::Deleted(int32_t plu) {
  held_.erase(plu);
  deleted_.push_back(plu);
  ++deletions_;
}

void DeltaLoad::Cleared() {
  // The scale holds nothing now: later acknowledgements rebuild the state, which is written as a
  // full replacement.
  held_.clear();
  changed_.clear();
  deleted_.clear();
  replaceAll_ = true;
  cleared_ = true;
}

std::vector<std::string> DeltaLoad::Missing() const {
  std::vector<int32_t> missing;
  for (const auto& [plu, hash] : held_) {
    if (!named_.contains(plu)) missing.push_back(plu);
  }
  std::sort(missing.begin(), missing.end());
  std::vector<std::string> entries;
  entries.reserve(missing.size());
  for (int32_t plu : missing) entries.push_back(std::to_string(plu));
  return entries;
}

void DeltaLoad::Record() {
  if (!state_.IsOpen()) return;
  ScaleLoadState::Change change;
  change.replaceAll = replaceAll_;
  if (replaceAll_) {
    change.records.assign(held_.begin(), held_.end());
    // Rows in the order of their keys are appended; in any other order each
    // one is inserted into the middle of the table.
    std::sort(change.records.begin(), change.records.end());
  } else {
    // A delta writes only the acknowledged changes and the deletions.
    change.records = changed_;
    change.deleted = deleted_;
  }
  change.facts = {.trusted = true,
                  .cleared = cleared_,
                  .fullLoadDay = full_ ? settings_.today : state_.ReadFacts().fullLoadDay};
  if (!state_.Record(change)) {
    log_(" Ошибка. Состояние весов " + file_.string() + " не записано: " + state_.Error(),
         kLogMain);
    return;
  }
  // The request file is removed only after the state was recorded, so a load that fails keeps its
  // request.
  if (full_ && requested_) {
    std::error_code ignored;
    fs::remove(RequestFile(settings_.home, settings_.address), ignored);
  }
}

void DeltaLoad::LogCounts() const {
  log_(" PLU отправлено: " + std::to_string(sent_) + ", пропущено без изменений: " +
           std::to_string(skipped_) + ", удалено: " + std::to_string(deletions_),
       kLogMain);
}

}  // namespace scalelink
