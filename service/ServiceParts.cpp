/*
 * Builds the host's pluggable parts as factories that construct the event timer, configuration
 * link, status server, optional HTTP feed, UDP reporter, batch engine and converter from the
 * engine settings read at the time each factory is called. The batch factory gives TThrEngine a
 * set of loaders, and each loader turns one order into a ScaleLoad whose WaitForResult blocks
 * until that scale's result code is known. Data loads and TCP picture loads share LoadArguments.
 * FTP picture loads and keyboard loads each wrap their own uploader. The batch loaders hold the
 * engine by reference, so they are only usable while that engine exists.
 */
#include "service/ServiceParts.h"

#include <algorithm>

#include "common/Ping.h"
#include "platform/IniFile.h"
#include "platform/ServiceManager.h"
#include "platform/System.h"
#include "scaleproto/FtpFacts.h"
#include "scaleproto/FtpUploader.h"
#include "service/ThrEngine.h"
#include "service/configlink/ParamServer.h"
#include "service/converter/EngineConverter.h"
#include "service/httpfeed/HttpFeed.h"
#include "service/keyboard/XmlKeyboardFile.h"
#include "service/runtime/EventTimer.h"
#include "service/runtime/FtpSettings.h"
#include "service/runtime/LoadReports.h"
#include "service/runtime/Log.h"
#include "service/scalelink/ScaleClient.h"

namespace service {
namespace {

using runtime::TEngine;

// A load of the batch on a scale thread: data, or pictures over TCP.
class ScaleThreadLoad : public ScaleLoad {
 public:
  // The data constructor takes lists already placed in the arguments; the second constructor adds
  // the picture names for a TCP picture load.
  explicit ScaleThreadLoad(scalelink::ScaleLoadArguments arguments) : load_(std::move(arguments)) {}
  ScaleThreadLoad(scalelink::ScaleLoadArguments arguments, std::vector<std::string> pictures)
      : load_(std::move(arguments), std::move(pictures)) {}
  int32_t WaitForResult() override { return load_.WaitFor(); }
  // TThrEngine::CountLoad reports this figure together with the record count when the load's
  // result is taken.
  uint64_t BytesSent() const override { return load_.BytesSent(); }

 private:
  scalelink::TScaleClnt load_;
};

// Pictures of the export folder sent to one scale by FTP.
class FtpPictureLoad : public ScaleLoad {
 public:
  // The FTP settings are read from the ini file when the load is built, so each scale gets the
  // settings as they stand at that moment; pictures_ keeps the shared converted set alive for as
  // long as this uploader uses it.
  FtpPictureLoad(const TEngine& engine, PictureLoadOrder order)
      : pictures_(std::move(order.converted)) {
    auto settings = runtime::ReadFtpUploadSettings(
        order.engine, order.batch, platform::IniFile(engine.Paths().IniFile()),
        platform::TemporaryDirectory(engine.Paths().home));
    // The picture operation follows MonitorPictures, which is always on for this load.
    uploader_ = media::TFTPUploader::CreateForPictures(
        *pictures_, *scalelink::TraitsOf(order.target.device.type).ftp, order.batch.monitorPictures,
        order.target.address, std::move(settings));
  }
  int32_t WaitForResult() override { return uploader_->WaitFor(); }

 private:
  std::shared_ptr<const std::vector<media::ExportPicture>> pictures_;  // borrowed by the uploader
  std::unique_ptr<media::TFTPUploader> uploader_;
};

// A keyboard layout file loaded into one scale.
class KeyboardLoad : public ScaleLoad {
 public:
  // The target's port is narrowed to 16 bits when the keyboard load's address is built.
  explicit KeyboardLoad(const KeyboardLoadOrder& order)
      : load_({.address = order.target.address,
               .port = static_cast<uint16_t>(order.target.port),
               .deviceType = order.target.device.type},
              order.file) {}
  int32_t WaitForResult() override { return load_.WaitFor(); }

