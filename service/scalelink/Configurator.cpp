/*
 * Runs an external configurator program for one scale address and turns its answer into a result
 * code. RunConfigurator checks that the program exists in the home and removes any old answer
 * file. It starts the program with the address as its argument, TMPDIR set to the temporary
 * directory and its own process group, keeping the handle in process_. It then polls the answer
 * file "<address>.q" until the configured wait runs out. ResultOfFile reads a number from the
 * first line and a stage letter from the second.
 */
#include "service/scalelink/Configurator.h"

#include <thread>

#include "platform/RegularFile.h"
#include "platform/System.h"
#include "service/import/TextFields.h"
#include "service/runtime/Log.h"
#include "service/runtime/ResultCode.h"

namespace scalelink {
namespace {

namespace fs = std::filesystem;

// These offsets are added to the configurator's number so the result shows the stage: "3\r\nL"
// gives 20003.
constexpr int32_t kStageMarketName = 10000;
constexpr int32_t kStageLabels = 20000;
constexpr int32_t kStagePictures = 30000;

// Two short lines: a number and a letter.
constexpr uint64_t kMaxAnswerBytes = 256;
// An answer that cannot be taken fails the load as the configurator's failure.
constexpr int32_t kAnswerRefused = runtime::kResultConfiguratorFirst;

// kRead can reach this point only when the file was read but its owner was not the current user,
// as the polling loop shows.
std::string WhyRefused(const platform::RegularFileRead& answer) {
  switch (answer.status) {
    case platform::ReadStatus::kRead:
      return "it belongs to another user";
    case platform::ReadStatus::kNotRegular:
      return "not a regular file";
    case platform::ReadStatus::kTooLarge:
      return "larger than " + std::to_string(kMaxAnswerBytes) + " bytes";
    default:
      return answer.error.empty() ? "cannot be read" : answer.error;
  }
}

}  // namespace

ConfiguratorRun::ConfiguratorRun(ConfiguratorSettings settings, std::string address,
                                 const ScaleLog& log)
    : settings_(std::move(settings)), address_(std::move(address)), log_(log) {}

ConfiguratorRun::~ConfiguratorRun() = default;

fs::path ConfiguratorRun::ResultFile() const {
  return settings_.temporaryDirectory / (address_ + ".q");
}

// The first line ends at the first CR or LF. A CRLF pair or a single break character is then
// skipped, and the next character picks the stage. "0" gives kResultOk whatever letter follows,
// and text that is not a number counts as -1, so "x\nP" gives 29999.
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
  // If this answer file were left in place, the loop below would take it at once as the new
  // result.
  fs::remove(result, error);
  std::string failure;
  process_ = platform::ChildProcess::Start(
      {.argv = {program.string(), address_},
       .workingDirectory = settings_.home,
       .environment = {{"TMPDIR", settings_.temporaryDirectory.string()}},
       .output = {},
       .ownProcessGroup = true},
      failure);
  if (!process_) {
    log_.Raw("Configurator " + program.string() + " could not be started: " + failure,
             runtime::kLogError);
    return runtime::kResultConfiguratorMissing;
  }
  const auto deadline = std::chrono::steady_clock::now() + settings_.wait;
  // The configurator writes its answer in one go; while it holds the file open,
  // or for a poll's pause where that cannot be told, the answer is not whole yet.
  const platform::ReadRules rules{
      .maxBytes = kMaxAnswerBytes, .refuseWhileWritten = true, .settleTime = settings_.poll};
  // A file is taken only when it is read whole and owned by the current user. A missing file or
  // one still being written is polled again. Any other state is refused at once.
  for (;;) {
    auto answer = platform::ReadRegularFile(result, rules);
    if (answer.status == platform::ReadStatus::kRead &&
        answer.stamp.owner == platform::CurrentUserId()) {
      return ResultOfFile(answer.bytes);
    }
    if (answer.status != platform::ReadStatus::kMissing &&
        answer.status != platform::ReadStatus::kBeingWritten) {
      log_(" the configurator's answer " + result.string() + " is not taken: " + WhyRefused(answer),
           runtime::kLogError);
      return kAnswerRefused;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      log_(" no result file " + result.string() + " from the configurator within " +
               std::to_string(settings_.wait.count()) + " ms; the load goes on",
           runtime::kLogError);
      // Running out of time is logged but returns kResultOk, so the load goes on without the
      // configurator's answer.
      return runtime::kResultOk;
    }
    std::this_thread::sleep_for(settings_.poll);
  }
}

}  // namespace scalelink
