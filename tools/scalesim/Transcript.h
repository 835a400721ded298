#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace scalesim {

// The code page in which the scale receives its texts: cp866 with TextToOEM on,
// Windows-1251 with it off, ISO 8859-5 for the DIGI SM 700/800.
enum class TextCodePage { kCp866, kCp1251, kIso8859_5 };

// One packet as a technician reads it: command, file, record number and, for a
// PLU record, its fields decoded by the status bits. Texts come out in UTF-8.
std::string DescribePacket(std::span<const uint8_t> packet, TextCodePage codePage);

}  // namespace scalesim
