/*
 * Runs the three hidden-mode stages in order on one uploader and leaves the outcome in a small
 * result file named after the target. Each stage reports through the uploader's ReturnValue. The
 * loop stops at the first nonzero code or after the last stage, logs it, and appends that code
 * with the stage name once.
 */
#include "configurator/data/HiddenMode.h"

#include <array>

#include "configurator/data/Uploader.h"
#include "platform/RegularFile.h"

namespace configurator {
namespace {

// A result file holds a line or two; anything larger is no result file.
constexpr uint64_t kMaxResultBytes = 64 * 1024;

struct Stage {
  // The stage holds a reference to the caller's function, so the stages must outlive the order
  // array; both live through LoadHidden.
  const std::function<void(TUploader&)>& run;
  std::string_view name;    // as the service reads it: its first letter names the stage
  std::string_view failed;  // the log line's text before the address
};

}  // namespace

std::filesystem::path HiddenResultFile(const std::filesystem::path& temporaryFolder,
                                       std::string_view address) {
  return temporaryFolder / (std::string(address) + std::string(kHiddenResultExtension));
}

bool AppendHiddenResult(const std::filesystem::path& file, int code, std::string_view stage,
                        std::string& error) {
  const auto before = platform::ReadRegularFile(
      file, {.maxBytes = kMaxResultBytes, .refuseWhileWritten = false, .settleTime = {}});
  // A missing file starts the text empty. Any other status that is not a plain read, such as a
  // file over 64 KiB, leaves the file untouched and fails.
  if (before.status != platform::ReadStatus::kRead &&
      before.status != platform::ReadStatus::kMissing) {
    error = before.error.empty() ? "what is there is no result file to add to" : before.error;
    return false;
  }
  const std::string text = before.bytes + std::to_string(code) + "\r\n" + std::string(stage);
  return platform::WriteFileWhole(file, text, error);
}

void LoadHidden(TUploader& uploader, const HiddenStages& stages) {
  const std::array<Stage, 3> order{{
      {stages.scrollAndShop, "MARKETAndSCRROLLMESSAGE", "uploading market and scroll - failed:"},
      {stages.labelFormats, "LABELFORMAT", "uploading label format - failed:"},
      {stages.pictures, "PICTURES", "uploading pictures  - failed:"},
  }};
  for (const Stage& stage : order) {
    stage.run(uploader);
    const int code = uploader.ReturnValue();
    // The last stage is recognised by its address in the array. A zero code there still writes a
    // result: 0 with the name PICTURES.
    const bool last = &stage == &order.back();
    if (code == 0 && !last) continue;
    uploader.Log(code != 0 ? std::string(stage.failed) + uploader.Address()
                           : "all uploaded successfully " + uploader.Address());
    const auto file = HiddenResultFile(uploader.TemporaryFolder(), uploader.Job().target);
    std::string error;
    // A result that cannot be written is only logged, and LoadHidden returns as usual.
    if (!AppendHiddenResult(file, code, stage.name, error)) {
      uploader.Log("the result file " + file.string() + " is not written: " + error);
    }
    return;
  }
}

}  // namespace configurator
