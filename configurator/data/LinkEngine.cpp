/*
 * Runs the link exchanges on a worker thread started by the constructor. Post queues a job under
 * mutex_ and wakes Run, which takes the jobs in order and sends a block or a lock request through
 * a LinkClient. Run pushes each outcome onto outcomes_, and a queued call to DeliverOutcomes
 * drains them on the engine's thread and signals each one, lowering the pending count that Post
 * raised. Between jobs, Run also wakes on a timer to clear the daily upload mark once one is being
 * watched. The destructor sets stopping_ and joins the worker.
 */
#include "configurator/data/LinkEngine.h"

#include <QMetaObject>

#include "common/Version.h"
#include "configurator/data/LinkBlocks.h"
#include "link/LinkClient.h"
#include "link/Version.h"

namespace configurator {
namespace {

using linkformat::LinkOutcome;

// The window shows a reply that is neither ACK nor BS to ENQ as a refusal.
LinkOutcome Shown(LinkOutcome outcome) {
  // Only kUnexpectedReply is remapped; every other outcome passes through unchanged.
  return outcome == LinkOutcome::kUnexpectedReply ? LinkOutcome::kRefused : outcome;
}

const char* RequestName(LinkEngine::Request request) {
  switch (request) {
    case LinkEngine::Request::kSendConfiguration:
      return "Configuration";
    case LinkEngine::Request::kLock:
      return "Lock";
    case LinkEngine::Request::kUnlock:
      return "Unlock";
    case LinkEngine::Request::kSendMarkers:
      return "Markers block";
  }
  // Reached only for a value outside the enumerators, since each enumerator returns inside the
  // switch.
  return "Request";
}

linkformat::VersionNumbers OwnVersion() {
  // Each version component is narrowed to one byte.
  return {static_cast<uint8_t>(common::kVersionMajor), static_cast<uint8_t>(common::kVersionMinor),
          static_cast<uint8_t>(common::kVersionRelease)};
}

bool IsPort(int port) {
  // Accepts 1..65535 only, so the later cast to uint16_t never wraps and port 0 is refused.
  return port > 0 && port <= 0xFFFF;
}

}  // namespace

// worker_ is the last member declared, so the mutex, queues and flags are constructed before Run
// can touch them.
LinkEngine::LinkEngine(ConfiguratorLog& log, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), log_(log), timeout_(timeout), worker_([this] { Run(); }) {}

LinkEngine::~LinkEngine() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    // Waiting jobs are dropped, so the worker returns at its next check instead of running them.
    jobs_.clear();
  }
  wake_.notify_all();
  // Waits for an exchange already in progress, which can last as long as the timeout allows for
  // each send and receive.
  worker_.join();
}

void LinkEngine::Post(Request request, RegistrySnapshot snapshot) {
  // The count rises before the job becomes visible, so Busy is already true when the worker could
  // finish the job and lower it.
  ++pending_;
  {
    std::lock_guard guard(mutex_);
    jobs_.push_back({request, std::move(snapshot)});
  }
  wake_.notify_all();
}

void LinkEngine::WatchDailyMarks(DailyUploadMarks marks, std::chrono::milliseconds interval) {
  {
    std::lock_guard guard(mutex_);
    marks_ = std::move(marks);
    marksInterval_ = interval;
    // The first check is due at once, so the worker clears a passed mark as soon as it wakes.
    nextMarksCheck_ = std::chrono::steady_clock::now();
  }
  wake_.notify_all();
}

void LinkEngine::ClearDailyMark(const DailyUploadMarks& marks) {
  std::string error;
  // A failure is only logged; the next check comes one interval later.
  if (!marks.ClearWhenPassed(error)) log_.Write("The daily upload mark not cleared: " + error);
}

