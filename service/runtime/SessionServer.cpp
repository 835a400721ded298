/*
 * The constructor opens the listener and starts one acceptor thread. Until Stop joins that thread,
 * it alone adds and removes sessions; Stop then joins every session thread. Each accepted
 * connection passes the peer filter and evicts the longest idle session when the cap is reached.
 * It then gets its own thread running the handler, which sets done_ when it returns so that the
 * acceptor can reap it.
 */
#include "service/runtime/SessionServer.h"

#include <algorithm>

#include "service/runtime/Log.h"

namespace runtime {

using namespace std::chrono_literals;

SessionServer::SessionServer(std::string name, uint16_t port, SessionServerOptions options,
                             Handler serve)
    : name_(std::move(name)),
      options_(std::move(options)),
      serve_(std::move(serve)),
      refusedPeers_(name_ + ": подключения отклонены", kLogError),
      closedForNewcomers_(name_ + ": сеансы закрыты ради новых", kLogWarning) {
  std::string error;
  listener_ = platform::TcpListener::Listen(options_.address, port, error);
  // Without a listener no acceptor starts. Stop's joinable check and Port's null check both cover
  // that case.
  if (!listener_) {
    Log(name_ + " не запущен на " + options_.address + ":" + std::to_string(port) + ": " + error,
        kLogError);
    return;
  }
  acceptor_ = std::thread([this] { Accept(); });
}

SessionServer::~SessionServer() {
  Stop();
}

void SessionServer::Stop() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& session : sessions_) session.thread_.join();
  sessions_.clear();
}

void SessionServer::ReapFinishedSessions() {
  std::erase_if(sessions_, [](ServerSession& session) {
    if (!session.done_) return false;
    session.thread_.join();
    return true;
  });
}

void SessionServer::Accept() {
  // The 200 ms accept timeout bounds how long Stop waits to be noticed. Reaping and the burst
  // ticks also run on every turn.
  while (!stopping_) {
    ReapFinishedSessions();
    refusedPeers_.Tick();
    closedForNewcomers_.Tick();
    auto connection = listener_->Accept(200ms);
    if (!connection) continue;
    std::string peer = connection->PeerAddress();
    if (options_.peerAllowed && !options_.peerAllowed(peer)) {
      refusedPeers_.Occurred(name_ + ": подключение с адреса " + peer + " отклонено");
      continue;  // the connection closes as it goes
    }
    if (sessions_.size() >= options_.sessions) CloseLongestIdleFor(peer);
    Open(std::move(connection), std::move(peer));
  }
}

void SessionServer::Open(std::unique_ptr<platform::TcpConnection> connection, std::string peer) {
  auto& session = sessions_.emplace_back();
  session.connection_ = std::move(connection);
  session.peer_ = std::move(peer);
  // Stamping the new session now keeps it from being chosen as the longest idle one right away.
  session.Requested();
  // The reference stays valid because a std::list never moves its elements, and an element is
  // erased only after its thread has been joined.
  session.thread_ = std::thread([this, &session] {
    serve_(session);
    session.done_ = true;
  });
}

void SessionServer::CloseLongestIdleFor(const std::string& newcomer) {
  auto longestIdle = std::min_element(sessions_.begin(), sessions_.end(),
                                      [](const ServerSession& a, const ServerSession& b) {
                                        // The longest idle session is the one with the earliest
                                        // last request.
                                        return a.lastRequest_.load() < b.lastRequest_.load();
                                      });
  closedForNewcomers_.Occurred(name_ + ": все сеансы заняты (" + std::to_string(sessions_.size()) +
                               "), сеанс с " + longestIdle->peer_ + " закрыт ради " + newcomer);
  // Wakes its handler at once, so that the thread is gone before the next one starts.
  longestIdle->connection_->Shutdown();
  // The element is erased only after the join, because destroying a std::thread that is still
  // joinable terminates the program.
  longestIdle->thread_.join();
  sessions_.erase(longestIdle);
}

}  // namespace runtime
