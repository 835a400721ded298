#include <algorithm>
#include <string>

#include "configurator/data/DeviceModels.h"
#include "configurator/data/KeysAndOperators.h"
#include "configurator/data/UploadOperations.h"
#include "configurator/data/Uploader.h"

namespace configurator {
namespace {

const TDigiLayout* LayoutOf(const TUploader& uploader, const DeviceFields& device) {
  if (device.layoutNumber <= 0) return nullptr;
  const std::vector<TDigiLayout>& layouts = uploader.Job().registry.layouts;
  const auto found = std::ranges::find(layouts, device.layoutNumber, &TDigiLayout::id);
  return found == layouts.end() ? nullptr : &*found;
}

bool FailPreparing(TUploader& uploader, const std::string& why) {
  uploader.Log(why + ": nothing goes to " + uploader.Address());
  uploader.Report(UploadCode::kInternalError);
  return false;
}

// The key records of the layout for the device served; a model that takes its
// keys as text records is sent them here, one by one. False once a failure is
// reported.
bool PrepareKeyRecords(TUploader& uploader, const TDigiLayout& layout) {
  const std::vector<KeyToSend> keys = KeysToSend(layout, uploader.DeviceType());
  const std::string named = "layout " + std::to_string(layout.id);
  if (keys.empty()) return FailPreparing(uploader, named + " has no keyboard type of ours");
  if (ModelOf(uploader.DeviceType()).textForm == TextForm::kSm120) {
    return std::ranges::all_of(keys, [&](const KeyToSend& key) {
      return uploader.SendTextRecord(kFileKeys, KeyTextRecord(key));
    });
  }
  std::vector<std::string>& records = uploader.Records();
  records.clear();
  for (const KeyToSend& key : keys) {
    std::optional<std::string> record = KeyRecord(key);
    if (!record) {
      return FailPreparing(uploader, named + ": the code of key record " +
                                         std::to_string(key.recordNumber) + " does not fit");
    }
    records.push_back(std::move(*record));
  }
  uploader.SetRecordKind(RecordKind::kKeys);
  return true;
}

// One record per operator. The password is never logged: only the operator's ID.
bool PrepareOperatorRecords(TUploader& uploader) {
  std::vector<std::string>& records = uploader.Records();
  records.clear();
  for (const TOperator& op : uploader.Job().registry.operators) {
    std::optional<std::string> record = OperatorRecord(op);
    if (!record) {
      return FailPreparing(uploader, "operator " + std::to_string(op.id) +
                                         ": the password is not a number of up to 8 digits, or "
                                         "the ID or a PLU does not fit its record");
    }
    records.push_back(std::move(*record));
  }
  uploader.SetRecordKind(RecordKind::kOperators);
  return true;
}

}  // namespace

void LoadKeyboardLayouts(TUploader& uploader) {
  const auto hasLayout = [&](const DeviceFields& device) {
    return LayoutOf(uploader, device) != nullptr;
  };
  uploader.ForEachDevice(hasLayout, [&](const DeviceFields& device) {
    uploader.SelectDevice(device);
    if (!uploader.Connect(true)) return;
    const bool textRecords = ModelOf(uploader.DeviceType()).textForm == TextForm::kSm120;
    if (PrepareKeyRecords(uploader, *LayoutOf(uploader, device)) &&
        (textRecords || uploader.SendRecordList())) {
      uploader.Report(UploadCode::kDone);
    }
  });
}

// Each device is reached at its own address, as in every other upload: the
// prefix form only in prefix mode, so that no other scale on the prefix's
// network receives the list.
void LoadOperators(TUploader& uploader) {
  uploader.ForEachDevice([](const DeviceFields&) { return true; },
                         [&](const DeviceFields& device) {
                           uploader.SelectDevice(device);
                           if (!uploader.Connect(true)) return;
                           if (PrepareOperatorRecords(uploader) && uploader.SendRecordList()) {
                             uploader.Report(UploadCode::kDone);
                           }
                         });
}

}  // namespace configurator
