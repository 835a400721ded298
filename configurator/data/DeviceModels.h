#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scaleproto/ModelTraits.h"

// What the configurator knows of each device model, one row per model code.
// Code reads the columns; it never tests type numbers.
namespace configurator {

// What choosing a model in the device dialog sets in a new device while the
// import format is CSV(4600); fonts are list positions.
struct Csv4600Preset {
  bool changes = true;
  int ingrRowCount = 0;
  int ingrFont = 0;  // S1
  bool loadSpecMess = false;
  int messFont = 0;
  // The plain preset also resets the PLU range, the tare and the 5800 label format.
  bool plain = true;
};
inline constexpr Csv4600Preset kPlainPreset{};
inline constexpr Csv4600Preset kUnchanged{.changes = false};
inline constexpr Csv4600Preset kSm100Preset{
    .ingrRowCount = 15, .ingrFont = 2, .loadSpecMess = true, .messFont = 3, .plain = false};
inline constexpr Csv4600Preset kSm5000BsPreset{
    .ingrRowCount = 15, .ingrFont = 1, .loadSpecMess = true, .messFont = 3, .plain = false};

// How the scroll rows, the shop name and the time reach a model: data-file
// records, or the comma-separated text records of the SM 120 or the RM-5800.
// The SM 120 takes its keys as text records too.
enum class TextForm : uint8_t { kRecords, kSm120, kRm5800 };

// How a direct upload brings a logo: record 1 of the logo file, the bench's
// record 10000 with its leading 10, the SM 120's text record, or the file by
// FTP and a record naming its path.
enum class LogoForm : uint8_t { kRecord, kBenchRecord, kTextRecord, kPicturePath };

// How direct uploads put pictures into a model: records of their pixels, the
// SM 120's text records, a file by FTP and a record naming it, or files by FTP.
enum class PictureRoute : uint8_t {
  kNone,
  kPixelRecords,
  kTextRecords,
  kFileAndPathRecord,
  kFiles
};

struct DeviceModel {
  // The text every list shows, UTF-8.
  std::string_view text;
  // A packer, not a scale: left out of the service's per-scale lists and sent
  // to the markers server instead.
  bool packer = false;
  // The type the service is sent for this model.
  uint8_t typeForService = 0;

