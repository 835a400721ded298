/*
 * Builds the byte messages that monitors read about exports and scale devices, and sends them over
 * two channels. ReadReportedDevices turns the report settings of the ini file into a device list.
 * BuildDeviceReport and BuildStatusReply both walk that list and take each device's stored result
 * from the same ini. BuildStateWord derives a four-byte little-endian word from the export state,
 * the export folder and its Badfiles subfolder. TUDPReporter pushes the state word and the device
 * report from its own thread each period until Stop sets its event; TStatusServer answers one-byte
 * requests inside each session.
 */
#include "service/runtime/LoadReports.h"

#include <exception>
#include <optional>

#include "service/runtime/ExportFolder.h"
#include "service/runtime/Log.h"

namespace runtime {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Result byte for a device whose key is empty or has no value under DeviceResults.
constexpr uint8_t kResultUnknown = 3;
constexpr uint8_t kResultLoading = 2;
// The request bytes Serve answers: 1 asks for the status reply, 2 for the state word.
constexpr uint8_t kStatusRequest = 1;
constexpr uint8_t kStateRequest = 2;
// Added on top of 2 or 3 and 0x80, so it lands in the second byte of the word.
constexpr uint32_t kLockedState = 0x100;

// True as soon as any entry is not a directory. A missing or unreadable folder leaves the error
// code set and the iteration empty, so it gives false. An entry whose type cannot be read counts
// as a file.
bool HasFile(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_directory(error)) return true;
  }
  return false;
}

uint8_t StoredResult(const platform::IniFile& ini, const std::string& key) {
  if (key.empty() || !ini.ValueExists(kDeviceResults, key)) return kResultUnknown;
  return static_cast<uint8_t>(ini.ReadInteger(kDeviceResults, key, 0));
}

// Four bytes in written order; zeros for text that is not an address.
std::array<uint8_t, 4> AddressBytes(const std::string& text) {
  std::array<uint8_t, 4> bytes{};
  if (!platform::IsDottedIPv4(text)) return bytes;
  size_t start = 0;
  for (auto& byte : bytes) {
    size_t end = text.find('.', start);
    byte = static_cast<uint8_t>(std::stoi(text.substr(start, end - start)));
    start = end + 1;
  }
  return bytes;
}

// The UDP report's monitors know only 2, 3 and 0x80: the lock is told to the
// status query alone.
std::vector<uint8_t> StateWordOf(TEngine& engine, bool tellLock) {
  return BuildStateWord(engine.ExportRunning(), tellLock && engine.Lock().Held(),
                        engine.Settings().Engine().exportDir);
}

void WarnOnceAboutTooManyDevices(int count) {
  // One flag for all callers and threads, so the warning is written at most once per process;
  // exchange tests and sets it in one step.
  static std::atomic<bool> warned = false;
  if (count > static_cast<int>(kMaxReportedDevices) && !warned.exchange(true)) {
    Log("Отчёт о весах передаёт только первые 255 весов из " + std::to_string(count), kLogWarning);
  }
}

}  // namespace

// With the prefix on, a device's address is the prefix followed by its number exactly as written,
// and its result key is the number. Otherwise both come from the i-th FULLIPS entry. With count 3,
// the prefix off and two FULLIPS entries, complete is false and the third device has an empty
// address and key.
ReportedDevices ReadReportedDevices(const platform::IniFile& ini, int totalNumberDefault) {
  using enum Setting;
  SettingsFile file(ini, Occasion::kReport);
  int count = totalNumberDefault;
  file.Read(kDeviceCount, count);
  WarnOnceAboutTooManyDevices(count);
  // A negative count becomes 0 and one above 255 becomes 255, which keeps the loop and the
  // reports' one-byte count in range.
  size_t reported =
      static_cast<size_t>(std::clamp(count, 0, static_cast<int>(kMaxReportedDevices)));
  bool usePrefix = false;
  file.Read(kUsePrefix, usePrefix);
  std::string prefix;
  file.Read(kIpAddress, prefix);
  std::string fullIpList;
  file.Read(kFullIps, fullIpList);
  auto fullIps = SplitList(fullIpList, ';');

  ReportedDevices result;
  // Compared with the unclamped count, so 255 addresses for 300 devices are still incomplete.
  result.complete = usePrefix || fullIps.size() == static_cast<size_t>(std::max(count, 0));
  for (size_t i = 0; i < reported; ++i) {
    ReportedDevice device;
    int position = static_cast<int>(i + 1);
    int number = 0;
    file.Read(kDeviceNumber, position, number);
    // Only the low byte is kept: number 300 is reported as 44.
    device.number = static_cast<uint8_t>(number);
    if (usePrefix) {
      std::string written;
      file.ReadText(kDeviceNumber, position, written);
      device.address = prefix + written;
      device.resultKey = std::to_string(number);
    } else if (i < fullIps.size()) {
      device.address = fullIps[i];
      device.resultKey = fullIps[i];
    }
    result.devices.push_back(std::move(device));
  }
  return result;
}

std::vector<uint8_t> BuildStateWord(bool exportRunning, bool locked, const fs::path& exportDir) {
  uint32_t state = (exportRunning || HasFile(exportDir)) ? 3 : 2;
  if (HasFile(SubfolderNoCase(exportDir, "Badfiles"))) state += 0x80;
  if (locked) state += kLockedState;
  // Little-endian: 2 + 0x80 + 0x100 = 0x182 gives the bytes 82 01 00 00.
  return {static_cast<uint8_t>(state), static_cast<uint8_t>(state >> 8),
          static_cast<uint8_t>(state >> 16), static_cast<uint8_t>(state >> 24)};
}

