#include "configurator/data/ScaleSearch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "configurator/data/UploadOperations.h"
#include "configurator/data/Uploader.h"
#include "platform/RegularFile.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;

// The search asks this many addresses at once.
constexpr int kSearchWidth = 32;
constexpr uint8_t kSm5000BsReply = 0xE2;
constexpr size_t kKindByte = 148;
// A reply may come in pieces: the search waits this long for each further one.
constexpr auto kFollowingPieceWait = 100ms;

// The kind digit of the scale at address, nothing when none answered there.
std::optional<int> Probe(const std::string& address, int port, const UploaderTools& tools) {
  UploadCode failure = UploadCode::kDone;
  auto connection = OpenScaleConnection(address, port, tools, failure);
  if (!connection) return std::nullopt;
  // A failed send still waits for a reply: the scale may have taken the query.
  if (!connection->Send(kSearchQuery)) std::this_thread::sleep_for(tools.timeouts.retryPause);
  std::vector<uint8_t> reply(TUploader::kPacketSize);
  size_t received = 0;
  for (auto wait = tools.timeouts.receive; received < reply.size(); wait = kFollowingPieceWait) {
    const long count = connection->ReadAvailable(std::span(reply).subspan(received), wait);
    if (count <= 0) break;
    received += static_cast<size_t>(count);
  }
  connection->CloseConnection();
  // A scale that closed or stayed silent has not answered.
  if (received == 0) return std::nullopt;
  return ScaleKindOfReply(std::span(reply).first(received));
}

}  // namespace

int ScaleKindOfReply(std::span<const uint8_t> reply) {
  if (!reply.empty() && reply[0] == kSm5000BsReply) return 9;
  const uint8_t first = reply.size() > kKindByte ? reply[kKindByte] : 0;
  const uint8_t second = reply.size() > kKindByte + 1 ? reply[kKindByte + 1] : 0;
  return (first & 0x0F) == 0 && (second & 0xF0) == 0 ? 1 : 0;
}

void SearchScales(TUploader& uploader) {
  const CommonSettings& settings = uploader.Settings();
  const int first = std::max(settings.autoIpFrom, 0);
  const int last = std::min(settings.autoIpTo, 255);
  std::vector<std::optional<int>> kinds(static_cast<size_t>(std::max(last - first + 1, 0)));
  // Each probe owns its slot; the list is read once all of a batch have ended.
  for (int batch = first; batch <= last && !uploader.Cancelled(); batch += kSearchWidth) {
    std::vector<std::jthread> probes;
    for (int octet = batch; octet <= std::min(batch + kSearchWidth - 1, last); ++octet) {
      probes.emplace_back([&, octet] {
        kinds[static_cast<size_t>(octet - first)] =
            Probe(settings.ipPrefix + "." + std::to_string(octet), settings.socketPort + octet,
                  uploader.Tools());
      });
    }
  }
  std::string list;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (!kinds[i]) continue;
    list += settings.ipPrefix + "." + std::to_string(first + static_cast<int>(i)) + ";" +
            std::to_string(*kinds[i]) + "\r\n";
  }
  const auto path = uploader.Job().registry.programFolder / kFoundScalesFile;
  std::string error;
  if (!platform::WriteFileWhole(path, list, error)) {
    uploader.Log("the list of scales found cannot be written to " + path.string() + ": " + error);
    uploader.Report(UploadCode::kInternalError);
  }
}

}  // namespace configurator
