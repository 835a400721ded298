#pragma once

#include <string>

namespace platform::testing {

// A valid 8 x 8 grey progressive JPEG whose last scan is repeated until the file
// holds scans scans in all: the shape of a file made to keep a decoder busy.
std::string JpegWithScans(int scans);

}  // namespace platform::testing
