#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "scaleproto/FtpFacts.h"

namespace scalelink {

// The CSV files of one scale's FTP load in the temporary folder, each named by
// the scale's address followed by the file's name, so that scales loaded at the
// same time never share a file. The uploader finds them under the same names.
class CsvFileSet {
 public:
  CsvFileSet(std::filesystem::path folder, std::string address, const media::FtpFacts& facts);

  std::filesystem::path PluFile() const { return Path(facts_.pluFile); }
  std::filesystem::path IngredientFile() const { return Path(facts_.ingredientFile); }
  std::filesystem::path MessageFile() const { return Path(facts_.messageFile); }
  std::filesystem::path GroupFile() const { return Path(facts_.groupFile); }
  std::filesystem::path ShopNameFile() const { return Path(facts_.shopNameFile); }
  std::filesystem::path KeyFile() const { return Path(facts_.keyFile); }
  std::filesystem::path TimeFile() const { return Path(facts_.timeFile); }

  // Deletes the six files of a load that an earlier load may have left.
  void DeleteOldFiles() const;
  // Starts the file empty; false when it cannot be created.
  static bool Create(const std::filesystem::path& file);
  // Adds bytes at the end and flushes them; false when they cannot be written.
  static bool Append(const std::filesystem::path& file, std::string_view bytes);

 private:
  std::filesystem::path Path(std::string_view name) const;

  std::filesystem::path folder_;
  std::string address_;
  const media::FtpFacts& facts_;
};

}  // namespace scalelink
