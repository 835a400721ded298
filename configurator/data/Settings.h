#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scaleproto/FtpFacts.h"

// The configurator's common settings, the [Main] section of CZevraSimple.ini.
// Texts are the file's Windows-1251 bytes.
namespace configurator {

inline constexpr const char* kMainSection = "Main";
inline constexpr int kDefaultOperatorPasswordMask = 0x5D;

struct ScrollRows {
  bool noScrollMessages = false;
  std::array<std::string, 3> rows;
  std::array<int, 3> types{};
  std::array<int, 3> speeds{};
  bool operator==(const ScrollRows&) const = default;
};

struct ShopNames {
  std::array<std::string, 8> lines;
  std::array<int, 8> fonts{};
  bool fromImportFile = false;  // "AutoSNLoading"
  int alignment = 0;            // "ShopNameAligment": 0 centered, 1 left
  bool operator==(const ShopNames&) const = default;
};

// The scales' FTP logins of the direct uploads, by upload and model group. They
// are set by hand only, and never written, logged or shown.
struct FtpLogins {
  // Pictures of the RM-5800, and of every other model.
  media::FtpAccount pictures5800{std::string(media::kFactoryPictureUser5800),
                                 std::string(media::kFactoryPicturePassword5800)};
  media::FtpAccount pictures{std::string(media::kFactoryUser5300),
                             std::string(media::kFactoryPassword5300)};
  // CSV files of the SM 120 and the RM-5800, and of every other model.
  media::FtpAccount files5800{std::string(media::kFactoryUser5800),
                              std::string(media::kFactoryPassword5800)};
  media::FtpAccount files{std::string(media::kFactoryUser5300),
                          std::string(media::kFactoryPassword5300)};
  bool operator==(const FtpLogins&) const = default;
};

struct MultiBarcode {
  int type = 4;
  std::string data;
  bool operator==(const MultiBarcode&) const = default;
};

// Every key's value as the program holds it; a member's initial value is the
// value taken when its key is missing (the folders and the report moment are
// set by DefaultSettings, since they depend on the program folder and the clock).
struct CommonSettings {
  std::array<std::string, 6> patternNames;
  std::array<std::string, 6> logoNames;
  std::array<std::string, 10> pictureNames;
  bool img10 = false;
  bool invertPictures = false;

  bool usePrefix = true;
  std::string ipPrefix = "192.168.0";
  int autoIpFrom = 1;
  int autoIpTo = 255;
  bool showStartStatus = false;
  bool showSecondStatus = false;

  ScrollRows scroll;
  ShopNames shop;

  std::string serverIp = "127.0.0.1";
  int pollInterval = 10;
  std::string mask = "*.*";
  std::string exportFileDir;
  std::string logFileDir;
  int pluInBarcode = 0;
  bool ingrAutoFormat = false;
  int sm5500SortAlpha = 1;
  int sm5500ShowButtonNumber = 1;
  int sm5500ButtonNumberSize = 12;
  bool cutSecondRow = false;
  std::string barPrefix = "22";
  int barFormat = 5;
  int barFormatPiece = 5;
  int ticketFormat = 17;  // the label format number: list index + 1
  int lFormatKGNoPrice2 = 17;
  int lFormatKGPDateOn = 20;
  int lFormatKGNoPrice2PDateOn = 21;
  int lFormat100G = 18;
  int lFormat100GNoPrice2 = 19;
  int lFormat100GPDateOn = 22;
  int lFormat100GNoPrice2PDateOn = 23;
  int labelWidth = 4;
  bool textToOem = false;
  bool longBarcode = false;
  int importFileFormat = 0;
  bool monitorPictures = false;
  bool loadPrice2 = false;
  bool imageNumberEnable = false;
  bool delUnloadedFiles = false;
  bool useConfigurator = false;
  bool allUnloadedToBad = false;
  bool reserved1 = false;
  bool loadDravoTare = false;
  bool syncTimeWhenLoading = false;
  bool clearLabels = true;
  int ftpTimeout = 100;
  int daysForLog = 0;
  int daysForBad = 0;
  std::string reportStartDate;
  std::string reportTime;

