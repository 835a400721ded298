#pragma once

#include <string>
#include <vector>

#include "service/import/NamedValues.h"
#include "service/import/SharedLines.h"

namespace importfile {

// What the reader makes of one data file. The batch keeps one set for all its
// files; every list holds the bytes of the file (Windows-1251) as they stand.
struct UploadRecords {
  SharedLines PluLines;                  // A records: the text after the letter
  NamedValues Ingredients;               // I records: PLU code -> ingredient text
  NamedValues Glaze;                     // G records: PLU code -> glaze value
  std::vector<std::string> DeletedList;  // D records: PLU codes, or "ALL"
  std::vector<std::string> TimeLines;    // T records
  // PLU code without its leading "0"s -> message text. Kept across the files
  // of one batch: a later file's PLUs may use an earlier file's messages.
  NamedValues Messages;
  std::vector<std::string> KeyLines;  // K records
  // The last shop name record, beginning with the separator after its letter.
  std::string ShopLine;
  std::vector<std::string> LabelFiles;  // set by the batch, never by the reader

  // Empties the lists the reader fills, except Messages.
  void ClearForNextFile();
  // Something to send: PLU lines, deletions, time, keys or a shop name.
  bool HasContent() const;
};

}  // namespace importfile
