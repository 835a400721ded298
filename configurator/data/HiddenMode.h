#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Command 21, which the service has the configurator run for one scale: the
// scroll rows and shop name, the label formats, then the pictures, ending at
// the first stage that fails. The outcome goes to "<address>.q" in the
// temporary folder, where the service waits for it.
namespace configurator {

class TUploader;

// The three stages, each an operation on the uploader's frame that leaves its
// failure in ReturnValue.
struct HiddenStages {
  std::function<void(TUploader&)> scrollAndShop;
  std::function<void(TUploader&)> labelFormats;
  std::function<void(TUploader&)> pictures;
};

inline constexpr std::string_view kHiddenResultExtension = ".q";

std::filesystem::path HiddenResultFile(const std::filesystem::path& temporaryFolder,
                                       std::string_view address);

// Adds the decimal code, CR LF and the stage name (no line end) to what the
// file holds, creating it when missing. The whole new text is written under
// another name and renamed into place, so a reader never sees it in part.
// False with the reason in error; the file is then as it was.
bool AppendHiddenResult(const std::filesystem::path& file, int code, std::string_view stage,
                        std::string& error);

// Runs the stages for the uploader's target in order and appends the result
// of the one that failed, or of the last.
void LoadHidden(TUploader& uploader, const HiddenStages& stages);

}  // namespace configurator
