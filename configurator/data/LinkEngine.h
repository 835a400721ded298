#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/DailyUploadMarks.h"
#include "configurator/data/RegistrySnapshot.h"
#include "link/LinkClient.h"

// The configurator's end of the configuration link: requests wait on a queue
// and run one after the other on the engine's own thread, each on the copy of
// the registry taken when it was asked for. Outcomes come back as a queued
// signal, delivered on the thread that owns the engine.
namespace configurator {

class LinkEngine : public QObject {
  Q_OBJECT

 public:
  enum class Request {
    kSendConfiguration,  // to the service
    kLock,               // hold back the service's batches
    kUnlock,
    kSendMarkers,  // the markers block, to the markers server
  };

  // timeout bounds every send and receive of an exchange.
  explicit LinkEngine(ConfiguratorLog& log,
                      std::chrono::milliseconds timeout = std::chrono::seconds(15),
                      QObject* parent = nullptr);
  // Lets the exchange that runs end and drops the requests still waiting.
  ~LinkEngine() override;
  LinkEngine(const LinkEngine&) = delete;
  LinkEngine& operator=(const LinkEngine&) = delete;

  void Post(Request request, RegistrySnapshot snapshot);
  // Clears the packers' daily mark once its day has passed: now, and then
  // every interval between the exchanges.
  static constexpr std::chrono::milliseconds kDailyMarksInterval = std::chrono::hours(2);
  void WatchDailyMarks(DailyUploadMarks marks,
                       std::chrono::milliseconds interval = kDailyMarksInterval);
  // True from a Post until its outcome has been signalled.
  bool Busy() const { return pending_.load() > 0; }

 signals:
  // serviceVersion "a.b.c" when the service reported it, else empty. A reply
  // that is neither ACK nor BS comes as kRefused.
  void ConfigurationResult(linkformat::LinkOutcome outcome, QString serviceVersion);

 private:
  struct Job {
    Request request;
    RegistrySnapshot snapshot;
  };
  struct Outcome {
    linkformat::LinkOutcome code;
    std::string serviceVersion;
  };

  void Run();
  void ClearDailyMark(const DailyUploadMarks& marks);
  Outcome Exchange(const Job& job);
  Outcome SendBlock(const Job& job, const std::string& address, int port);
  Q_INVOKABLE void DeliverOutcomes();

  ConfiguratorLog& log_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::deque<Outcome> outcomes_;
  bool stopping_ = false;
  std::optional<DailyUploadMarks> marks_;
  std::chrono::milliseconds marksInterval_{};
  std::chrono::steady_clock::time_point nextMarksCheck_;
  std::atomic<int> pending_{0};
  std::thread worker_;
};

}  // namespace configurator
