/*
 * Tests the TCP monitor's sweeps with an injected check function in place of a real probe.
 * RecordedChecks supplies that function: each call sleeps for a fixed time and logs its start and
 * end under a mutex. Afterwards the tests can read which checks overlapped, how they were batched
 * and what gaps lay between them. The fixture's Listen gathers Checked and SweepFailed signals on
 * the test thread while QTest waits run the event loop.
 */
#include "configurator/data/TcpMonitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <map>
#include <mutex>
#include <stdexcept>

#include "configurator/data/AddressForms.h"
#include "configurator/data/MonitorCodes.h"

namespace configurator {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<MonitoredDevice> DevicesUpTo(int lastOctet) {
  std::vector<MonitoredDevice> devices;
  for (int octet = 1; octet <= lastOctet; ++octet) {
    const std::string ip = "127.0.0." + std::to_string(octet);
    devices.push_back({NumberToInAddr(*IpToNumber(ip)), ip});
  }
  return devices;
}

// Checks that last long enough for every check of a batch to start before the
// first of them ends, and that write down when each started and ended.
class RecordedChecks {
 public:
  explicit RecordedChecks(std::chrono::milliseconds duration) : duration_(duration) {}

  // The sleep makes each check last long enough that a whole batch starts before any of its checks
  // end.
  bool Check(const std::string& ip) {
    Record(true, ip);
    std::this_thread::sleep_for(duration_);
    Record(false, ip);
    return ip.back() % 2 == 1;  // odd last octets answer
  }
  // The addresses of each run of checks that started together, up to the
  // first count checks.
  std::vector<std::vector<std::string>> Batches(size_t count) {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<std::string>> batches;
    // A run is a stretch of start events with no end between them. For 25 checks of 150ms in
    // batches of ten, the log reads ten starts, ten ends, ten starts, ten ends, five starts, which
    // gives runs of 10, 10 and 5. count cuts off the starts of any later sweep.
    bool inRun = false;
    size_t started = 0;
    for (const auto& event : events_) {
      if (!event.start) {
        inRun = false;
        continue;
      }
      if (started++ == count) break;
      if (!inRun) batches.emplace_back();
      inRun = true;
      batches.back().push_back(event.ip);
    }
    return batches;
  }
  std::vector<Clock::time_point> Moments(bool start) {
    std::lock_guard lock(mutex_);
    std::vector<Clock::time_point> moments;
    for (const auto& event : events_)
      if (event.start == start) moments.push_back(event.moment);
    return moments;
  }
  size_t Ended() { return Moments(false).size(); }

 private:
  struct Event {
    bool start;
    std::string ip;
    Clock::time_point moment;
  };
  // Locked because the checks of one batch run and record at the same time.
  void Record(bool start, const std::string& ip) {
    std::lock_guard lock(mutex_);
    events_.push_back({start, ip, Clock::now()});
  }

  const std::chrono::milliseconds duration_;
  std::mutex mutex_;
  std::vector<Event> events_;
};

class TcpMonitorTest : public ::testing::Test {
 protected:
  // The codes each address was reported with, in order, on this thread.
  void Listen(TTCPMonitor& monitor) {
    // Codes are keyed by dotted address, so each device's codes from every sweep line up in order.
    QObject::connect(&monitor, &TTCPMonitor::Checked, &receiver_, [this](quint32 packed, int code) {
      codes_[InAddrToText(packed)].push_back(code);
    });
    QObject::connect(&monitor, &TTCPMonitor::SweepFailed, &receiver_,
                     [this](const QString& errorClass, const QString& message) {
                       failures_.push_back(errorClass + ": " + message);
                     });
  }

