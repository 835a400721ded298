#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scaleproto/ModelTraits.h"
#include "service/import/ImportRecord.h"
#include "service/import/NamedValues.h"
#include "service/runtime/Settings.h"

namespace scalelink {

// Everything besides the line itself that shapes the PLU record of one device:
// the device's entry, the batch's and the engine's settings.
struct PluSettings {
  importfile::PluLineSettings line;
  int deviceType = 0;

  // The device
  int barcodeFormat = 5;
  int barcodeFormatPiece = 5;
  bool useByInDays = false;
  bool constBarcode = false;
  std::array<int, 11> deviceImages{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool loadSpecMess = true;
  int ingrRowCount = 7;
  int ingrFontSize = 1;
  int messFontSize = 1;
  bool loadLabels = false;
  int pluRange = 0;
  bool deviceTare = false;

  // The batch
  bool nameAlgorithm = false;
  bool longBarcode = false;
  bool textToOem = false;
  std::string barPrefix = "22";
  int labelWidth = 58;
  // LFormatKG, LFormatKGNoPrice2, LFormat100G, LFormat100GNoPrice2 and the same with _PDateOn.
  std::array<int, 8> labelFormats{17, 18, 19, 20, 21, 22, 23, 24};
  bool img10 = false;
  bool useThanksString = false;
  bool showNullSellByDate = false;
  bool datetimeInPluName = false;
  bool pluNameLen36 = false;
  bool ing4600Breaking = true;
  bool twoLineNameEnable = false;
  std::string twoLineNameFont = "m2";
  int twoLineNameLength = 30;
  // TODIGI_CONVERTER OneLineFont: "0" or empty leaves the name to the automatic layout.
  std::string oneLineFont = "0";

  // The engine
  bool ingrAutoFormat = false;
  int ingrColCount = 100;
  int smessRowCount = 8;
  int smessColCount = 100;
  int maxMessRowCount = 8;
  bool useIngHeartSeparator = false;
  uint8_t forceExpDateInDays = 0;
  bool nonPcGlazeToPercentageTare = false;
  int pluInBarcode = 0;

  // Two-group mode of the loading thread (SM-5000 BS and SM-5300 loaded one by one).
  bool twoGroupMode = false;
  // An FTP load: a PLU's group is the one its key line gave it.
  bool ftpMode = false;
  // PLU number -> group number, from the key list of the load.
  importfile::NamedValues pluGroups;

  const ModelTraits& Traits() const { return TraitsOf(deviceType); }

  static PluSettings From(const runtime::EngineSettings& engine,
                          const runtime::BatchSettings& batch, const runtime::DeviceEntry& device);
};

}  // namespace scalelink