void LinkEngine::Run() {
  for (;;) {
    Job job;
    std::optional<DailyUploadMarks> marksDue;
    {
      std::unique_lock lock(mutex_);
      auto woken = [this] { return stopping_ || !jobs_.empty(); };
      while (!woken()) {
        // With no marks to watch, the worker sleeps until notified, with no deadline.
        if (!marks_) {
          wake_.wait(lock);
          continue;
        }
        // Can return early on a notify (a new job, a stop, or new marks) or spuriously. Only a
        // passed deadline makes the check due; otherwise the loop tests the predicate again.
        wake_.wait_until(lock, nextMarksCheck_);
        if (std::chrono::steady_clock::now() >= nextMarksCheck_) {
          // Copied under the lock so the check can run outside it. The next check is timed from
          // now, not from the missed deadline.
          marksDue = marks_;
          nextMarksCheck_ = std::chrono::steady_clock::now() + marksInterval_;
          break;
        }
      }
      // Stopping wins over waiting jobs and a due mark check.
      if (stopping_) return;
      // When a mark check is due, any job posted during the wait stays queued and is taken on the
      // next pass.
      if (!marksDue) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    if (marksDue) {
      ClearDailyMark(*marksDue);
      continue;
    }
    // Runs without the lock, so Post and WatchDailyMarks are not blocked during network traffic.
    Outcome outcome = Exchange(job);
    {
      std::lock_guard guard(mutex_);
      outcomes_.push_back(std::move(outcome));
    }
    // By name, so that everything crossing the threads passes through our own lock.
    QMetaObject::invokeMethod(this, "DeliverOutcomes", Qt::QueuedConnection);
  }
}

void LinkEngine::DeliverOutcomes() {
  std::deque<Outcome> outcomes;
  {
    std::lock_guard guard(mutex_);
    // Swapped under the lock and signalled outside it, so a slot that calls Post cannot deadlock.
    // One call may deliver several outcomes, and later queued calls then find the deque empty.
    outcomes.swap(outcomes_);
  }
  for (const auto& outcome : outcomes) {
    // One decrement per delivered outcome, balancing the increment in Post.
    --pending_;
    emit ConfigurationResult(outcome.code, QString::fromStdString(outcome.serviceVersion));
  }
}

// Both block sends go to SendBlock with their own address and port. Lock and unlock both use the
// service's address and port.
LinkEngine::Outcome LinkEngine::Exchange(const Job& job) {
  const CommonSettings& s = job.snapshot.settings;
  switch (job.request) {
    case Request::kSendConfiguration:
      return SendBlock(job, s.serverIp, s.servicePort);
    case Request::kSendMarkers:
      return SendBlock(job, s.serverIpMrkr, s.markersPort);
    case Request::kLock:
    case Request::kUnlock:
      break;
  }
  if (!IsPort(s.servicePort)) {
    log_.Write(std::string(RequestName(job.request)) + ": no port " +
               std::to_string(s.servicePort));
    return {LinkOutcome::kInternalError, {}};
  }
  linkformat::LinkClient client(s.serverIp, static_cast<uint16_t>(s.servicePort), timeout_);
  // Any request that reaches this point is either kLock or kUnlock.
  LinkOutcome outcome = job.request == Request::kLock ? client.Lock() : client.Unlock();
  if (outcome != LinkOutcome::kDone) {
    log_.Write(std::string(RequestName(job.request)) + " failed: " + client.LastError());
  }
  return {Shown(outcome), {}};
}

// The block is built before the port is checked, so a value that does not fit is reported even
// when the port is also bad. serviceVersion is filled only on success.
LinkEngine::Outcome LinkEngine::SendBlock(const Job& job, const std::string& address, int port) {
  const std::string name = RequestName(job.request);
  std::vector<uint8_t> block;
  std::string reason;
  const bool built = job.request == Request::kSendMarkers
                         ? BuildMarkersBlock(job.snapshot, block, reason)
                         : BuildConfigurationBlock(job.snapshot, OwnVersion(), block, reason);
  if (!built) {
    log_.Write(name + " not sent: " + reason);
    return {LinkOutcome::kInternalError, {}};
  }
  if (!IsPort(port)) {
    log_.Write(name + " not sent: no port " + std::to_string(port));
    return {LinkOutcome::kInternalError, {}};
  }
  linkformat::LinkClient client(address, static_cast<uint16_t>(port), timeout_);
  linkformat::VersionNumbers version;
  LinkOutcome outcome = client.SendBlock(block, version);
  if (outcome != LinkOutcome::kDone) {
    log_.Write(name + " not sent to " + address + ":" + std::to_string(port) + ": " +
               client.LastError());
    return {Shown(outcome), {}};
  }
  log_.Write(name + " sent to " + address + ":" + std::to_string(port) + ", which runs version " +
             linkformat::VersionText(version));
  // The version text is formatted again for the outcome, after being written to the log.
  return {LinkOutcome::kDone, linkformat::VersionText(version)};
}

}  // namespace configurator
