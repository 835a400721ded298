/*
 * Builds the settings that shape one device's PLU records by copying from three sources: the
 * device entry, the batch settings and the engine settings. The line settings are derived from the
 * engine and batch together. Some integer options become flags and two row counts are capped.
 * Fields not assigned here keep their header defaults, including twoGroupMode, ftpMode, pluGroups
 * and oneLineFont.
 */
#include "service/scalelink/PluSettings.h"

#include <algorithm>

namespace scalelink {

PluSettings PluSettings::From(const runtime::EngineSettings& engine,
                              const runtime::BatchSettings& batch,
                              const runtime::DeviceEntry& device) {
  PluSettings s;
  s.line = importfile::PluLineSettings::From(engine, batch);
  s.deviceType = device.type;
  s.barcodeFormat = device.barcodeFormat;
  s.barcodeFormatPiece = device.barcodeFormatPiece;
  s.useByInDays = device.useByInDays;
  s.constBarcode = device.constBarcode;
  s.deviceImages = device.pictures;
  s.loadSpecMess = device.options.loadSpecMess != 0;
  // Caps the row count at 100, matching PluWorkRecord::kMaxIngredientLines; for example, 150
  // becomes 100. Values below 100 pass through unchanged.
  s.ingrRowCount = std::min(device.options.ingrRowCount, 100);
  s.ingrFontSize = device.options.ingrFontSize;
  s.messFontSize = device.options.messFontSize;
  s.loadLabels = device.options.loadLabels != 0;
  s.pluRange = device.options.pluRange;
  // Only exactly 1 turns tare on, so 2 gives false. The flags above treat any nonzero value as
  // true.
  s.deviceTare = device.options.deviceTare == 1;

  s.nameAlgorithm = batch.nameAlgorithm;
  s.longBarcode = batch.longBarcode;
  s.textToOem = batch.textToOem;
  s.barPrefix = batch.barPrefix;
  s.labelWidth = batch.labelWidth;
  // The order must match the labelFormats comment in the header: KG, KG without price 2, 100 g,
  // 100 g without price 2, then the same four with the pack date on.
  s.labelFormats = {batch.lFormatKG,          batch.lFormatKGNoPrice2,
                    batch.lFormat100G,        batch.lFormat100GNoPrice2,
                    batch.lFormatKGPDateOn,   batch.lFormatKGNoPrice2PDateOn,
                    batch.lFormat100GPDateOn, batch.lFormat100GNoPrice2PDateOn};
  s.img10 = batch.img10;
  s.useThanksString = batch.useThanksString;
  s.showNullSellByDate = batch.showNullSellByDate;
  s.datetimeInPluName = batch.datetimeInPluName;
  s.pluNameLen36 = batch.pluNameLen36;
  s.ing4600Breaking = batch.ing4600Breaking;
  s.twoLineNameEnable = batch.twoLineNameEnable;
  s.twoLineNameFont = batch.twoLineNameFont;
  s.twoLineNameLength = batch.twoLineNameLength;

  s.ingrAutoFormat = engine.ingrAutoFormat;
  s.ingrColCount = engine.ingrColCount;
  // Capped at 8, the same bound as PluWorkRecord::kMaxMessageLines.
  s.smessRowCount = std::min(engine.smessRowCount, 8);
  s.smessColCount = engine.smessColCount;
  s.maxMessRowCount = engine.maxMessRowCount;
  s.useIngHeartSeparator = engine.useIngHeartSeparator != 0;
  s.forceExpDateInDays = engine.forceExpDateInDays;
  s.nonPcGlazeToPercentageTare = engine.nonPcGlazeToPercentageTare;
  s.pluInBarcode = engine.pluInBarcode;
  return s;
}

}  // namespace scalelink
