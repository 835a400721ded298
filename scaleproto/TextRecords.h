#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text records of the SM 120 and the RM-5800: a 12-character hex header
// followed by the raw text, which ends as the scale expects it.
namespace scalelink {

// "%6.6d%2.2x" of record number and line number, "%4.4x" of the text length
// + 6, then the text.
std::string Sm120TextRecord(int32_t recordNumber, int lineNumber, std::string_view text);

// "%8.8d" of the record number, "%4.4x" of the text length + 6, then the text.
std::string TextRecord(int32_t recordNumber, std::string_view text);

// The text between double quotes, a double quote inside it doubled.
std::string Quoted(std::string_view text);

}  // namespace scalelink
