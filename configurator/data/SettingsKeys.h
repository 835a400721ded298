/*
 * Lists each [Main] key together with the settings member it reads into or writes from and the
 * save group that writes it, as one visitor call per key. The visitor decides what happens with
 * each key: a reader can match the key and assign the member, and a writer can skip keys whose
 * group the current save does not cover. The member is passed by reference, so one walk serves
 * both directions. The order of the calls is the order in which the keys are visited.
 */
#pragma once

#include <string>

#include "configurator/data/Settings.h"

// Every key of [Main] once, with the save that writes it. Reading, writing and
// the tests all go through this list; no other code spells a [Main] key.
namespace configurator {

// Lets a visitor pick out the keys a given save covers; each visit call carries exactly one group.
enum class SaveGroup {
  kPatternNames,
  kLogoNames,
  kPictureNames,
  kPrefixPage,  // written by every common save
  kScalesPage,  // written by a common save that is not prefix-only
  kScrollRows,
  kShopNames,
  kNotWritten,  // set by hand, or by the packer link
};

// visit(group, key, value) for every key; value is a std::string, int or bool
// member of the settings. Keys are spelled as they are written; reading
// ignores case, so the older spellings ("AutoIpFrom", "LabelWidthmrkr") match.
template <class Visitor>
void VisitMainKeys(Visitor&& visit, CommonSettings& s) {
  using enum SaveGroup;
  // Builds a key from the number exactly as it is passed: numbered("ShopName", 1, "") gives
  // "ShopName1", and numbered("Pattern", 0, "Name") gives "Pattern0Name".
  auto numbered = [](const char* prefix, size_t n, const char* suffix) {
    return prefix + std::to_string(n) + suffix;
  };
  // The pattern, logo and picture keys use the index itself, so they start at 0 and end at the
  // vector's size minus one; with three pattern names the keys are Pattern0Name, Pattern1Name and
  // Pattern2Name.
  for (size_t i = 0; i < s.patternNames.size(); ++i) {
    visit(kPatternNames, numbered("Pattern", i, "Name"), s.patternNames[i]);
  }
  for (size_t i = 0; i < s.logoNames.size(); ++i) {
    visit(kLogoNames, numbered("Logo", i, "Name"), s.logoNames[i]);
  }
  for (size_t i = 0; i < s.pictureNames.size(); ++i) {
    visit(kPictureNames, numbered("Pict", i, "Name"), s.pictureNames[i]);
  }
  // These two keys follow the numbered ones in the picture group, so any save of picture names
  // writes them too.
  visit(kPictureNames, "Img10", s.img10);
  visit(kPictureNames, "invert_pictures", s.invertPictures);

  // The prefix-page keys; according to the group's note every common save writes them, so they go
  // out even when only the prefix page is saved.
  visit(kPrefixPage, "AutoIPFrom", s.autoIpFrom);
  visit(kPrefixPage, "AutoIPTo", s.autoIpTo);
  visit(kPrefixPage, "USEPREFIX", s.usePrefix);
  visit(kPrefixPage, "ShowStartStatus", s.showStartStatus);
  visit(kPrefixPage, "ShowSecondStatus", s.showSecondStatus);
  visit(kPrefixPage, "IPPrefix", s.ipPrefix);

  // Rows, types and speeds are numbered from 1 while the arrays are indexed from 0, so rows[0] is
  // ScrollMessageRow1. The loop reads indices 0 to 2, so each of the three arrays must hold at
  // least three entries.
  visit(kScrollRows, "NoScrollMessages", s.scroll.noScrollMessages);
  for (size_t i = 0; i < 3; ++i) {
    visit(kScrollRows, numbered("ScrollMessageRow", i + 1, ""), s.scroll.rows[i]);
    visit(kScrollRows, numbered("ScrollMessageType", i + 1, ""), s.scroll.types[i]);
    visit(kScrollRows, numbered("ScrollMessageSpeed", i + 1, ""), s.scroll.speeds[i]);
  }
  // Eight shop lines, each followed by its font size: ShopName1, ShopFontSize1, ShopName2 and so
  // on. Both lines and fonts must hold at least eight entries.
  for (size_t i = 0; i < 8; ++i) {
    visit(kShopNames, numbered("ShopName", i + 1, ""), s.shop.lines[i]);
    visit(kShopNames, numbered("ShopFontSize", i + 1, ""), s.shop.fonts[i]);
  }
  visit(kShopNames, "AutoSNLoading", s.shop.fromImportFile);
  visit(kShopNames, "ShopNameAligment", s.shop.alignment);

  // The scales-page keys. The member types differ from key to key, so the visitor must accept
  // std::string, int and bool.
  visit(kScalesPage, "ServerIP", s.serverIp);
  visit(kScalesPage, "PollInterval", s.pollInterval);
  visit(kScalesPage, "Mask", s.mask);
  visit(kScalesPage, "ExportFileDir", s.exportFileDir);
  visit(kScalesPage, "LogFileDir", s.logFileDir);
  visit(kScalesPage, "PluInBarcode", s.pluInBarcode);
  visit(kScalesPage, "IngrAutoFormat", s.ingrAutoFormat);
  visit(kScalesPage, "SM5500SortAlpha", s.sm5500SortAlpha);
  visit(kScalesPage, "SM5500ShowButtonNumber", s.sm5500ShowButtonNumber);
  visit(kScalesPage, "SM5500ButtonNumberSize", s.sm5500ButtonNumberSize);
  visit(kScalesPage, "CutSecondRow", s.cutSecondRow);
  visit(kScalesPage, "BarPrefix", s.barPrefix);
  visit(kScalesPage, "BarFormat", s.barFormat);
  visit(kScalesPage, "BarFormatPiece", s.barFormatPiece);
  visit(kScalesPage, "TicketFormat", s.ticketFormat);
  visit(kScalesPage, "LFormatKGNoPrice2", s.lFormatKGNoPrice2);
  visit(kScalesPage, "LFormatKG_PDateOn", s.lFormatKGPDateOn);
  visit(kScalesPage, "LFormatKGNoPrice2_PDateOn", s.lFormatKGNoPrice2PDateOn);
  visit(kScalesPage, "LFormat100G", s.lFormat100G);
  visit(kScalesPage, "LFormat100GNoPrice2", s.lFormat100GNoPrice2);
  visit(kScalesPage, "LFormat100G_PDateOn", s.lFormat100GPDateOn);
  visit(kScalesPage, "LFormat100GNoPrice2_PDateOn", s.lFormat100GNoPrice2PDateOn);
  visit(kScalesPage, "LabelWidth", s.labelWidth);
  visit(kScalesPage, "TextToOem", s.textToOem);
  visit(kScalesPage, "LongBarCode", s.longBarcode);
  visit(kScalesPage, "ImportFileFormat", s.importFileFormat);
  visit(kScalesPage, "MonitorPictures", s.monitorPictures);
  visit(kScalesPage, "LoadPrice2", s.loadPrice2);
  visit(kScalesPage, "ImageNumberEnable", s.imageNumberEnable);
  visit(kScalesPage, "DelUnloadedFiles", s.delUnloadedFiles);
  visit(kScalesPage, "UseConfigurator", s.useConfigurator);
  visit(kScalesPage, "AllUnloadedToBad", s.allUnloadedToBad);
  visit(kScalesPage, "Reserved1", s.reserved1);
  visit(kScalesPage, "LoadDravoTare", s.loadDravoTare);
  visit(kScalesPage, "SyncTimeWhenLoading", s.syncTimeWhenLoading);
  visit(kScalesPage, "ClearLabels", s.clearLabels);
  visit(kScalesPage, "FtpTimeout", s.ftpTimeout);
  visit(kScalesPage, "DaysForLog", s.daysForLog);
  visit(kScalesPage, "DaysForBad", s.daysForBad);
  visit(kScalesPage, "ReportStartDate", s.reportStartDate);
  visit(kScalesPage, "ReportTime", s.reportTime);

  // The marker keys and the keys after them belong to the same group as the scales keys above.
  visit(kScalesPage, "ServerIPMrkr", s.serverIpMrkr);
  visit(kScalesPage, "PollIntervalMrkr", s.pollIntervalMrkr);
  visit(kScalesPage, "MaskMrkr", s.maskMrkr);
  visit(kScalesPage, "ExportFileDirMrkr", s.exportFileDirMrkr);
  visit(kScalesPage, "LogFileDirMrkr", s.logFileDirMrkr);
  visit(kScalesPage, "CutSecondRowMrkr", s.cutSecondRowMrkr);
  visit(kScalesPage, "TextToOemMrkr", s.textToOemMrkr);
  visit(kScalesPage, "BarFormatMrkr", s.barFormatMrkr);
  visit(kScalesPage, "ItogBarFormatMrkr", s.itogBarFormatMrkr);
  visit(kScalesPage, "TicketFormatMrkr", s.ticketFormatMrkr);
  visit(kScalesPage, "LabelWidthMrkr", s.labelWidthMrkr);
  visit(kScalesPage, "IngrFontSizeMrkr", s.ingrFontSizeMrkr);
  visit(kScalesPage, "PLURow1Mrkr", s.pluRow1Mrkr);
  visit(kScalesPage, "PLURow2Mrkr", s.pluRow2Mrkr);
  visit(kScalesPage, "ManualPLUSeperatorMrkr", s.manualPluSeparatorMrkr);
  visit(kScalesPage, "TextCentered", s.textCentered);
  visit(kScalesPage, "DistanceMrkr", s.distanceMrkr);
  visit(kScalesPage, "BeltSpeed", s.beltSpeed);
  visit(kScalesPage, "AXSpeed", s.axSpeed);
  visit(kScalesPage, "HDWidth", s.hdWidth);
  visit(kScalesPage, "LVCode", s.lvCode);
  visit(kScalesPage, "IndPack", s.indPack);
  visit(kScalesPage, "Restart", s.restart);
  visit(kScalesPage, "RestartDelay", s.restartDelay);
  visit(kScalesPage, "UploadMultiBarcodes", s.uploadMultiBarcodes);
  // Each multibarcode is one member with a type part and a data part, and each part is visited as
  // a key of its own.
  visit(kScalesPage, "Multibarcode1Type", s.multibarcode1.type);
  visit(kScalesPage, "Multibarcode2Type", s.multibarcode2.type);
  visit(kScalesPage, "ItogMultibarcode1Type", s.itogMultibarcode1.type);
  visit(kScalesPage, "ItogMultibarcode2Type", s.itogMultibarcode2.type);
  visit(kScalesPage, "Multibarcode1Data", s.multibarcode1.data);
  visit(kScalesPage, "Multibarcode2Data", s.multibarcode2.data);
  visit(kScalesPage, "ItogMultibarcode1Data", s.itogMultibarcode1.data);
  visit(kScalesPage, "ItogMultibarcode2Data", s.itogMultibarcode2.data);

  // Keys that no save group covers: the ports, upload dates, password mask and FTP logins.
  visit(kNotWritten, "noserver", s.noServer);
  visit(kNotWritten, "ServerPort", s.servicePort);
  visit(kNotWritten, "ServerPortMrkr", s.markersPort);
  visit(kNotWritten, "StatusPort", s.statusPort);
  visit(kNotWritten, "SocketPort", s.socketPort);
  visit(kNotWritten, "UploadDate", s.uploadDate);
  visit(kNotWritten, "TodayUploading", s.todayUploading);
  visit(kNotWritten, "FtpPort", s.ftpPort);
  visit(kNotWritten, "OperPasswordMask", s.operatorPasswordMask);
  // Builds the two FTP login keys from kind and group: login("Picture", "5800", ...) gives
  // FtpPictureUser5800 and FtpPicturePassword5800, and an empty kind gives FtpUser5800 and
  // FtpPassword5800.
  auto login = [&](const char* kind, const char* group, media::FtpAccount& account) {
    visit(kNotWritten, std::string("Ftp") + kind + "User" + group, account.user);
    visit(kNotWritten, std::string("Ftp") + kind + "Password" + group, account.password);
  };
  // Each ftpLogins account is visited as its own pair of keys; the 5300 group goes with the
  // members that have no 5800 in their names.
  login("Picture", "5800", s.ftpLogins.pictures5800);
  login("Picture", "5300", s.ftpLogins.pictures);
  login("", "5800", s.ftpLogins.files5800);
  login("", "5300", s.ftpLogins.files);
}

}  // namespace configurator
