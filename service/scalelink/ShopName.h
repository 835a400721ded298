#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scaleproto/ModelTraits.h"
#include "scaleproto/ScaleConnection.h"
#include "scaleproto/ShopName.h"
#include "service/scalelink/CsvFiles.h"

namespace scalelink {

struct ShopNameSettings {
  char fieldSeparator = ';';                                     // ListSeparator
  std::array<uint8_t, 8> fonts{10, 10, 10, 10, 10, 10, 10, 10};  // SNFONT1..8
  int alignment = 0;                                             // ShopNameAligment
};

// Splits the shop name record (its first character is the separator after
// the record letter) at the separator, or wraps a text without separators at
// spaces into lines of at most 50 characters. False only for an empty record.
bool ParseShopLine(std::string_view shopLine, char separator, ShopNameLines& lines);

// The shop name as hex record 1 of file 3D, aligned when the model allows it.
std::string BuildShopNameRecord(const ShopNameLines& lines, const ShopNameSettings& settings,
                                const ModelTraits& traits);

// Sends the record as one packet of file 3D; 06 or E2 is success. A socket
// failure fails with code 1, another reply with code 3.
StepResult SendF52(ScaleConnection& connection, std::string_view hexRecord);

// The scales that take data-file records: parse, build, send. An empty shop
// line stops without a code.
StepResult LoadShopName(ScaleConnection& connection, std::string_view shopLine,
                        const ShopNameSettings& settings);

// The nine text records of the SM 120 and RM-5800: a first record, then one
// per line, each line between double quotes and in cp866.
std::vector<std::string> ShopNameTextRecords(const ShopNameLines& lines,
                                             const ShopNameSettings& settings);

// The SM 120 and RM-5800 loaded by FTP: the text records into the shop name CSV file.
StepResult WriteShopNameFile(const CsvFileSet& files, std::string_view shopLine,
                             const ShopNameSettings& settings);
// The SM 120 and RM-5800 over TCP: the text records of file 3D, all of them even
// after one failed; the last failure is the result.
StepResult SendShopNameTextRecords(ScaleConnection& connection, std::string_view shopLine,
                                   const ShopNameSettings& settings);

}  // namespace scalelink
