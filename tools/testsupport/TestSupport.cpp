/*
 * Helpers for tests: a per-test scratch folder that is deleted afterwards, an environment variable
 * set for one scope and then put back, and the location of source-tree fixtures. It also has raw
 * file reading and writing, UTF-8 to Windows-1251 conversion, and two makers of sample inputs.
 * These are a PLU import text and an uncompressed BMP image whose pixel bytes follow a known
 * pattern.
 */
#include "tools/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "common/Cp1251.h"

namespace testsupport {

TempDir::TempDir() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
  // Parameterized test names contain '/', which would otherwise turn the folder name into a nested
  // path.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // A random suffix keeps apart the same test run at the same time by another
  // build tree or checkout.
  std::random_device random;
  // create_directory returns false when the folder already exists, so a collision just tries
  // another suffix; 100 collisions in a row end in an exception.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() /
            ("zevra-" + name + "-" + std::to_string(random() % 1000000));
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no free temporary folder for " + name);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a removal failure from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

namespace {

void SetEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name,
                                                     const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // saved_ stays empty when the variable was unset before, so the destructor unsets it again
  // rather than leaving an empty value behind.
  if (const char* before = std::getenv(name_.c_str())) saved_ = before;
  SetEnvironmentVariable(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  SetEnvironmentVariable(name_, saved_);
}

std::filesystem::path SourceFile(const std::filesystem::path& relative) {
  const char* source = std::getenv("ZEVRA_SOURCE_DIR");
  // Without ZEVRA_SOURCE_DIR the path falls back to the source folder built into the test binary.
  return std::filesystem::path(source ? source : ZEVRA_DEFAULT_SOURCE_DIR) / relative;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string W(std::string_view utf8) {
  return common::Utf8ToCp1251(utf8);
}

std::string PluFile(int count) {
  std::string text;
  // For count 2 the text is "A;1;2001001;12.50;0;0;5;Колбаса 1\r\n" followed by the same line for
  // 2, converted to Windows-1251 as a whole.
  for (int plu = 1; plu <= count; ++plu) {
    text += "A;" + std::to_string(plu) + ";200" + std::to_string(1000 + plu) +
            ";12.50;0;0;5;Колбаса " + std::to_string(plu) + "\r\n";
  }
  return W(text);
}

namespace {

void PutLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t size) {
  // Writes the low size bytes of value, least significant first: 0x01020304 with size 4 becomes 04
  // 03 02 01.
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BmpFile(int width, int height, int bitsPerPixel) {
  const size_t palette = bitsPerPixel == 1 ? 8 : 0;
  const size_t offset = 14 + 40 + palette;
  // Each row is padded to a multiple of 4 bytes: width 10 at 1 bit gives (10 + 31) / 32 * 4 = 4
  // bytes, and at 24 bits it gives (240 + 31) / 32 * 4 = 32 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
  std::vector<uint8_t> bmp(offset + rowBytes * static_cast<size_t>(height));
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The BMP header fields are total size, pixel offset, info header size 40, width, height, one
  // plane and depth; the compression and the remaining fields stay zero.
  PutLittleEndian(bmp, 2, static_cast<uint32_t>(bmp.size()), 4);
  PutLittleEndian(bmp, 10, static_cast<uint32_t>(offset), 4);
  PutLittleEndian(bmp, 14, 40, 4);
  PutLittleEndian(bmp, 18, static_cast<uint32_t>(width), 4);
  PutLittleEndian(bmp, 22, static_cast<uint32_t>(height), 4);
  PutLittleEndian(bmp, 26, 1, 2);
  PutLittleEndian(bmp, 28, static_cast<uint32_t>(bitsPerPixel), 2);
  // Palette entry 0 stays zero (black) and entry 1 at byte 58 becomes white.
  if (palette != 0) PutLittleEndian(bmp, 54 + 4, 0xFFFFFF, 4);  // white beside black
  // The pattern counts from the start of the file, so every byte is between 1 and 251 and never
  // zero; the first pixel byte of a 1-bit image is 62 % 251 + 1 = 63.
  for (size_t i = offset; i < bmp.size(); ++i) bmp[i] = static_cast<uint8_t>(i % 251 + 1);
  return bmp;
}

}  // namespace testsupport
