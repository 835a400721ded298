#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "scaleproto/ScaleConnection.h"

// The monitor's ping scheduler: sweeps over a snapshot of the devices on a
// thread of its own and reports each device as answering or not.
namespace configurator {

class TDevices;

struct MonitoredDevice {
  uint32_t packedAddress = 0;
  std::string ip;
};

// Every device of the registry, packers too, in registry order.
std::vector<MonitoredDevice> MonitoredDevices(const TDevices& devices);

class TTCPMonitor : public QObject {
  Q_OBJECT
 public:
  // Checks run in parallel in batches of this many; a batch waits for the last
  // of its checks, so a sweep never has more pings out than this.
  static constexpr size_t kBatchSize = 10;
  static constexpr std::chrono::milliseconds kSweepGap{1000};

  TTCPMonitor(std::vector<MonitoredDevice> devices,
              scalelink::ReachabilityCheck check = scalelink::PingAnswers,
              QObject* parent = nullptr);
  // Stops.
  ~TTCPMonitor() override;
  TTCPMonitor(const TTCPMonitor&) = delete;
  TTCPMonitor& operator=(const TTCPMonitor&) = delete;

  // Once: sweeps at once, then again each time kSweepGap has passed since a sweep ended.
  void Start();
  // Returns once the sweep under way, if any, has ended: a sweep is never cut short.
  void Stop();

 signals:
  // From the scheduler's threads: kDeviceAnswered or kDeviceSilent.
  void Checked(quint32 packedAddress, int code);
  // A sweep or a check failed; the sweeps go on.
  void SweepFailed(QString errorClass, QString message);

 private:
  void Run();
  void Sweep();
  void Check(const MonitoredDevice& device);
  void ReportFailure(const std::exception& error);

  const std::vector<MonitoredDevice> devices_;
  const scalelink::ReachabilityCheck check_;
  platform::Event stop_;
  std::thread thread_;
};

}  // namespace configurator
