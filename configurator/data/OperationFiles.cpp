/*
 * Writes the CSV files that an FTP operation then puts to one scale. Each local file is named from
 * the scale's address and the remote name, and it is deleted before its text is written.
 */
#include "configurator/data/OperationFiles.h"

#include "platform/RegularFile.h"

namespace configurator {

FtpFile OperationFiles::Put(std::string_view remote) const {
  // For example, address "A" and remote "rows.csv" give the local file "A_rows.csv" in folder_,
  // which is put under "rows.csv".
  return {folder_ / (address_ + "_" + std::string(remote)), std::string(remote)};
}

std::optional<FtpFile> OperationFiles::Rewrite(std::string_view remote,
                                               const std::string& text) const {
  FtpFile file = Put(remote);
  std::error_code removed;
  std::filesystem::remove(file.local, removed);
  std::string error;
  // A missing file is no error for remove. A delete that fails gives nothing, the same as a write
  // that fails.
  if (removed || !platform::WriteFileWhole(file.local, text, error)) return std::nullopt;
  return file;
}

std::optional<std::vector<FtpFile>> OperationFiles::WriteScrollFiles(const ScrollPlan& plan,
                                                                     TextForm form,
                                                                     bool noScrollMessages) const {
  if (noScrollMessages) {
    // Nothing is put, so a file that stays behind does no harm.
    std::error_code error;
    std::filesystem::remove(Put(facts_.scrollRowsFile).local, error);
    std::filesystem::remove(Put(facts_.scrollSettingsFile).local, error);
    return std::vector<FtpFile>{};
  }
  const std::vector<std::string> records = ScrollTextRecords(plan, form);
  std::string rows;
  // Every record but the last goes into the rows file, and the last record is the settings file's
  // text. Both writes are tried before either failure is reported.
  for (size_t i = 0; i + 1 < records.size(); ++i) rows += records[i];
  auto rowsFile = Rewrite(facts_.scrollRowsFile, rows);
  auto settingsFile = Rewrite(facts_.scrollSettingsFile, records.back());
  if (!rowsFile || !settingsFile) return std::nullopt;
  return std::vector<FtpFile>{*rowsFile, *settingsFile};
}

std::optional<FtpFile> OperationFiles::WriteShopNameFile(const ShopNames& names) const {
  std::string text;
  for (const auto& [line, record] : ShopNameTexts(names)) text += record;
  return Rewrite(facts_.shopNameFile, text);
}

}  // namespace configurator
