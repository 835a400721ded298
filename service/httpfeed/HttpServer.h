#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "service/runtime/SessionServer.h"

namespace httpfeed {

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

// A small read-only HTTP/1.1 server: GET and HEAD only, on the bounded sessions
// of a session server. A request head must come whole within the idle time and
// within kMaxRequestHead bytes; anything else gets its status code and the
// connection is closed. Requests never wait on each other beyond the sessions.
class HttpServer {
 public:
  // Answers a path; called on the session's thread.
  using Router = std::function<HttpResponse(std::string_view path)>;

  HttpServer(uint16_t port, runtime::SessionServerOptions options, Router router);
  void Stop() { server_.Stop(); }
  uint16_t Port() const { return server_.Port(); }

 private:
  void Serve(runtime::ServerSession& session);
  bool Send(runtime::ServerSession& session, const HttpResponse& response, bool head,
            bool keepAlive);
  // Answers a refused request and lets what the client still sends drain
  // briefly, so that it reads the answer instead of a reset.
  void Refuse(runtime::ServerSession& session, int status);

  Router router_;
  runtime::SessionServer server_;
};

// The reason phrase of the status codes the server sends.
std::string_view ReasonOf(int status);

}  // namespace httpfeed
