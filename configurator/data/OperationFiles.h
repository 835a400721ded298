#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "configurator/data/FtpWorkers.h"
#include "configurator/data/ScrollAndShop.h"
#include "scaleproto/FtpFacts.h"

namespace configurator {

// The CSV files that the scroll rows and shop name operation writes for
// one FTP scale. They live in the temporary folder under the scale's address
// and its remote name, so that two scales never share one; each operation
// deletes its own files before it writes them, so that only what it wrote
// this time goes to the scale. Every write gives the files written, or
// nothing when one could not be written.
class OperationFiles {
 public:
  OperationFiles(std::filesystem::path folder, std::string address, const media::FtpFacts& facts)
      : folder_(std::move(folder)), address_(std::move(address)), facts_(facts) {}

  // The row and settings text records, each with its header; with
  // noScrollMessages the old files are deleted and none is written.
  std::optional<std::vector<FtpFile>> WriteScrollFiles(const ScrollPlan& plan, TextForm form,
                                                       bool noScrollMessages) const;
  // The shop name texts without headers.
  std::optional<FtpFile> WriteShopNameFile(const ShopNames& names) const;

 private:
  FtpFile Put(std::string_view remote) const;
  // Deletes the file, then writes the text into it.
  std::optional<FtpFile> Rewrite(std::string_view remote, const std::string& text) const;

  std::filesystem::path folder_;
  std::string address_;
  const media::FtpFacts& facts_;
};

}  // namespace configurator
