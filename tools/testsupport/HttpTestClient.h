#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Socket.h"

namespace testsupport {

// One HTTP answer as a test reads it.
struct HttpReply {
  int status = 0;
  std::string head;  // the status line and the headers
  std::string body;
};

// Sends request on the connection and reads one answer, its body by its
// Content-Length (none for an answer to HEAD); nothing when the connection
// closed or the time ran out first.
std::optional<HttpReply> HttpExchange(platform::TcpConnection& connection, std::string_view request,
                                      bool headRequest = false,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

// GET path from 127.0.0.1:port on a connection of its own.
std::optional<HttpReply> HttpGet(uint16_t port, const std::string& path);

}  // namespace testsupport
