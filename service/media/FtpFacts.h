#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace media {

// Which FTP accounts a model has.
enum class FtpFamily {
  k5800,  // SM 120 and RM-5800: one user for data files, another for pictures
  k5300,  // every other Linux-based scale: one user for everything
};

// What a model's FTP side looks like: file names, folders, picture names. One
// value per model kind; the model traits table picks the row for a device type.
struct FtpFacts {
  FtpFamily family = FtpFamily::k5300;
  // The CSV files of a load, by content.
  std::string_view pluFile;
  std::string_view ingredientFile;
  std::string_view messageFile = "spm0uall.csv";
  std::string_view groupFile;
  std::string_view shopNameFile;
  std::string_view keyFile = "PLC0UALL.CSV";
  // The order in which the CSV files go to the scale.
  std::array<std::string_view, 6> uploadOrder;
  // A load that replaces all PLUs deletes the PLU file on the scale first.
  bool deletePluFileForAll = true;
  // The scale needs a moment before it takes the group file.
  bool pauseBeforeGroupFile = true;
  std::string_view timeFile;
  std::string_view groupPictureFolder;
  // Key pictures go to each of these folders; an empty entry ends the list.
  std::array<std::string_view, 2> keyPictureFolders;
  // Put before a PLU picture's name on the scale.
  std::string_view pictureNamePrefix;
  // Group pictures are named by the group's number, else by their running index.
  bool groupPictureByNumber = false;
};

extern const FtpFacts kFtpFactsSm120;
extern const FtpFacts kFtpFactsRm5800;
extern const FtpFacts kFtpFactsLinux;

struct FtpAccount {
  std::string user;
  std::string password;
};

// The scales' FTP accounts. The defaults are the factory accounts; a shop that
// changed them sets FtpUser5800, FtpPassword5800, FtpPictureUser5800,
// FtpPicturePassword5800, FtpUser5300 and FtpPassword5300 in SERVER_PARAMETERS
// by hand. They are never written to the file and never logged.
struct FtpAccounts {
  FtpAccount data5800{"admin", "plovu"};
  FtpAccount pictures5800{"administrator", "plovu"};
  FtpAccount all5300{"root", "pomelix"};

  const FtpAccount& ForData(FtpFamily family) const;
  const FtpAccount& ForPictures(FtpFamily family) const;
};

FtpAccounts ReadFtpAccounts(const platform::IniFile& ini);

}  // namespace media