  int argc_ = 1;
  char name_[32] = "configurator_data_tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication application_{argc_, argv_};
  QObject receiver_;
  std::map<std::string, std::vector<int>> codes_;
  QStringList failures_;
};

TEST_F(TcpMonitorTest, TwentyFiveDevicesAreCheckedInBatchesOfTenTenAndFive) {
  RecordedChecks checks(150ms);
  const auto devices = DevicesUpTo(25);
  TTCPMonitor monitor(devices, [&](const std::string& ip) { return checks.Check(ip); });
  Listen(monitor);
  monitor.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return codes_.size() == devices.size(); }, 10000));
  monitor.Stop();

  const auto batches = checks.Batches(devices.size());
  ASSERT_EQ(batches.size(), 3u);
  size_t next = 0;
  // Each batch must cover the next slice of the device list: positions 0 to 9, then 10 to 19, then
  // 20 to 24.
  for (size_t batch = 0; batch < batches.size(); ++batch) {
    EXPECT_EQ(batches[batch].size(), batch < 2 ? 10u : 5u) << batch;
    for (const auto& ip : batches[batch]) {
      // Snapshot order from batch to batch; any order inside one.
      const auto position = std::ranges::find(devices, ip, &MonitoredDevice::ip) - devices.begin();
      EXPECT_GE(position, static_cast<long>(next));
      EXPECT_LT(position, static_cast<long>(next + batches[batch].size()));
    }
    next += batches[batch].size();
  }
  for (const auto& device : devices) {
    // Only the first sweep's code is compared, which is enough because the check's answer never
    // changes.
    const int expected = device.ip.back() % 2 == 1 ? kDeviceAnswered : kDeviceSilent;
    EXPECT_EQ(codes_[device.ip].front(), expected) << device.ip;
  }
  EXPECT_TRUE(failures_.empty());
}

TEST_F(TcpMonitorTest, TheNextSweepWaitsTheGapAfterTheLastEnded) {
  RecordedChecks checks(200ms);
  TTCPMonitor monitor(DevicesUpTo(1), [&](const std::string& ip) { return checks.Check(ip); });
  monitor.Start();
  // Two ended checks of the single device mean two sweeps have run. The second start must come at
  // least kSweepGap after the first end, so the gap is counted from the end of a sweep, not from
  // its start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return checks.Ended() >= 2; }, 5000));
  monitor.Stop();
  const auto starts = checks.Moments(true);
  const auto ends = checks.Moments(false);
  EXPECT_GE(starts[1] - ends[0], TTCPMonitor::kSweepGap);
}

TEST_F(TcpMonitorTest, StopReturnsOnlyAfterTheSweepUnderWay) {
  RecordedChecks checks(400ms);
  TTCPMonitor monitor(DevicesUpTo(12), [&](const std::string& ip) { return checks.Check(ip); });
  monitor.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !checks.Moments(true).empty(); }, 5000));
  // Stop is called as soon as the first check starts. The 12 devices make a batch of ten and a
  // batch of two, and Stop must return only after both have ended.
  monitor.Stop();
  // Both batches ran whole; none began after the stop.
  EXPECT_EQ(checks.Moments(true).size(), 12u);
  EXPECT_EQ(checks.Ended(), 12u);
}

TEST_F(TcpMonitorTest, AFailedCheckIsToldAndCountsAsSilentAndTheSweepsGoOn) {
  TTCPMonitor monitor(DevicesUpTo(2), [](const std::string& ip) -> bool {
    if (ip == "127.0.0.1") throw std::runtime_error("no ICMP socket");
    return true;
  });
  Listen(monitor);
  monitor.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return codes_["127.0.0.1"].size() >= 2; }, 5000));
  monitor.Stop();
  EXPECT_EQ(codes_["127.0.0.1"].front(), kDeviceSilent);
  EXPECT_EQ(codes_["127.0.0.2"].front(), kDeviceAnswered);
  // Each failed check is told once, as the exception's class name followed by its message.
  ASSERT_GE(failures_.size(), 2);
  EXPECT_EQ(failures_.front(), "std::runtime_error: no ICMP socket");
}

}  // namespace
}  // namespace configurator
