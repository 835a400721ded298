#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace runtime {

// sclogo.csv: one Windows-1251 line per device result and a few status lines.
// Each line opens, appends and closes the file, so others may read it at any time.
class ResultLog {
 public:
  explicit ResultLog(const std::filesystem::path& logoDir) : path_(PathIn(logoDir)) {}

  std::filesystem::path Path() const;
  // The lines written from now on go to the sclogo.csv of logoDir.
  void MoveTo(const std::filesystem::path& logoDir);

  // address, code (as unsigned 16 bits), file and the code's text. Texts are UTF-8.
  bool WriteResultLine(std::string_view address, int32_t code, std::string_view file);
  bool WriteStatusLine(std::string_view text);

  static std::string FormatResultLine(std::chrono::system_clock::time_point moment,
                                      std::string_view address, int32_t code,
                                      std::string_view file);
  static std::string FormatStatusLine(std::chrono::system_clock::time_point moment,
                                      std::string_view text);

 private:
  // Appends the line; a failure is logged with said, the line in words.
  bool Append(const std::string& line, const std::string& said);
  static std::filesystem::path PathIn(const std::filesystem::path& logoDir) {
    return logoDir / "sclogo.csv";
  }

  mutable std::mutex lock_;
  std::filesystem::path path_;
};

}  // namespace runtime
