#include "tools/testsupport/HttpTestClient.h"

#include <array>

namespace testsupport {

std::optional<HttpReply> HttpExchange(platform::TcpConnection& connection, std::string_view request,
                                      bool headRequest, std::chrono::milliseconds timeout) {
  // An empty request sends nothing, so the call only reads an answer already on its way.
  if (!request.empty() &&
      !connection.SendAll({reinterpret_cast<const uint8_t*>(request.data()), request.size()},
                          timeout)) {
    return std::nullopt;
  }
  std::string received;
  std::array<uint8_t, 4096> buffer{};
  // One deadline covers the whole read; each Receive gets only the time still left.
  auto until = std::chrono::steady_clock::now() + timeout;
  std::optional<size_t> bodyStart;
  size_t bodyLength = 0;
  // For example, a head ending at index 40 gives bodyStart 44. With Content-Length: 5 the loop
  // runs until 49 bytes are in; with no length it stops as soon as the head is complete.
  while (!bodyStart || received.size() < *bodyStart + bodyLength) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    long count = connection.Receive(buffer, left);
    if (count <= 0) return std::nullopt;
    received.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(count));
    size_t end = received.find("\r\n\r\n");
    // The head is parsed once; later reads only add body bytes.
    if (bodyStart || end == std::string::npos) continue;
    bodyStart = end + 4;
    size_t length = received.find("Content-Length: ");
    // The header counts only if it is found before the end of the head, so body text cannot match
    // it. The match is case-sensitive with a single space, and an answer to HEAD keeps a body
    // length of 0.
    if (!headRequest && length != std::string::npos && length < end) {
      // stoul reads the digits and stops at the "\r" that follows them.
      bodyLength = std::stoul(received.substr(length + 16));
    }
  }
  HttpReply reply;
  reply.head = received.substr(0, *bodyStart);
  // Bytes that arrived past the announced body are dropped.
  reply.body = received.substr(*bodyStart, bodyLength);
  // In "HTTP/1.1 200 OK", characters 9 to 11 are "200"; a head of 12 characters or fewer leaves
  // status 0.
  if (reply.head.size() > 12) reply.status = std::stoi(reply.head.substr(9, 3));
  return reply;
}

std::optional<HttpReply> HttpGet(uint16_t port, const std::string& path) {
  std::string error;
  auto connection =
      platform::TcpConnection::Connect("127.0.0.1", port, std::chrono::seconds(2), error);
  if (!connection) return std::nullopt;
  return HttpExchange(*connection,
                      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

}  // namespace testsupport
