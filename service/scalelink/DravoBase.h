#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scaleproto/ScaleConnection.h"
#include "service/scalelink/KeyRecords.h"
#include "service/scalelink/PluDatabase.h"

namespace scalelink {

// The two-group keyboard of the SM-5000 BS and SM-5300 loaded one by one: after
// every data load the scale gets a group of letter groups, in which products
// with the same first word share a sub-group, and a group of number groups of
// ten PLUs each, built from every PLU loaded into the scale so far. Which PLU
// numbers a scale holds is fixed by its PluRange; a new PluRange starts the
// database afresh.
class TDravoBase : public PluDatabase {
 public:
  TDravoBase(ScaleConnection& link, int pluRange, bool loadDravoTare);

  // Opens the file and compares the PluRange it was filled for with the
  // scale's: when they differ, the PLUs are dropped and RangeChanged is set.
  bool OpenDatabase(const std::filesystem::path& file);
  // The scale's PLU file must be cleared before this load.
  bool RangeChanged() const { return rangeChanged_; }

  // Clears the scale's key file, then sends groups and keys. Fails with the
  // code of the send that failed, or 26; a database that did not open fails
  // before the key file is touched.
  StepResult LoadTwoGroupKeyboard();

 private:
  void CheckRange();
  StepResult SendKeyboardGroups();
  StepResult SendKeyboardKeys();
  StepResult SendLetterGroupKeys(const std::vector<Plu>& rows, int32_t group);
  StepResult SendTareKeys();
  StepResult SendGroup(std::string_view name, int32_t number, int32_t pictureIndex);
  StepResult SendGroupKey(std::string_view name, int32_t opens, int32_t group, int32_t position);
  StepResult PlainKey(const Plu& row, int32_t group, int32_t position, bool logged);
  StepResult SubGroupLink(const std::string& word, int32_t parent, int32_t subGroup,
                          int32_t position);
  StepResult SendKey(const TPluInfo& key);
  StepResult SendRecord(bool made);
  void LogLine(std::string_view text, int level) const;

  ScaleConnection& link_;
  const int pluRange_;
  const bool loadDravoTare_;
  TRecords records_;
  int32_t nextSubGroup_ = 60;
  bool rangeChanged_ = false;
};

}  // namespace scalelink