std::vector<uint8_t> BuildDeviceReport(const platform::IniFile& ini) {
  // A missing count means one device here. Completeness is ignored, so devices without an address
  // still send their number and their result, which is 3 when their key is empty.
  auto devices = ReadReportedDevices(ini, 1).devices;
  std::vector<uint8_t> report{0xFF, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(devices.size())};
  for (const auto& device : devices) report.push_back(device.number);
  for (const auto& device : devices) report.push_back(StoredResult(ini, device.resultKey));
  return report;
}

std::optional<std::vector<uint8_t>> BuildStatusReply(const platform::IniFile& ini,
                                                     bool exportRunning) {
  auto [devices, complete] = ReadReportedDevices(ini, 0);
  if (!complete) return std::nullopt;
  std::vector<uint8_t> reply{static_cast<uint8_t>(devices.size())};
  for (const auto& device : devices) {
    // Each address takes four bytes, so the reply is 1 + 6 × count bytes long; two devices give
    // 13.
    auto bytes = AddressBytes(device.address);
    reply.insert(reply.end(), bytes.begin(), bytes.end());
  }
  for (const auto& device : devices) {
    reply.push_back(exportRunning ? kResultLoading : StoredResult(ini, device.resultKey));
  }
  for (const auto& device : devices) {
    reply.push_back(exportRunning ? kResultLoading : StoredResult(ini, device.resultKey + "x"));
  }
  return reply;
}

TUDPReporter::TUDPReporter(TEngine& engine, std::string monitorIP, uint16_t port,
                           std::chrono::milliseconds period)
    : engine_(engine),
      monitorIP_(std::move(monitorIP)),
      port_(port),
      period_(period),
      ini_(engine.Paths().IniFile()) {
  thread_ = std::thread([this] { Run(); });
}

TUDPReporter::~TUDPReporter() {
  Stop();
}

void TUDPReporter::Stop() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
}

void TUDPReporter::Run() {
  // For an all-space text the first erase empties it. find_last_not_of then gives npos, whose + 1
  // wraps to 0, so the second erase removes nothing.
  auto trimmed = monitorIP_;
  trimmed.erase(0, trimmed.find_first_not_of(' '));
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  monitorIP_ = trimmed;
  // An empty MonitorIP only silences the reports; any other text must be dotted IPv4, or the
  // thread ends at once.
  if (!monitorIP_.empty() && !platform::IsDottedIPv4(monitorIP_)) {
    Log("UDP-отчёт не отправляется: MonitorIP=" + monitorIP_ + " не IPv4-адрес", kLogError);
    return;
  }
  // Asleep until the next report is due, or for good without a monitor.
  const std::optional<std::chrono::milliseconds> wait =
      monitorIP_.empty() ? std::nullopt : std::optional(period_);
  while (!stop_.Wait(wait)) Report();
}

void TUDPReporter::Report() {
  // A failed report waits for the next period; why it failed is logged once,
  // and again only after a report went out.
  std::string error;
  try {
    auto sender = platform::UdpSender::Open(error);
    // && stops at the first failed send, so the device report goes out only after the state word
    // did.
    if (sender && sender->SendTo(monitorIP_, port_, StateWordOf(engine_, false)) &&
        sender->SendTo(monitorIP_, port_, BuildDeviceReport(ini_))) {
      failureLogged_ = false;
      return;
    }
    if (sender) error = sender->LastError();
  } catch (const std::exception& e) {
    // A std::exception thrown while the reports are built is logged like a failed send and does
    // not end the thread.
    error = e.what();
  }
  if (failureLogged_) return;
  failureLogged_ = true;
  Log("UDP-отчёт на " + monitorIP_ + " не отправлен: " + error, kLogError);
}

TStatusServer::TStatusServer(TEngine& engine, uint16_t port, StatusServerOptions options)
    : engine_(engine),
      ini_(engine.Paths().IniFile()),
      server_("Сервер состояния", port, std::move(options),
              [this](ServerSession& session) { Serve(session); }) {}

// Polls for one byte every 200 ms, so a stopping server or an idle session is noticed. A timeout
// only loops again; a closed peer or any other receive error ends the session.
void TStatusServer::Serve(ServerSession& session) {
  auto& connection = session.Connection();
  const auto idle = server_.Options().idle;
  uint8_t request = 0;
  while (!server_.Stopping()) {
    if (session.IdleFor(idle)) return;
    long received = connection.Receive({&request, 1}, 200ms);
    if (received == 0) return;  // the client left
    if (received < 0) {
      if (!connection.TimedOut()) return;
      continue;
    }
    if (request == kStateRequest) {
      // Only a known request marks the session as active, so a peer that sends other bytes is
      // dropped once the idle time passes.
      session.Requested();
      if (!connection.SendAll(StateWordOf(engine_, true), 15s)) return;
      continue;
    }
    if (request != kStatusRequest) continue;
    session.Requested();
    auto reply = BuildStatusReply(ini_, engine_.ExportRunning());
    // Without a reply the request gets no answer and the session goes on; a send that fails within
    // 15 s ends it.
    if (reply && !connection.SendAll(*reply, std::chrono::seconds(15))) return;
  }
}

}  // namespace runtime
