#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "configurator/data/StatusReply.h"
#include "platform/Event.h"
#include "platform/Socket.h"

// The monitor's status poller: asks the service's status port for the load
// state of every device, on a thread of its own.
namespace configurator {

struct StatusPollTimes {
  std::chrono::milliseconds interval{500};
  // Short, so that the poller always ends by itself soon after a stop.
  std::chrono::milliseconds connect{1000};
  std::chrono::milliseconds reply{1000};  // the whole reply, from the request on
};

class TListener : public QObject {
  Q_OBJECT
 public:
  TListener(std::string address, uint16_t port, StatusPollTimes times = {},
            QObject* parent = nullptr);
  // Stops.
  ~TListener() override;
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;

  // Once: asks at once, then each interval.
  void Start();
  // Returns within the connect or the reply time.
  void Stop();

 signals:
  // From the poller's thread, for each whole reply.
  void Replied(std::vector<configurator::DeviceLoadState> states);
  // The service closed, went silent, or answered less than it announced. A
  // service that cannot be reached at all gives nothing.
  void ExchangeFailed();

 private:
  void Run();
  void Poll();
  // The reply's bytes: the count and the entries it announces, nothing more.
  std::optional<std::vector<uint8_t>> Exchange(platform::TcpConnection& connection);

  const std::string address_;
  const uint16_t port_;
  const StatusPollTimes times_;
  std::unique_ptr<platform::TcpConnection> connection_;  // the poller's thread's
  platform::Event stop_;
  std::thread thread_;
};

}  // namespace configurator
