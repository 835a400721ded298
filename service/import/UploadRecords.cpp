/*
 * Empties the per-file lists between the files of a batch, keeping Messages and LabelFiles, and
 * tells whether a read left anything to send.
 */
#include "service/import/UploadRecords.h"

namespace importfile {

void UploadRecords::ClearForNextFile() {
  PluLines.clear();
  Ingredients.clear();
  Glaze.clear();
  DeletedList.clear();
  TimeLines.clear();
  KeyLines.clear();
  ShopLine.clear();
}

bool UploadRecords::HasContent() const {
  return !PluLines.empty() || !DeletedList.empty() || !TimeLines.empty() || !KeyLines.empty() ||
         !ShopLine.empty();
}

}  // namespace importfile
