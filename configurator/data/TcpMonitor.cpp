/*
 * Runs reachability sweeps over a fixed device list on one scheduler thread; each sweep starts
 * short-lived check threads in batches. Start launches Run, which sweeps and then waits kSweepGap,
 * until Stop sets the event. Stop then joins the thread, so the destructor blocks until the
 * current sweep ends. An exception from a sweep or from a check becomes a SweepFailed signal
 * instead of ending the thread.
 */
#include "configurator/data/TcpMonitor.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <system_error>

#include "configurator/data/AddressForms.h"
#include "configurator/data/Devices.h"
#include "configurator/data/MonitorCodes.h"

namespace configurator {
namespace {

// The class of the failure in the words of the library that raised it.
QString ErrorClass(const std::exception& error) {
  // std::system_error derives from std::runtime_error, so it is tested first; otherwise it would
  // be reported under the wider class.
  if (dynamic_cast<const std::system_error*>(&error) != nullptr) return "std::system_error";
  if (dynamic_cast<const std::runtime_error*>(&error) != nullptr) return "std::runtime_error";
  return "std::exception";
}

}  // namespace

std::vector<MonitoredDevice> MonitoredDevices(const TDevices& devices) {
  std::vector<MonitoredDevice> monitored;
  for (int i = 0; i < devices.Count(); ++i) {
    const TDevice& device = devices.Items(i);
    monitored.push_back({NumberToInAddr(device.IpNumber()), device.IP()});
  }
  return monitored;
}

TTCPMonitor::TTCPMonitor(std::vector<MonitoredDevice> devices, scalelink::ReachabilityCheck check,
                         QObject* parent)
    : QObject(parent), devices_(std::move(devices)), check_(std::move(check)) {}

TTCPMonitor::~TTCPMonitor() {
  Stop();
}

void TTCPMonitor::Start() {
  thread_ = std::thread([this] { Run(); });
}

void TTCPMonitor::Stop() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
}

void TTCPMonitor::Run() {
  while (!stop_.IsSet()) {
    Sweep();
    stop_.Wait(kSweepGap);
  }
}

void TTCPMonitor::Sweep() {
  try {
    const std::span<const MonitoredDevice> devices(devices_);
    for (size_t first = 0; first < devices.size(); first += kBatchSize) {
      // Joined as the batch ends, also when a thread could not be started.
      std::vector<std::jthread> checks;
      // Each thread holds a reference into devices_, which is const and outlives the batch,
      // because the jthreads join when checks leaves scope at the end of this iteration.
      for (const auto& device :
           devices.subspan(first, std::min(kBatchSize, devices.size() - first)))
        checks.emplace_back([this, &device] { Check(device); });
    }
  } catch (const std::exception& error) {
    ReportFailure(error);
  }
}

void TTCPMonitor::Check(const MonitoredDevice& device) {
  bool answered = false;
  try {
    // A check that throws sends SweepFailed first and then still sends Checked with kDeviceSilent.
    answered = check_(device.ip);
  } catch (const std::exception& error) {
    ReportFailure(error);
  }
  emit Checked(device.packedAddress, answered ? kDeviceAnswered : kDeviceSilent);
}

void TTCPMonitor::ReportFailure(const std::exception& error) {
  emit SweepFailed(ErrorClass(error), QString::fromLocal8Bit(error.what()));
}

}  // namespace configurator