  // The device dialog's model list, in its own texts and order: the text of
  // the model's item (empty: it has none) and the place of the item that shows
  // the model.
  std::string_view dialogText = {};
  int dialogItem = 0;
  // The search reports this model by its type code.
  bool foundBySearch = false;
  // Self-service scales print no label of ours: pattern, logo, layout, shelf
  // life and barcode controls are hidden.
  bool selfService = false;
  bool layoutOptional = false;
  bool transferChoosable = false;
  // A new device of this model sends its files by FTP, not TCP.
  bool ftpForNew = false;
  // Direct picture uploads log in with the RM-5800's picture account and write
  // into its own folder.
  bool rm5800Pictures = false;
  // The scale aligns the shop name lines when asked to.
  bool alignsShopName = true;
  TextForm textForm = TextForm::kRecords;
  // Keys 1 to 32 of a keyboard go to record numbers of the model's own table.
  bool numbersKeysByTable = false;
  Csv4600Preset preset = kPlainPreset;
  // How a direct upload sets the clock: a BCD packet, the packet with its
  // record length, or the text record (by FTP when the device is in FTP mode).
  scalelink::TimeRecordKind timeRecord = scalelink::TimeRecordKind::kBcd;
  // Data files of a logo and of a picture in direct uploads.
  uint8_t logoFile = 0x36;
  uint8_t pictureFile = 0x36;
  LogoForm logoForm = LogoForm::kRecord;
  // The label texts are followed by the table of their numbers (data file DB),
  // made from the texts when the label format brings none.
  bool labelTextTable = false;
  PictureRoute pictures = PictureRoute::kNone;
};

inline constexpr DeviceModel kDeviceModels[] = {
    {.text = "SM-80/300/500/5000",
     .typeForService = 0,
     .dialogText = "SM-80/300/500",
     .dialogItem = 0,
     .foundBySearch = true,
     .pictureFile = 0x37,
     .pictures = PictureRoute::kPixelRecords},
    {.text = "SM 100/5100",
     .typeForService = 8,
     .dialogText = "SM 100/5100",
     .dialogItem = 1,
     .foundBySearch = true,
     .alignsShopName = false,
     .preset = kSm100Preset,
     .timeRecord = scalelink::TimeRecordKind::kBcdWithLength,
     .pictureFile = 0x37,
     .pictures = PictureRoute::kPixelRecords},
    {.text = "Self-Service (SM 300/90)",
     .typeForService = 2,
     .dialogText = "Self-Service",
     .dialogItem = 4,
     .selfService = true},
    {.text = "Б. платф. DI/DP/DPS 90",
     .typeForService = 3,
     .dialogText = "Б. платф. DI/DP/DPS 90",
     .dialogItem = 5,
     .logoFile = 0x37,
     .pictureFile = 0x37,
     .logoForm = LogoForm::kBenchRecord},
    {.text = "Серия 3600",
     .packer = true,
     .typeForService = 4,
     .dialogText = "Серия 3600",
     .dialogItem = 6},
    {.text = "DIGI SM 700/800",
     .typeForService = 5,
     .dialogText = "DIGI SM 700/800",
     .dialogItem = 7,
     .logoFile = 0x37,
     .pictureFile = 0x37,
     .logoForm = LogoForm::kPicturePath,
     .pictures = PictureRoute::kFileAndPathRecord},
    {.text = "DIGI SM 100/kb",
     .typeForService = 8,
     .dialogText = "DIGI SM 100/Kb",
     .dialogItem = 8,
     .numbersKeysByTable = true,
     .timeRecord = scalelink::TimeRecordKind::kBcdWithLength,
     .pictureFile = 0x37,
     .pictures = PictureRoute::kPixelRecords},
    {.text = "DIGI SM 500(120)",
     .typeForService = 2,
     .dialogText = "DIGI SM 500(120)",
     .dialogItem = 9},
    // No item of its own: the SM 120 item shows it.
    {.text = "Bench (SM 300/90)", .typeForService = 8, .dialogItem = 10},
    {.text = "SM-5000 BS",
     .typeForService = 9,
     .dialogText = "SM-5000 BS",
     .dialogItem = 2,
     .foundBySearch = true,
     .layoutOptional = true,
     .preset = kSm5000BsPreset,
     .pictures = PictureRoute::kFiles},
    {.text = "SM 120",
     .typeForService = 10,
     .dialogText = "DIGI SM 120",
     .dialogItem = 10,
     .transferChoosable = true,
     .textForm = TextForm::kSm120,
     .timeRecord = scalelink::TimeRecordKind::kSm120Text,
     .pictureFile = 0x37,
     .logoForm = LogoForm::kTextRecord,
     .pictures = PictureRoute::kTextRecords},
    {.text = "SM-5300",
     .typeForService = 11,
     .dialogText = "SM-5300",
     .dialogItem = 3,
     .labelTextTable = true,
     .pictures = PictureRoute::kFiles},
    {.text = "RM-5800",
     .typeForService = 12,
     .dialogText = "DIGI RM 5800",
     .dialogItem = 11,
     .transferChoosable = true,
     .ftpForNew = true,
     .rm5800Pictures = true,
     .textForm = TextForm::kRm5800,
     .preset = kUnchanged,
     .timeRecord = scalelink::TimeRecordKind::kSm120Text,
     .pictures = PictureRoute::kFiles},
    {.text = "SM-5500",
     .typeForService = 13,
     .dialogText = "DIGI SM 5500",
     .dialogItem = 12,
     .pictures = PictureRoute::kFiles},
};
static_assert(std::size(kDeviceModels) == 14, "device types are 0 to 13");

inline constexpr size_t kDialogItemCount = 13;

// The type code of each item of the device dialog's model list, in its order.
inline constexpr std::array<int, kDialogItemCount> kDialogItemTypes = [] {
  std::array<int, kDialogItemCount> types{};
  types.fill(-1);
  for (size_t type = 0; type < std::size(kDeviceModels); ++type) {
    const DeviceModel& model = kDeviceModels[type];
    if (!model.dialogText.empty())
      types.at(static_cast<size_t>(model.dialogItem)) = static_cast<int>(type);
  }
  return types;
}();
static_assert(std::ranges::find(kDialogItemTypes, -1) == kDialogItemTypes.end(),
              "every item of the dialog's list shows a model");

// The row of a type code; a code outside the table has an empty text and is a scale.
inline DeviceModel ModelOf(int type) {
  if (type < 0 || static_cast<size_t>(type) >= std::size(kDeviceModels)) {
    return {.text = "", .packer = false, .typeForService = static_cast<uint8_t>(type)};
  }
  return kDeviceModels[type];
}

}  // namespace configurator
