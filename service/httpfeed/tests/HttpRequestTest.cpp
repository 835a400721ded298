/*
 * Checks ParseRequestHead and EndOfHead. ParseRequestHead turns a request head into either a
 * refusal status, or a path with head-only and keep-alive flags. EndOfHead finds where the head
 * ends in a buffer.
 */
#include "service/httpfeed/HttpRequest.h"

#include <gtest/gtest.h>

namespace httpfeed {
namespace {

TEST(HttpRequestTest, ServesGetAndHeadAndRefusesEverythingElseWithItsStatus) {
  struct Case {
    std::string head;
    int refusal;
    std::string path;
    bool headOnly;
    bool keepAlive;
  };
  // The method is judged before any body, so the 10 MB POST gets 405, not 413. A query string is
  // dropped from the path, HTTP/1.0 or Connection: Close turns keep-alive off, and bare LF line
  // ends are accepted.
  const Case cases[] = {
      {"GET /status HTTP/1.1\r\nHost: x\r\n", 0, "/status", false, true},
      {"HEAD /metrics HTTP/1.1\r\n", 0, "/metrics", true, true},
      {"GET /status?refresh=1 HTTP/1.1\r\n", 0, "/status", false, true},
      {"GET / HTTP/1.1\r\nConnection: Close\r\n", 0, "/", false, false},
      {"GET / HTTP/1.0\r\n", 0, "/", false, false},
      {"GET / HTTP/1.1\nHost: x\n", 0, "/", false, true},
      {"GET / HTTP/1.1\r\nContent-Length: 0\r\n", 0, "/", false, true},
      {"POST /status HTTP/1.1\r\nContent-Length: 10485760\r\n", 405, "", false, false},
      {"DELETE / HTTP/1.1\r\n", 405, "", false, false},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\n", 413, "", false, false},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", 413, "", false, false},
      {"GET / HTTP/2.0\r\n", 505, "", false, false},
      {"GET / SPDY\r\n", 400, "", false, false},
      {"GET status HTTP/1.1\r\n", 400, "", false, false},
      {"GET /\r\n", 400, "", false, false},
      {"", 400, "", false, false},
      {"GET / HTTP/1.1\r\nno colon here\r\n", 400, "", false, false},
  };
  for (const auto& c : cases) {
    auto request = ParseRequestHead(c.head);
    EXPECT_EQ(request.refusal, c.refusal) << c.head;
    if (c.refusal) continue;
    EXPECT_EQ(request.path, c.path) << c.head;
    EXPECT_EQ(request.head, c.headOnly) << c.head;
    EXPECT_EQ(request.keepAlive, c.keepAlive) << c.head;
  }
}

TEST(HttpRequestTest, TheHeadEndsAtTheFirstEmptyLine) {
  // The offset lies just past the empty line: 14 + 2 + 7 + 2 + 2 = 27, where the pipelined next
  // request starts. With no empty line yet the result is nullopt.
  EXPECT_EQ(EndOfHead("GET / HTTP/1.1\r\nHost: x\r\n\r\nGET /next"), 27u);
  EXPECT_EQ(EndOfHead("GET / HTTP/1.1\n\n"), 16u);
  EXPECT_EQ(EndOfHead("GET / HTTP/1.1\r\nHost: x\r\n"), std::nullopt);
  EXPECT_EQ(EndOfHead(""), std::nullopt);
}

}  // namespace
}  // namespace httpfeed
