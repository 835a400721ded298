/*
 * Runs the feed's HTTP/1.1 connections on a session server. Serve gathers bytes until a whole head
 * arrives, parses it, sends the router's answer, and keeps the connection for further requests
 * while keep-alive holds. Malformed, oversized, slow or body-bearing requests get a short error
 * answer from Refuse. Refuse then briefly reads what the client still sends before the session
 * ends. Every response carries an exact Content-Length and no-store.
 */
#include "service/httpfeed/HttpServer.h"

#include <array>

#include "service/httpfeed/HttpRequest.h"

namespace httpfeed {
namespace {

using namespace std::chrono_literals;

// A client that does not take its answer in this time is left.
constexpr auto kSendTimeout = 5s;
// How long, and how much, a refused client may still send before it is closed.
constexpr auto kDrainTime = 1s;
// At most 1 MiB is drained.
constexpr size_t kDrainBytes = 1 << 20;

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Reason phrases for the statuses the feed sends; any other status gets "Error".
std::string_view ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

HttpServer::HttpServer(uint16_t port, runtime::SessionServerOptions options, Router router)
    : router_(std::move(router)),
      server_("HTTP-сервер состояния", port, std::move(options),
              [this](runtime::ServerSession& session) { Serve(session); }) {}

void HttpServer::Serve(runtime::ServerSession& session) {
  auto& connection = session.Connection();
  const auto idle = server_.Options().idle;
  std::string received;
  std::array<uint8_t, 4096> buffer{};
  while (!server_.Stopping()) {
    // A head whose end lies past 8192 bytes is not parsed; the size check below then refuses it
    // with 431.
    if (auto end = EndOfHead(received); end && *end <= kMaxRequestHead) {
      auto request = ParseRequestHead(std::string_view(received).substr(0, *end));
      // Bytes after the head stay in received, so a request already sent behind it is parsed on
      // the next pass without waiting.
      received.erase(0, *end);
      session.Requested();
      if (request.refusal) return Refuse(session, request.refusal);
      // A failed send, or a request without keep-alive, ends the session.
      if (!Send(session, router_(request.path), request.head, request.keepAlive) ||
          !request.keepAlive) {
        return;
      }
      continue;
    }
    if (received.size() > kMaxRequestHead) return Refuse(session, 431);
    // Slow clients and idle ones alike: a request must come whole in time.
    if (session.IdleFor(idle)) {
      // An idle connection with nothing buffered is simply closed; only a request that came in
      // part gets 408.
      if (!received.empty()) Refuse(session, 408);
      return;
    }
    // The 200 ms wait keeps the loop checking Stopping and the idle limit several times a second.
    long count = connection.Receive(buffer, 200ms);
    if (count == 0) return;  // the client left
    if (count < 0) {
      if (!connection.TimedOut()) return;
      continue;
    }
    received.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(count));
  }
}

bool HttpServer::Send(runtime::ServerSession& session, const HttpResponse& response, bool head,
                      bool keepAlive) {
  // A HEAD answer keeps the Content-Length of the body it leaves out.
  std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     std::string(ReasonOf(response.status)) +
                     "\r\nContent-Type: " + response.contentType +
                     "\r\nContent-Length: " + std::to_string(response.body.size()) +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  if (response.status == 405) text += "Allow: GET, HEAD\r\n";
  text += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!head) text += response.body;
  return session.Connection().SendAll(Bytes(text), kSendTimeout);
}

void HttpServer::Refuse(runtime::ServerSession& session, int status) {
  HttpResponse response{
      .status = status,
      .body = std::to_string(status) + " " + std::string(ReasonOf(status)) + "\n"};
  // Reading what the client still sends, for up to 1 s or 1 MiB, lets it finish before the close.
  // A TCP close with unread data pending can reset the connection and lose the answer.
  if (!Send(session, response, false, false)) return;
  auto& connection = session.Connection();
  std::array<uint8_t, 4096> sink{};
  size_t drained = 0;
  auto until = std::chrono::steady_clock::now() + kDrainTime;
  while (drained < kDrainBytes && std::chrono::steady_clock::now() < until && !server_.Stopping()) {
    long count = connection.Receive(sink, 100ms);
    // Ends early when the client closes or when a receive fails for a reason other than timeout.
    if (count == 0 || (count < 0 && !connection.TimedOut())) return;
    if (count > 0) drained += static_cast<size_t>(count);
  }
}

}  // namespace httpfeed
