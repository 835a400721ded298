#pragma once

#include <array>
#include <string>
#include <string_view>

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
  // The scroll rows and their settings, put by the configurator.
  std::string_view scrollRowsFile = "SCM0UALL.CSV";
  std::string_view scrollSettingsFile = "SCS0UALL.CSV";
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
  bool operator==(const FtpAccount&) const = default;
};

// The factory accounts of the scales.
inline constexpr std::string_view kFactoryUser5800 = "admin";
inline constexpr std::string_view kFactoryPassword5800 = "plovu";
inline constexpr std::string_view kFactoryPictureUser5800 = "administrator";
inline constexpr std::string_view kFactoryPicturePassword5800 = "plovu";
inline constexpr std::string_view kFactoryUser5300 = "root";
inline constexpr std::string_view kFactoryPassword5300 = "pomelix";

// The scales' FTP accounts. The defaults are the factory accounts; a shop that
// changed them sets its own in the service's settings file by hand. They are
// never written to the file and never logged.
struct FtpAccounts {
  FtpAccount data5800{std::string(kFactoryUser5800), std::string(kFactoryPassword5800)};
  FtpAccount pictures5800{std::string(kFactoryPictureUser5800),
                          std::string(kFactoryPicturePassword5800)};
  FtpAccount all5300{std::string(kFactoryUser5300), std::string(kFactoryPassword5300)};

  const FtpAccount& ForData(FtpFamily family) const;
  const FtpAccount& ForPictures(FtpFamily family) const;
};

}  // namespace media
