#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
 public:
  // Named after the running test, so that it is easy to find, and made unique.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// One environment variable set (or, given nullopt, unset) for the life of the
// object; what was there before is put back.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A file of the source tree, such as a fixture: ZEVRA_SOURCE_DIR (set by ctest)
// followed by the path relative to the project's root.
std::filesystem::path SourceFile(const std::filesystem::path& relative);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Tests write their texts in UTF-8; import lines, settings and scale files hold Windows-1251.
std::string W(std::string_view utf8);

// An import file of count PLU records (A lines), numbered from 1, in Windows-1251.
std::string PluFile(int count);

// An uncompressed BMP file of the depth (a 1-bit one with its two-colour
// palette) whose pixel bytes run 1, 2, 3 ..., so that a cut or a zeroed tail shows.
std::vector<uint8_t> BmpFile(int width, int height, int bitsPerPixel);
inline constexpr size_t kOneBitBmpPixelOffset = 14 + 40 + 8;

}  // namespace testsupport
