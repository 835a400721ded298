#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/DailyUploadMarks.h"
#include "configurator/data/OperationOutcomes.h"
#include "configurator/data/PackerSettings.h"
#include "configurator/data/RegistrySnapshot.h"
#include "platform/UserSignal.h"
#include "scaleproto/ScaleConnection.h"

// The link to the packers' server: it sends the packer settings with the
// registry's packers when asked, by this program or by another program of the
// same user, and fetches the packers' report. Requests run one after the other
// on the engine's own thread; outcomes come back as a queued signal, delivered
// on the thread that owns the engine.
namespace configurator {

// The name under which other programs ask for the packer settings to be sent.
inline constexpr const char* kPackerSendRequest = "C3600InitConfigurator_Event";

// What the packer link uses besides the registry; tests shorten the waits and decide the pings.
struct PackerLinkTools {
  std::chrono::milliseconds timeout = std::chrono::seconds(15);  // each send and receive
  scalelink::ReachabilityCheck reachable = scalelink::PingAnswers;
  DailyUploadMarks::Clock clock = DailyUploadMarks::LocalNow;  // the day of the daily mark
};

class TPackEngine : public QObject {
  Q_OBJECT

 public:
  // The registry as it is now; called on the owner's thread at each request.
  using RegistrySource = std::function<RegistrySnapshot()>;

  // Reads the packer settings from settingsFile, the configurator's settings.
  TPackEngine(ConfiguratorLog& log, std::filesystem::path settingsFile, RegistrySource registry,
              PackerLinkTools tools = {}, QObject* parent = nullptr);
  // Stops listening, lets the exchange that runs end and drops the requests still waiting.
  ~TPackEngine() override;
  TPackEngine(const TPackEngine&) = delete;
  TPackEngine& operator=(const TPackEngine&) = delete;

  // Takes send requests of other programs of this user at socket; false with
  // the reason when it cannot.
  bool ListenForSendRequests(const std::filesystem::path& socket, std::string& error);

  // Sends the packer settings and the packers to the packers' server, at
  // ServerIP and PackerPort of the registry's settings.
  Q_INVOKABLE void RequestSend();
  // Asks for the packers' report. Reading the report files does not exist
  // yet: the log says which packers answer a ping, and the outcome after
  // kReportReading is kReportReadError.
  void RequestReport();

  // The settings the page shows, and its save: false when they could not be
  // written, and the engine keeps the ones it had.
  const PackerSettings& Settings() const { return settings_; }
  bool StoreSettings(const PackerSettings& settings);

 signals:
  void Result(configurator::PackerOutcome outcome);

 private:
  enum class Request { kSend, kReport };
  struct Job {
    Request request;
    PackerSettings settings;
    RegistrySnapshot snapshot;
  };

  void Post(Request request);
  void Run();
  PackerOutcome Send(const Job& job);
  void FetchReport(const Job& job);
  // From the engine's thread.
  void Report(PackerOutcome outcome);
  Q_INVOKABLE void DeliverOutcomes();

  ConfiguratorLog& log_;
  const std::filesystem::path settingsFile_;
  const RegistrySource registry_;
  const PackerLinkTools tools_;
  PackerSettings settings_;  // the owner's thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::deque<PackerOutcome> outcomes_;
  bool stopping_ = false;
  std::thread worker_;
  std::unique_ptr<platform::UserSignalListener> listener_;
};

}  // namespace configurator
