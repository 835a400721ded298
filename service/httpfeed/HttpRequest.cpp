/*
 * Parses the head of an HTTP/1.x request into an HttpRequest, or into the status code that refuses
 * it. It also finds where a head ends in a growing receive buffer. The head is split into lines
 * with outer blanks and a trailing CR trimmed. The request line gives the method, path and
 * version, and among the headers only Connection and the body markers matter.
 */
#include "service/httpfeed/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace httpfeed {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Only the end loses CR, so a CRLF line and a bare-LF line give the same text.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Example: "GET / HTTP/1.1\r\nHost: x" gives the lines "GET / HTTP/1.1" and "Host: x".
std::vector<std::string_view> Lines(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    size_t end = head.find('\n');
    lines.push_back(Trimmed(head.substr(0, end)));
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  return lines;
}

HttpRequest Refused(int status) {
  HttpRequest request;
  request.refusal = status;
  return request;
}

}  // namespace

std::optional<size_t> EndOfHead(std::string_view received) {
  size_t crlf = received.find("\r\n\r\n");
  size_t lf = received.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
  // Both line endings are accepted, and whichever blank line comes first wins. Example:
  // "A\r\n\r\n" gives 5, and "A\n\nB\r\n\r\n" gives 3.
  if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) {
    return crlf + 4;
  }
  return lf + 2;
}

HttpRequest ParseRequestHead(std::string_view head) {
  auto lines = Lines(head);
  if (lines.empty()) return Refused(400);
  std::string_view line = lines.front();
  size_t first = line.find(' ');
  size_t last = line.rfind(' ');
  // The target lies between the first and last spaces; a line with one space has no version and is
  // refused.
  if (first == std::string_view::npos || first == last) return Refused(400);
  HttpRequest request;
  request.method = std::string(line.substr(0, first));
  std::string_view target = line.substr(first + 1, last - first - 1);
  std::string_view version = line.substr(last + 1);
  if (target.empty() || target.front() != '/' || target.find(' ') != std::string_view::npos) {
    return Refused(400);
  }
  // Any HTTP/ version other than 1.x gets 505, and anything else gets 400: "HTTP/2" gives 505,
  // "FOO/1.1" gives 400.
  if (version.substr(0, 7) != "HTTP/1.")
    return Refused(version.substr(0, 5) == "HTTP/" ? 505 : 400);
  request.path = std::string(target.substr(0, target.find('?')));
  // HTTP/1.1 keeps the connection unless told otherwise; 1.0 is closed after its answer.
  request.keepAlive = version == "HTTP/1.1";
  bool body = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t colon = lines[i].find(':');
    if (colon == std::string_view::npos) {
      if (lines[i].empty()) continue;
      return Refused(400);
    }
    auto name = Lower(Trimmed(lines[i].substr(0, colon)));
    auto value = Lower(Trimmed(lines[i].substr(colon + 1)));
    // Names and values are lowercased first, so "Connection: Close" also ends keep-alive.
    if (name == "connection" && value == "close") request.keepAlive = false;
    if (name == "transfer-encoding" || (name == "content-length" && value != "0")) body = true;
  }
  // The checks run in a fixed order: a malformed line gives 400 before a wrong method gives 405,
  // and 405 comes before a body gives 413.
  if (request.method != "GET" && request.method != "HEAD") return Refused(405);
  // Nothing here takes a body, and one left unread would be taken for the next request.
  if (body) return Refused(413);
  request.head = request.method == "HEAD";
  return request;
}

}  // namespace httpfeed
