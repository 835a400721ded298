#include "service/scalelink/Configurator.h"

#include <thread>

#include "service/import/TextFields.h"
#include "service/media/Pictures.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kStageMarketName = 10000;
constexpr int32_t kStageLabels = 20000;
constexpr int32_t kStagePictures = 30000;

}  // namespace

ConfiguratorRun::ConfiguratorRun(ConfiguratorSettings settings, std::string address,
                                 const ScaleLog& log)
    : settings_(std::move(settings)), address_(std::move(address)), log_(log) {}

ConfiguratorRun::~ConfiguratorRun() = default;

fs::path ConfiguratorRun::ResultFile() const {
  return settings_.temporaryDirectory / (address_ + ".q");
}

int32_t ConfiguratorRun::ResultOfFile(std::string_view text) {
  size_t end = text.find_first_of("\r\n");
  std::string_view first = text.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end);
  if (rest.starts_with("\r\n")) {
    rest.remove_prefix(2);
  } else if (!rest.empty()) {
    rest.remove_prefix(1);
  }
  const int32_t number = importfile::ReadInteger(first).value_or(-1);
  if (number == 0) return runtime::kResultOk;
  switch (rest.empty() ? '\0' : rest.front()) {
    case 'M':
      return number + kStageMarketName;
    case 'L':
      return number + kStageLabels;
    case 'P':
      return number + kStagePictures;
    default:
      return number;
  }
}

int32_t ConfiguratorRun::RunConfigurator() {
  const fs::path program = settings_.home / kConfiguratorProgram;
  std::error_code error;
  if (!fs::is_regular_file(program, error)) {
    log_.Raw(
        "Configurator CZevraSimple.exe has not found (used when UseConfigurator parameter is on ",
        runtime::kLogError);
    return runtime::kResultConfiguratorMissing;
  }
  // A file of an earlier run must never pass for this run's answer.
  const fs::path result = ResultFile();
  fs::remove(result, error);
  std::string failure;
  process_ = platform::ChildProcess::Start(
      {.argv = {program.string(), address_},
       .workingDirectory = settings_.home,
       .environment = {{"TMPDIR", settings_.temporaryDirectory.string()}},
       .output = {}},
      failure);
  if (!process_) {
    log_.Raw("Configurator " + program.string() + " could not be started: " + failure,
             runtime::kLogError);
    return runtime::kResultConfiguratorMissing;
  }
  const auto deadline = std::chrono::steady_clock::now() + settings_.wait;
  while (!fs::exists(result, error)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      log_(" no result file " + result.string() + " from the configurator within " +
               std::to_string(settings_.wait.count()) + " ms; the load goes on",
           runtime::kLogError);
      return runtime::kResultOk;
    }
    std::this_thread::sleep_for(settings_.poll);
  }
  // The configurator writes its answer in one go; a poll's pause lets it finish.
  std::this_thread::sleep_for(settings_.poll);
  auto bytes = media::ReadWholeFile(result);
  return ResultOfFile(
      bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
            : std::string_view());
}

}  // namespace scalelink
