/*
 * Names one scale's CSV files by joining the temporary folder with the address followed by each
 * file name from the FTP facts, and creates or appends to them in binary mode. The facts are held
 * by reference and must outlive the set.
 */
#include "service/scalelink/CsvFiles.h"

#include <fstream>

namespace scalelink {

CsvFileSet::CsvFileSet(std::filesystem::path folder, std::string address,
                       const media::FtpFacts& facts)
    : folder_(std::move(folder)), address_(std::move(address)), facts_(facts) {}

std::filesystem::path CsvFileSet::Path(std::string_view name) const {
  return folder_ / (address_ + std::string(name));
}

void CsvFileSet::DeleteOldFiles() const {
  std::error_code ignored;
  for (const auto& file :
       {PluFile(), IngredientFile(), MessageFile(), GroupFile(), ShopNameFile(), KeyFile()}) {
    // A file that is not there is not an error here.
    std::filesystem::remove(file, ignored);
  }
}

bool CsvFileSet::Create(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

bool CsvFileSet::Append(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace scalelink
