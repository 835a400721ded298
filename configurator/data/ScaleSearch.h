#pragma once

#include <cstdint>
#include <span>

// What the search for scales asks and how it reads the answers.
namespace configurator {

// The list of the scales found, one "address;kind" line each, in the program folder.
inline constexpr const char* kFoundScalesFile = "IPList.list";

// The query every address of the search range is sent.
inline constexpr uint8_t kSearchQuery[] = {0xF7, 0x4F, 0x00, 0x00, 0x00, 0x00};

// The kind digit of the scale that sent reply: 9 when it begins with E2;
// otherwise 1 when the low half of byte 148 and the high half of byte 149 are
// both 0, else 0. Bytes beyond the reply count as 0.
int ScaleKindOfReply(std::span<const uint8_t> reply);

}  // namespace configurator
