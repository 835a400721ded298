/*
 * Runs packer requests on one worker thread fed by a job queue. Post, on the thread the engine
 * lives on, copies settings_ and a registry snapshot into a Job and pushes it under mutex_; Run
 * pops jobs one at a time and hands each to Send or FetchReport. Outcomes travel back through
 * outcomes_ under the same mutex, and a queued DeliverOutcomes call emits them as Result on the
 * owner's thread. The destructor stops the listener first, then sets stopping_, drops the waiting
 * jobs and joins the worker.
 */
#include "configurator/data/PackEngine.h"

#include <QMetaObject>
#include <cstdio>

#include "configurator/data/AddressForms.h"
#include "configurator/data/DeviceModels.h"
#include "configurator/data/PackClientSock.h"
#include "configurator/data/PackerBlock.h"
#include "configurator/data/PackerStore.h"

namespace configurator {
namespace {

// The report file that a packer keeps: "RES1U" and the last octet of its address in three digits.
std::string ReportFileOf(const std::string& address) {
  // RES1U, three digits and .csv make 12 characters, so a three-digit octet fits the 16 bytes with
  // the terminator; an address that does not parse is taken as number 0.
  char name[16];
  std::snprintf(name, sizeof name, "RES1U%03u.csv",
                static_cast<unsigned>(NumberToLastOctet(IpToNumber(address).value_or(0))));
  return name;
}

}  // namespace

// worker_ is declared after the mutex, the condition, both queues and stopping_, so they all exist
// before Run starts on the new thread; settings_ is read from settingsFile_, which is declared
// before it.
TPackEngine::TPackEngine(ConfiguratorLog& log, std::filesystem::path settingsFile,
                         RegistrySource registry, PackerLinkTools tools, QObject* parent)
    : QObject(parent),
      log_(log),
      settingsFile_(std::move(settingsFile)),
      registry_(std::move(registry)),
      tools_(std::move(tools)),
      settings_(LoadPackerSettings(platform::IniFile(settingsFile_))),
      worker_([this] { Run(); }) {}

TPackEngine::~TPackEngine() {
  // No request may come from another program once the engine goes.
  listener_.reset();
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

// The listener's callback only queues a call to RequestSend by name, so Post runs on the engine's
// thread, where settings_ and the registry source may be read.
bool TPackEngine::ListenForSendRequests(const std::filesystem::path& socket, std::string& error) {
  // On the listener's thread: the request is taken on the owner's, which holds the registry.
  listener_ = platform::UserSignalListener::Listen(
      socket, [this] { QMetaObject::invokeMethod(this, "RequestSend", Qt::QueuedConnection); },
      error);
  return listener_ != nullptr;
}

void TPackEngine::RequestSend() {
  Post(Request::kSend);
}

void TPackEngine::RequestReport() {
  Post(Request::kReport);
}

bool TPackEngine::StoreSettings(const PackerSettings& settings) {
  platform::IniFile ini(settingsFile_);
  std::string error;
  if (!SavePackerSettings(ini, settings, error)) {
    log_.Write("Packer settings not saved: " + error);
    return false;
  }
  settings_ = settings;
  return true;
}

void TPackEngine::Post(Request request) {
  // The job holds copies, so a later settings save or registry change does not alter a request
  // already waiting.
  Job job{request, settings_, registry_()};
  {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void TPackEngine::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The predicate covers jobs posted before the wait began and spurious wakeups.
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // stopping_ is checked before the queue, so waiting jobs are never started once the
      // destructor has begun.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (job.request == Request::kSend) {
      Report(Send(job));
    } else {
      FetchReport(job);
    }
  }
}

PackerOutcome TPackEngine::Send(const Job& job) {
  const CommonSettings& s = job.snapshot.settings;
  std::vector<uint8_t> block;
  std::string reason;
  // The block is built before the port is checked; either failure gives kInternalError without any
  // connection attempt.
  if (!WritePackerBlock(PackerBlockOf(job.settings, job.snapshot), block, reason)) {
    log_.Write("Packer settings not sent: " + reason);
    return PackerOutcome::kInternalError;
  }
  // Only 1..65535 passes, so the cast to uint16_t below is exact; a port of 0 or 70000 is logged
  // and nothing is sent.
  if (s.packerPort <= 0 || s.packerPort > 0xFFFF) {
    log_.Write("Packer settings not sent: no port " + std::to_string(s.packerPort));
    return PackerOutcome::kInternalError;
  }
  const std::string server = s.serverIp + ":" + std::to_string(s.packerPort);
  TPackClientSock exchange(s.serverIp, static_cast<uint16_t>(s.packerPort), tools_.timeout);
  const PackerOutcome outcome = exchange.Exchange(block);
  if (outcome != PackerOutcome::kDone) {
    log_.Write("Packer settings not sent to " + server + ": " + exchange.LastError());
    return outcome;
  }
  log_.Write("Packer settings sent to " + server);
  std::string error;
  // The daily mark is set only after kDone; failing to set it is logged, and the outcome stays
  // kDone.
  if (!DailyUploadMarks(settingsFile_, tools_.clock).Mark(error)) {
    log_.Write("The daily upload mark not set: " + error);
  }
  return outcome;
}

// Reading the report files from the packers does not exist yet: the pings say
// which packers answer, and the outcome says that no report was read.
void TPackEngine::FetchReport(const Job& job) {
  // Each report request yields two results in order: kReportReading first, then kReportReadError.
  Report(PackerOutcome::kReportReading);
  int packers = 0;
  for (const auto& device : job.snapshot.devices) {
    if (!ModelOf(device.deviceType).packer) continue;
    ++packers;
    const std::string why =
        tools_.reachable(device.ip) ? "reading reports is not available" : "no answer";
    log_.Write("Packer report " + ReportFileOf(device.ip) + " not read from " + device.ip + ": " +
               why);
  }
  if (packers == 0) log_.Write("Packer report not read: the registry holds no packer");
  Report(PackerOutcome::kReportReadError);
}

void TPackEngine::Report(PackerOutcome outcome) {
  {
    std::lock_guard guard(mutex_);
    // Several Reports may queue several DeliverOutcomes calls; the first one drains the deque and
    // the later ones find it empty.
    outcomes_.push_back(outcome);
  }
  // By name, so that everything crossing the threads passes through our own lock.
  QMetaObject::invokeMethod(this, "DeliverOutcomes", Qt::QueuedConnection);
}

void TPackEngine::DeliverOutcomes() {
  std::deque<PackerOutcome> outcomes;
  {
    std::lock_guard guard(mutex_);
    // Swapping under the lock takes every queued outcome at once; emitting after the lock is
    // released lets a slot post a new request, which locks mutex_ again.
    outcomes.swap(outcomes_);
  }
  for (PackerOutcome outcome : outcomes) emit Result(outcome);
}

}  // namespace configurator