 private:
  keyboard::KeyboardLayoutLoad load_;
};

// The target, engine settings and batch settings are moved into the arguments, so the caller's
// order is left moved-from and must not be read again.
scalelink::ScaleLoadArguments LoadArguments(const TEngine& engine, DeviceTarget target,
                                            runtime::EngineSettings settings,
                                            runtime::BatchSettings batch) {
  scalelink::ScaleLoadArguments arguments;
  arguments.engine = std::move(settings);
  arguments.batch = std::move(batch);
  arguments.device = std::move(target.device);
  arguments.address = std::move(target.address);
  arguments.port = target.port;
  arguments.home = engine.Paths().home;
  // The temporary folder is derived from the home, so every load of one home shares it.
  arguments.temporaryDirectory = platform::TemporaryDirectory(arguments.home);
  // The accounts are read where they are needed and kept nowhere else.
  arguments.ftp.accounts = runtime::ReadFtpAccounts(platform::IniFile(engine.Paths().IniFile()));
  return arguments;
}

// The peers are written as the link's are; none written: every peer.
runtime::SessionServerOptions SessionOptions(const std::string& address, const std::string& peers,
                                             int sessions, int idleSeconds) {
  runtime::SessionServerOptions options{.address = address,
                                        .sessions = static_cast<size_t>(sessions),
                                        .idle = std::chrono::seconds(idleSeconds)};
  // A peers string that is empty or holds only spaces and tabs leaves peerAllowed unset, which
  // admits every peer; any other text is checked by configlink::PeerAllowed for each connecting
  // peer.
  if (peers.find_first_not_of(" \t") != std::string::npos) {
    // The lambda holds its own copy of peers, so the options stay valid after the settings they
    // came from are gone.
    options.peerAllowed = [peers](const std::string& peer) {
      return configlink::PeerAllowed(peer, peers);
    };
  }
  return options;
}

}  // namespace

runtime::HostParts MakeHostParts() {
  // Ping failures go to the service log at error level for as long as the process runs.
  common::SetPingFailureLog(
      [](const std::string& line) { runtime::Log(line, runtime::kLogError); });
  runtime::HostParts parts;
  parts.engine.notify = platform::NotifyServiceManager;
  // Twice per watchdog period, so that one late wake does not get the service restarted.
  if (auto watchdog = platform::WatchdogInterval()) {
    // For example, a 30 s watchdog gives a 15 s alive interval, while a 1 ms watchdog halves to 0
    // ms and is raised to 1 ms, so the interval never becomes zero.
    parts.engine.aliveInterval = std::max(*watchdog / 2, std::chrono::milliseconds(1));
  }
  // Each factory reads Settings().Engine() only when it is called, so a part rebuilt later picks
  // up the settings in force at that time.
  parts.engine.watcher = [](TEngine& engine) {
    auto settings = engine.Settings().Engine();
    return std::make_unique<runtime::TEventTimer>(
        engine, std::chrono::seconds(settings.verInterval), settings.monitorPictures);
  };
  parts.engine.configurationLink = [](TEngine& engine) {
    return std::make_unique<configlink::TParamServer>(
        engine, configlink::OptionsFrom(engine.Settings().Engine()));
  };
  parts.engine.statusServer = [](TEngine& engine) {
    auto settings = engine.Settings().Engine();
    const auto& query = settings.statusQuery;
    return std::make_unique<runtime::TStatusServer>(
        engine, settings.ports.statusQuery,
        SessionOptions(query.address, query.peers, query.sessions, query.idleSeconds));
  };
  parts.engine.httpFeed = [](TEngine& engine) -> std::unique_ptr<runtime::EnginePart> {
    auto settings = engine.Settings().Engine();
    const auto& feed = settings.httpFeed;
    if (!feed.on) return nullptr;  // no port is opened
    return std::make_unique<httpfeed::THttpFeed>(
        engine, settings.ports.httpFeed,
        SessionOptions(feed.address, feed.peers, feed.sessions, feed.idleSeconds));
  };
  parts.engine.udpReporter = [](TEngine& engine) {
    auto settings = engine.Settings().Engine();
    return std::make_unique<runtime::TUDPReporter>(engine, settings.monitorIP,
                                                   settings.ports.udpReport);
  };
  // The loaders capture the engine by reference and are handed to the batch engine, so they live
  // no longer than it does.
  parts.engine.batch = [](TEngine& engine) {
    BatchLoaders loaders;
    loaders.data = [&engine](DataLoadOrder order) -> std::unique_ptr<ScaleLoad> {
      auto arguments = LoadArguments(engine, std::move(order.target), std::move(order.engine),
                                     std::move(order.batch));
      // The lists are set after LoadArguments because only data orders carry them; picture loads
      // leave the lists empty.
      arguments.lists = std::move(order.lists);
      return std::make_unique<ScaleThreadLoad>(std::move(arguments));
    };
    loaders.tcpPictures = [&engine](PictureLoadOrder order) -> std::unique_ptr<ScaleLoad> {
      auto arguments = LoadArguments(engine, std::move(order.target), std::move(order.engine),
                                     std::move(order.batch));
      return std::make_unique<ScaleThreadLoad>(std::move(arguments), std::move(order.pictures));
    };
    loaders.ftpPictures = [&engine](PictureLoadOrder order) -> std::unique_ptr<ScaleLoad> {
      return std::make_unique<FtpPictureLoad>(engine, std::move(order));
    };
    // The keyboard loader needs no engine, because the order already holds the target and the
    // file.
    loaders.keyboard = [](const KeyboardLoadOrder& order) -> std::unique_ptr<ScaleLoad> {
      return std::make_unique<KeyboardLoad>(order);
    };
    return std::make_unique<TThrEngine>(engine, std::move(loaders));
  };
  // The converter's refusal text is returned through failure; a non-empty text means nullptr, and
  // the caller reads the reason from failure.
  parts.converter = [](const runtime::ServicePaths& paths,
                       std::string& failure) -> std::unique_ptr<runtime::EnginePart> {
    auto host = std::make_unique<converter::TEngineConverter>(paths);
    failure = host->Refusal();
    if (!failure.empty()) return nullptr;
    return host;
  };
  return parts;
}

}  // namespace service
