#pragma once

#include <string>
#include <vector>

#include "tools/testsupport/LinkTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace scalelink::testing {

// The service log written to a temporary file for the life of a test, at debug
// mode 4; it takes the scale protocol's lines too.
class ServiceLogCapture final : public CapturedLog {
 public:
  ServiceLogCapture();
  ~ServiceLogCapture();
  ServiceLogCapture(const ServiceLogCapture&) = delete;
  ServiceLogCapture& operator=(const ServiceLogCapture&) = delete;

  // The lines of the file without their date and time.
  std::vector<std::string> Lines() const override;

 private:
  testsupport::TempDir temp_;
};

}  // namespace scalelink::testing
