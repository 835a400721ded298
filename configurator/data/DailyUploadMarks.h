#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/System.h"

// The marks that the packers were sent their settings today: "UploadDate" and
// "TodayUploading" in [Main] of the configurator's settings file. The packer
// link sets them; the link engine clears the mark once its day has passed.
namespace configurator {

class DailyUploadMarks {
 public:
  using Clock = std::function<platform::LocalDateTime()>;
  static platform::LocalDateTime LocalNow();

  explicit DailyUploadMarks(std::filesystem::path settingsFile, Clock clock = LocalNow);

  // "UploadDate" = today, "TodayUploading" = 1; false with the reason when
  // the file cannot be written.
  bool Mark(std::string& error) const;
  // Clears "TodayUploading" once today is later than "UploadDate", or when that
  // date cannot be read; a mark of today stays. False with the reason only
  // when the file cannot be written.
  bool ClearWhenPassed(std::string& error) const;

 private:
  std::filesystem::path settingsFile_;
  Clock clock_;
};

}  // namespace configurator
