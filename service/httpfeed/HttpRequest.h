#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace httpfeed {

// The head of a request is read whole before it is looked at; a longer one is refused.
inline constexpr size_t kMaxRequestHead = 8192;

// What a request asks, or the status that refuses it.
struct HttpRequest {
  int refusal = 0;  // 0: served; else the status code of the refusal
  std::string method;
  std::string path;  // without its query
  bool head = false;
  bool keepAlive = false;
};

// Reads a request head (everything up to the empty line, which is left out).
// Only GET and HEAD of HTTP/1.x without a body are served.
HttpRequest ParseRequestHead(std::string_view head);

// Where a request's head ends in bytes received so far: the index just past its
// empty line, or nothing while it has not come whole.
std::optional<size_t> EndOfHead(std::string_view received);

}  // namespace httpfeed
