/*
 * Points the service's single LogWriter at zevrasmd.log in a fresh temporary folder, at debug mode
 * 4, for the life of the object, and reads that file back line by line for CapturedLog.
 */
#include "tools/testsupport/ServiceLogCapture.h"

#include <sstream>

#include "service/runtime/Log.h"

namespace scalelink::testing {

ServiceLogCapture::ServiceLogCapture() {
  runtime::LogWriter::Instance().Open(temp_ / "zevrasmd.log", true);
  runtime::LogWriter::Instance().SetDebugMode(4);
}

ServiceLogCapture::~ServiceLogCapture() {
  // Closes the file first, then puts debug mode 3 back. temp_ is destroyed only after this body,
  // so the file is closed while its folder still exists.
  runtime::LogWriter::Instance().Close(true);
  runtime::LogWriter::Instance().SetDebugMode(3);
}

std::vector<std::string> ServiceLogCapture::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFileBytes(temp_ / "zevrasmd.log"));
  std::string line;
  while (std::getline(in, line)) {
    // Drops the "\r" of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto bar = line.find("| ");
    // Keeps the text after the first "| ", which drops the date and time written before it.
    lines.push_back(line.substr(bar + 2));
  }
  return lines;
}

}  // namespace scalelink::testing
