/*
 * Fills the three FtpFacts rows and maps a family to its FTP account; each field not named keeps
 * its default from FtpFacts. Every upload order starts with that row's pluFile, which the uploader
 * treats as the PLU file.
 */
#include "scaleproto/FtpFacts.h"

namespace media {

// Unlike kFtpFactsRm5800, this row uses its own CSV names, puts the group and shop files after the
// message file, sets its own scroll files, and turns off both the PLU delete and the pause before
// the group file.
const FtpFacts kFtpFactsSm120{
    .family = FtpFamily::k5800,
    .pluFile = "plu0dall.csv",
    .ingredientFile = "ing0dall.csv",
    .groupFile = "MGP0DALL.CSV",
    .shopNameFile = "SHP0DALL.CSV",
    .uploadOrder = {"plu0dall.csv", "ing0dall.csv", "spm0uall.csv", "MGP0DALL.CSV", "SHP0DALL.CSV",
                    "PLC0UALL.CSV"},
    .deletePluFileForAll = false,
    .pauseBeforeGroupFile = false,
    .timeFile = "DAT0DALL.CSV",
    .scrollRowsFile = "SCM0DALL.CSV",
    .scrollSettingsFile = "SCS0DALL.CSV",
    .groupPictureFolder = "/image_mg/",
    .keyPictureFolders = {"/preset/", "/image_plu/"},
    .pictureNamePrefix = "",
    .groupPictureByNumber = true,
};

// The RM-5800 and, for their CSV names, every other FTP model.
const FtpFacts kFtpFactsRm5800{
    .family = FtpFamily::k5800,
    .pluFile = "plu0uall.csv",
    .ingredientFile = "ing0uall.csv",
    .groupFile = "MGP0UALL.CSV",
    .shopNameFile = "SHP0UALL.CSV",
    .uploadOrder = {"plu0uall.csv", "ing0uall.csv", "spm0uall.csv", "PLC0UALL.CSV", "SHP0UALL.CSV",
                    "MGP0UALL.CSV"},
    .timeFile = "DAT0UALL.CSV",
    .groupPictureFolder = "/image_mg/",
    .keyPictureFolders = {"/preset/", "/image_plu/"},
    .pictureNamePrefix = "",
    .groupPictureByNumber = true,
};

// Copies the CSV names and order from kFtpFactsRm5800, which is defined earlier in this file and
// so is initialised first. The empty second key folder leaves one folder, and group pictures are
// named by running index.
const FtpFacts kFtpFactsLinux{
    .family = FtpFamily::k5300,
    .pluFile = kFtpFactsRm5800.pluFile,
    .ingredientFile = kFtpFactsRm5800.ingredientFile,
    .groupFile = kFtpFactsRm5800.groupFile,
    .shopNameFile = kFtpFactsRm5800.shopNameFile,
    .uploadOrder = kFtpFactsRm5800.uploadOrder,
    .timeFile = "DAT0DALL.CSV",
    .groupPictureFolder = "/opt/pcscale/files/img/common/",
    .keyPictureFolders = {"/opt/pcscale/files/img/plu/", ""},
    .pictureNamePrefix = "plu",
    .groupPictureByNumber = false,
};

// Only k5800 has separate data and picture accounts; any other family uses all5300 for both.
const FtpAccount& FtpAccounts::ForData(FtpFamily family) const {
  return family == FtpFamily::k5800 ? data5800 : all5300;
}

const FtpAccount& FtpAccounts::ForPictures(FtpFamily family) const {
  return family == FtpFamily::k5800 ? pictures5800 : all5300;
}

}  // namespace media