  // The markers server's settings.
  std::string serverIpMrkr = "127.0.0.1";
  int pollIntervalMrkr = 10;
  std::string maskMrkr = "*.*";
  std::string exportFileDirMrkr;
  std::string logFileDirMrkr;
  bool cutSecondRowMrkr = false;
  bool textToOemMrkr = false;
  int barFormatMrkr = 0;
  int itogBarFormatMrkr = 0;
  int ticketFormatMrkr = 0;
  int labelWidthMrkr = 4;
  int ingrFontSizeMrkr = 1;
  int pluRow1Mrkr = 2;
  int pluRow2Mrkr = 2;
  int manualPluSeparatorMrkr = 3;
  bool textCentered = false;
  int distanceMrkr = 0;
  int beltSpeed = 1;
  int axSpeed = 5;
  int hdWidth = 1;
  int lvCode = 0;
  int indPack = 0;
  int restart = 0;
  int restartDelay = 0;
  bool uploadMultiBarcodes = false;
  MultiBarcode multibarcode1;
  MultiBarcode multibarcode2;
  MultiBarcode itogMultibarcode1;
  MultiBarcode itogMultibarcode2;

  // Read only: set by hand in the file.
  bool noServer = false;
  int servicePort = 3057;
  int markersPort = 3059;
  int statusPort = 3058;  // the service's status port, that the monitor asks
  int socketPort = 2000;  // a scale listens on this plus its number
  std::string uploadDate;
  bool todayUploading = false;
  int ftpPort = 21;
  FtpLogins ftpLogins;
  // What each byte of an operator's password is combined with in oper.dat;
  // a shop may choose its own. Outside 0..255 the default is taken.
  int operatorPasswordMask = kDefaultOperatorPasswordMask;

  bool operator==(const CommonSettings&) const = default;

  // Derived values, as the link and the pages use them.
  // The three octets of the prefix; an octet that cannot be read is 0.
  std::array<uint8_t, 3> IpPrefixOctets() const;
  std::array<uint8_t, 4> ServerOctets() const;
  // Always two characters: empty or longer than two gives "00", one gives "0" + it.
  std::string BarPrefixAsSent() const;
  int BarFormatAsSent() const { return barFormat < 22 ? barFormat : 0; }
  int BarFormatPieceAsSent() const { return barFormatPiece < 22 ? barFormatPiece : 0; }
  int BarFormatMrkrAsSent() const { return barFormatMrkr < 11 ? barFormatMrkr : 0; }
  int ItogBarFormatMrkrAsSent() const { return itogBarFormatMrkr < 11 ? itogBarFormatMrkr : 0; }
  // The index in the label-format list: TicketFormat - 1, else 18.
  int TicketFormatIndex() const;
  uint8_t OperatorPasswordMask() const;
};

// The missing-key values for a program in programFolder, with today and now as the report moment.
CommonSettings DefaultSettings(const std::filesystem::path& programFolder);

// Millimetres of the scales' label width index: 37, 40, 43, 52, 58, 30, 75; else 0.
int LabelWidthMillimetres(int index);
// Millimetres of the markers' label width index, as the markers page lists
// them: 37, 40, 43, 58, 30, 75; else 0.
int MarkersLabelWidthMillimetres(int index);

// The dotted texts of an address, an octet that cannot be read counting 0.
std::vector<uint8_t> OctetsOf(const std::string& dotted, size_t count);

// A folder as the program uses it: the shop's C:\SCALEUPLOAD and C:\MRKRUPLOAD,
// and the folders in them, live in the program folder here.
std::string LocalFolder(const std::string& stored, const std::filesystem::path& programFolder);
// The four folders of the settings through LocalFolder.
void LocaliseFolders(CommonSettings& settings, const std::filesystem::path& programFolder);

// The date and time texts written with every common save.
std::string TodayText();
std::string NowText();

}  // namespace configurator
