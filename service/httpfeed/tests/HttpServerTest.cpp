#include "service/httpfeed/HttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "platform/System.h"
#include "service/httpfeed/HttpRequest.h"
#include "tools/testsupport/HttpTestClient.h"
#include "tools/testsupport/ServiceLogCapture.h"

namespace httpfeed {
namespace {

using namespace std::chrono_literals;
using testsupport::HttpExchange;

// A server on loopback whose router echoes the path, or says it knows none.
class HttpServerTest : public ::testing::Test {
 protected:
  void Start(runtime::SessionServerOptions options) {
    options.address = "127.0.0.1";
    server_ = std::make_unique<HttpServer>(0, std::move(options), [](std::string_view path) {
      if (path == "/missing") return HttpResponse{.status = 404, .body = "none\n"};
      return HttpResponse{.body = "path " + std::string(path)};
    });
    ASSERT_NE(server_->Port(), 0);
  }
  std::unique_ptr<platform::TcpConnection> Connect() {
    std::string error;
    auto connection = platform::TcpConnection::Connect("127.0.0.1", server_->Port(), 2s, error);
    EXPECT_TRUE(connection) << error;
    return connection;
  }
  // True when the server closed the connection (or reset it) within the time.
  static bool Closed(platform::TcpConnection& connection, std::chrono::milliseconds within) {
    uint8_t byte = 0;
    auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      long count = connection.Receive({&byte, 1}, 100ms);
      if (count == 0 || (count < 0 && !connection.TimedOut())) return true;
    }
    return false;
  }

  std::unique_ptr<HttpServer> server_;
};

TEST_F(HttpServerTest, AnswersRequestsOneAfterAnotherOnAKeptConnection) {
  Start({});
  auto client = Connect();
  ASSERT_TRUE(client);
  // Two requests in one write: the second is answered after the first.
  const std::string both = "GET /a HTTP/1.1\r\n\r\nGET /b?x=1 HTTP/1.1\r\n\r\n";
  ASSERT_TRUE(client->SendAll({reinterpret_cast<const uint8_t*>(both.data()), both.size()}, 1s));
  std::string answers;
  std::array<uint8_t, 1024> buffer{};
  while (answers.find("path /b") == std::string::npos) {
    long count = client->Receive(buffer, 2s);
    ASSERT_GT(count, 0) << answers;
    answers.append(buffer.begin(), buffer.begin() + count);
  }
  EXPECT_LT(answers.find("path /a"), answers.find("HTTP/1.1 200", 1)) << answers;
  auto head = HttpExchange(*client, "HEAD /a HTTP/1.1\r\n\r\n", true);
  ASSERT_TRUE(head);
  EXPECT_NE(head->head.find("Content-Length: 7\r\n"), std::string::npos) << head->head;
  EXPECT_EQ(head->body, "");
  auto missing = HttpExchange(*client, "GET /missing HTTP/1.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_TRUE(Closed(*client, 1s)) << "closed as asked";
}

// Each refusal has its status, and the connection is closed after it.
TEST_F(HttpServerTest, RefusesWithAClearStatusAndCloses) {
  Start({});
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"POST /status HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
      {"GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 413},
      {"BREW / HTCPCP/1.0\r\n\r\n", 400},
      {"GET /" + std::string(kMaxRequestHead, 'a') + " HTTP/1.1\r\n\r\n", 431},
  };
  for (const auto& c : cases) {
    auto client = Connect();
    ASSERT_TRUE(client);
    auto reply = HttpExchange(*client, c.request);
    ASSERT_TRUE(reply) << c.request.substr(0, 40);
    EXPECT_EQ(reply->status, c.status) << c.request.substr(0, 40);
    if (c.status == 405) {
      EXPECT_NE(reply->head.find("Allow: GET, HEAD\r\n"), std::string::npos);
    }
    EXPECT_TRUE(Closed(*client, 3s)) << c.request.substr(0, 40);
  }
}

// A 10 MB request costs the server no more than its bound: the client hears
// 431 and the next client is served as usual.
TEST_F(HttpServerTest, ATenMegabyteRequestIsCutShort) {
  Start({});
  auto client = Connect();
  ASSERT_TRUE(client);
  std::string huge = "GET / HTTP/1.1\r\nX-Filler: " + std::string(10 << 20, 'x');
  std::thread sender([&] {
    client->SendAll({reinterpret_cast<const uint8_t*>(huge.data()), huge.size()}, 5s);
  });
  auto reply = HttpExchange(*client, "");
  sender.join();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 431);
  auto next = testsupport::HttpGet(server_->Port(), "/after");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "path /after");
}

// A client that sends its request a byte at a time cannot hold a session past
// the idle time, however steadily it sends.
TEST_F(HttpServerTest, ASlowClientIsAnsweredRequestTimeoutAfterTheIdleTime) {
  Start({.idle = 1s});
  auto client = Connect();
  ASSERT_TRUE(client);
  const std::string request = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  auto start = std::chrono::steady_clock::now();
  std::string answer;
  std::array<uint8_t, 512> buffer{};
  // A byte every 100 ms, the whole request never.
  for (size_t i = 0; std::chrono::steady_clock::now() - start < 3s; ++i) {
    client->SendAll({reinterpret_cast<const uint8_t*>(&request[i % request.size()]), 1}, 1s);
    long count = client->Receive(buffer, 100ms);
    if (count > 0) answer.append(buffer.begin(), buffer.begin() + count);
    if (count == 0 || (count < 0 && !client->TimedOut())) break;
  }
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << answer;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// Idle connections neither pile up threads nor shut a real client out, and a
// peer not allowed gets a closed connection and one log line for the burst.
TEST_F(HttpServerTest, SessionsAreBoundedAndPeersNotAllowedAreClosed) {
  Start({.sessions = 8, .idle = 60s});
  const size_t threadsBefore = platform::ThreadCount();
  std::vector<std::unique_ptr<platform::TcpConnection>> idle;
  for (int i = 0; i < 500; ++i) {
    idle.push_back(Connect());
    ASSERT_TRUE(idle.back());
  }
  auto reply = testsupport::HttpGet(server_->Port(), "/status");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "path /status");
  EXPECT_LE(platform::ThreadCount(), threadsBefore + 8);
  size_t open = std::count_if(idle.begin(), idle.end(), [](auto& c) { return !Closed(*c, 10ms); });
  EXPECT_LE(open, 8u);
  idle.clear();

  scalelink::testing::ServiceLogCapture log;
  server_.reset();
  Start({.peerAllowed = [](const std::string& peer) { return peer == "10.0.0.5"; }});
  for (int i = 0; i < 20; ++i) {
    auto client = Connect();
    ASSERT_TRUE(client);
    EXPECT_FALSE(HttpExchange(*client, "GET / HTTP/1.1\r\n\r\n", false, 2s));
  }
  server_.reset();
  auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "01 |HTTP-сервер состояния: подключение с адреса 127.0.0.1 отклонено"),
            1);
}

}  // namespace
}  // namespace httpfeed
