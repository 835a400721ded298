// The HTTP status feed of the real ZevraSMD loading simulated scales, read as
// the shop's monitoring reads it: JSON, Prometheus's own parser, a real browser.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/Process.h"
#include "platform/Socket.h"
#include "scaleproto/FtpFacts.h"
#include "tools/scalesim/ScaleSimulator.h"
#include "tools/testsupport/HttpTestClient.h"
#include "tools/testsupport/RunningService.h"
#include "tools/testsupport/ServiceProgram.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using service::testing::FreeTcpPort;
using testsupport::HttpGet;
using testsupport::PluFile;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Runs a program to its end within a minute; its exit status, what it printed in output.
int RunProgram(std::vector<std::string> argv, const fs::path& output,
               std::vector<std::pair<std::string, std::string>> environment = {}) {
  // Runs the child with the given argv, extra environment and output file, and waits at most a
  // minute for it to end.
  std::string error;
  platform::ChildProcess::Options options;
  options.argv = std::move(argv);
  options.environment = std::move(environment);
  options.output = output;
  auto process = platform::ChildProcess::Start(options, error);
  // A failed start is recorded without ending the test. The -1 it returns also makes the caller's
  // check of the exit status fail.
  if (!process) {
    ADD_FAILURE() << error;
    return -1;
  }
  // WaitForExit gives an empty optional when the minute runs out. value_or turns that into -1, so
  // a hung child and a failed start look alike to callers that compare with 0.
  auto status = process->WaitForExit(60s);
  EXPECT_TRUE(status) << "still running after a minute";
  return status.value_or(-1);
}

// Four scales on 127.0.0.91-94: 91 takes its data, 92 refuses it (memory
// full), nothing answers on 93, and 94 is never given a file.
class HttpFeedEndToEndTest : public ::testing::Test {
 protected:
  // Stops the service even when a fatal assertion ended the test early, and checks that its exit
  // status is 0.
  void TearDown() override { StopService(); }

  // Each simulated scale listens on its own loopback address, 127.0.0.N, and on port socketPort_ +
  // N. That is where the service looks for device N once SocketPort=socketPort_ is set. For
  // example, with socketPort_ 40000, scale 92 listens on 40092. A simulator that failed to start
  // is still returned, after a non-fatal failure.
  std::unique_ptr<scalesim::ScaleSimulator> Scale(int number, scalesim::ReplyMode reply) {
    scalesim::SimulatorOptions options;
    options.addresses = {"127.0.0." + std::to_string(number)};
    options.port = static_cast<uint16_t>(socketPort_ + number);
    options.reply = reply;
    auto scale = std::make_unique<scalesim::ScaleSimulator>(options);
    std::string error;
    EXPECT_TRUE(scale->Start(error)) << error;
    return scale;
  }

  // The settings use CRLF line ends. IPAdress holds only the prefix "127.0.0.", and the device
  // numbers 91 to 94 complete it. feedSettings goes into [SERVER_PARAMETERS] as is, so each key in
  // it must end with \r\n. StatusPort gets a fresh free port of its own.
  void StartService(const std::string& feedSettings) {
    fs::create_directories(exportDir_);
    fs::create_directories(home_);
    WriteFileBytes(home_ / "ZEVRASMD.ini",
                   "[COMMON]\r\nIPAdress=127.0.0.\r\nVerInterval=1\r\nImportType=1\r\n"
                   "RetryAttempts=1\r\nExportDir=" +
                       exportDir_.string() + "\r\nLogoDir=" + home_.string() +
                       "\r\n[SERVER_PARAMETERS]\r\nSocketPort=" + std::to_string(socketPort_) +
                       "\r\nStatusPort=" + std::to_string(FreeTcpPort()) +
                       "\r\nHttpPort=" + std::to_string(feedPort_) + "\r\n" + feedSettings +
                       "DebugMode=4\r\n[Devices]\r\nTotalNumber=4\r\nScale1=91\r\nScale2=92\r\n"
                       "Scale3=93\r\nScale4=94\r\n[DeviceTypes]\r\nTotalNumber=4\r\nScale1=0\r\n"
                       "Scale2=0\r\nScale3=0\r\nScale4=0\r\n[DeviceConstBC]\r\nTotalNumber=4\r\n");
    // When the start fails, the fatal assertion leaves only this helper and shows what the service
    // printed to output.txt.
    service_ = service::testing::RunningService::Start(home_, temp_.Path());
    ASSERT_TRUE(service_) << ReadFileBytes(temp_ / "output.txt");
  }

  // service_ is reset after stopping, so a second call does nothing. This lets a test stop the
  // service itself before TearDown calls this again.
  void StopService() {
    if (service_) {
      EXPECT_EQ(service_->Stop(30s), 0);
    }
    service_.reset();
  }

  // A failed request or a status other than 200 gives a null json, which callers test with
  // is_object(). A body that is not valid JSON makes json::parse throw, and gtest reports that as
  // a failure of the test.
  json Status() {
    auto reply = HttpGet(feedPort_, "/status");
    if (!reply || reply->status != 200) return json();
    return json::parse(reply->body);
  }

  // Waits until every device but 94 has a result and ExportDir is empty.
  json StatusAfterTheLoads() {
    json status;
    // Polls up to 300 times, 100 ms apart, which is about 30 seconds.
    for (int i = 0; i < 300; ++i) {
      status = Status();
      // is_object() is checked first, so operator[] is never applied to a null value. The batch
      // counts as over only when ExportDir holds no file and the state is back to idle.
      bool done = status.is_object() && status["files"]["export"] == 0 && status["state"] == "idle";
      // Only the first three entries are checked, because device 94 is given no file and its
      // lastCode stays null.
      for (int device = 0; done && device < 3; ++device) {
        done = !status["devices"][device]["lastCode"].is_null();
      }
      if (done) return status;
      std::this_thread::sleep_for(100ms);
    }
    // On timeout, the last snapshot is still returned, so the caller's checks show what was
    // reached.
    ADD_FAILURE() << "the loads did not end: " << status.dump(2);
    return status;
  }

  // The samples of /metrics as prometheus_client's parser read them.
  std::map<std::string, double> ParsedMetrics() {
    // The body is written to metrics.txt and read by parse_metrics.py. The script's output is one
    // sample per line: the name with its labels, a space, then the value.
    auto reply = HttpGet(feedPort_, "/metrics");
    EXPECT_TRUE(reply);
    if (!reply) return {};
    // This is the content type of the text exposition format, version 0.0.4, which the parser
    // expects.
    EXPECT_NE(reply->head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    WriteFileBytes(temp_ / "metrics.txt", reply->body);
    int status = RunProgram(
        {"/usr/bin/python3", testsupport::SourceFile("service/tests/data/parse_metrics.py"),
         (temp_ / "metrics.txt").string()},
        temp_ / "parsed.txt");
    // On failure, the parser's output and the raw body are both shown.
    EXPECT_EQ(status, 0) << ReadFileBytes(temp_ / "parsed.txt") << reply->body;
    std::map<std::string, double> samples;
    std::istringstream lines(ReadFileBytes(temp_ / "parsed.txt"));
    for (std::string line; std::getline(lines, line);) {
      // Only the text after the last space is parsed as the number. Everything before it, labels
      // included, becomes the key. For example, "zevrasmd_batch_running{} 0.0" gives the key
      // "zevrasmd_batch_running{}" and the value 0.
      auto space = line.rfind(' ');
      samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return samples;
  }

  // Chromium, headless, on the page; what it printed (the DOM after the
  // scripts ran, or nothing when it took a screenshot).
  std::string Browse(const std::string& what) {
    const fs::path browser = "/usr/bin/chromium";
    // A missing browser fails the test rather than skipping it.
    if (!fs::exists(browser)) {
      ADD_FAILURE() << "chromium is not installed (scripts/install-deps.sh installs it)";
      return "";
    }
    auto output = temp_ / "browser.txt";
    // The virtual-time budget gives the page's script time to fetch /status and fill the table
    // before the DOM is dumped or the screenshot taken. HOME and --user-data-dir keep the
    // browser's profile inside the temporary folder. what is either --dump-dom or
    // --screenshot=<path>.
    int status = RunProgram(
        {browser.string(), "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
         "--no-first-run", "--hide-scrollbars", "--user-data-dir=" + (temp_ / "browser").string(),
         "--window-size=1400,340", "--virtual-time-budget=5000", what,
         "http://127.0.0.1:" + std::to_string(feedPort_) + "/"},
        output, {{"HOME", temp_.Path().string()}});
    EXPECT_EQ(status, 0) << ReadFileBytes(output);
    return ReadFileBytes(output);
  }

  // Declared first, because members are initialised in declaration order and the initialisers of
  // home_ and exportDir_ use temp_.
  testsupport::TempDir temp_;
  fs::path home_ = temp_ / "home";
  fs::path exportDir_ = temp_ / "export";
  // Minus 91, so that scale 91 gets the port just found free. Scales 92 to 94 take the next three
  // ports, which are not checked.
  int socketPort_ = FreeTcpPort() - 91;
  // The port of the HTTP feed. The peer test gives it a new free port for each case.
  uint16_t feedPort_ = FreeTcpPort();
  std::unique_ptr<service::testing::RunningService> service_;
};

TEST_F(HttpFeedEndToEndTest, ALoadARefusalAndAnUnreachableScaleAsStatusMetricsAndPage) {
  // Scale 91 acknowledges everything, and 92 answers with the memory-full reply. No simulator is
  // started for 93, so nothing answers there.
  auto loaded = Scale(91, scalesim::ReplyMode::kAck);
  auto refusing = Scale(92, scalesim::ReplyMode::kE3);
  StartService("HttpFeed=1\r\n");
  // Each file name carries a device number, so these three files go to 91, 92 and 93, and 94 gets
  // none.
  for (const char* name : {"plu091.dat", "plu092.dat", "plu093.dat"}) {
    WriteFileBytes(exportDir_ / name, PluFile(5));
  }
  auto status = StatusAfterTheLoads();
  ASSERT_EQ(status["devices"].size(), 4u) << status.dump(2);

  struct Expected {
    int number;
    json code;
    int failures;
    int records;
  };
  // The expected code is 0 for a load, 20 for the memory-full refusal, 2 for the scale that does
  // not answer, and null for the device never given a file. Records are 5 only where the load
  // succeeded.
  const Expected expected[] = {{91, 0, 0, 5}, {92, 20, 1, 0}, {93, 2, 1, 0}, {94, nullptr, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& device = status["devices"][i];
    const auto& e = expected[i];
    EXPECT_EQ(device["number"], e.number);
    EXPECT_EQ(device["address"], "127.0.0." + std::to_string(e.number));
    EXPECT_EQ(device["transport"], "tcp");
    EXPECT_FALSE(device["model"].get<std::string>().empty());
    EXPECT_EQ(device["lastCode"], e.code) << device.dump();
    EXPECT_EQ(device["consecutiveFailures"], e.failures) << device.dump();
    EXPECT_EQ(device["recordsLastLoad"], e.records) << device.dump();
    // lastLoad is null exactly when no load was tried. For lastSuccess, a null code compares
    // unequal to 0, so device 94 expects a null lastSuccess, just like the failed devices 92 and
    // 93.
    EXPECT_EQ(device["lastLoad"].is_null(), e.code.is_null()) << device.dump();
    EXPECT_EQ(device["lastSuccess"].is_null(), e.code != 0) << device.dump();
  }
  EXPECT_EQ(status["devices"][0]["lastText"], "Успешная загрузка");
  EXPECT_EQ(status["devices"][1]["lastText"],
            "Импорт завершен не полностью: недостаточно памяти на весах");
  // The files for 92 and 93 were moved to unsent, and ExportDir is empty.
  EXPECT_EQ(status["files"], (json{{"export", 0}, {"badfiles", 0}, {"unsent", 2}}));
  EXPECT_FALSE(status["lastBatchEnd"].is_null());
  // Nothing secret, and no folder of the server.
  auto text = status.dump();
  // The status text must not contain the 5800 factory password constant or the server's export
  // folder path.
  for (const std::string& secret :
       {std::string(media::kFactoryPassword5800), exportDir_.string()}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }

  auto metrics = ParsedMetrics();
  // The keys are written exactly as the parser prints them: labels in its order, and empty braces
  // on samples that have no labels.
  const std::pair<std::string, double> samples[] = {
      {R"(zevrasmd_loads_total{address="127.0.0.91",code="0",result="Ok"})", 1},
      {R"(zevrasmd_loads_total{address="127.0.0.92",code="20",result="ScaleMemoryFull"})", 1},
      {R"(zevrasmd_loads_total{address="127.0.0.93",code="2",result="ConnectionError"})", 1},
      {R"(zevrasmd_records_sent_total{address="127.0.0.91"})", 5},
      {R"(zevrasmd_records_sent_total{address="127.0.0.92"})", 0},
      {"zevrasmd_files_taken_total{}", 3},
      {R"(zevrasmd_files_moved_total{folder="unsent"})", 2},
      {R"(zevrasmd_files_moved_total{folder="Badfiles"})", 0},
      {"zevrasmd_load_duration_seconds_count{}", 3},
      {R"(zevrasmd_load_duration_seconds_bucket{le="+Inf"})", 3},
      {"zevrasmd_scales_unreachable{}", 1},
      {R"(zevrasmd_files_waiting{folder="unsent"})", 2},
      {R"(zevrasmd_files_waiting{folder="ExportDir"})", 0},
      {"zevrasmd_batch_running{}", 0},
      // Every byte the scales took, the refusing one's too; none to the unreachable one.
      {R"(zevrasmd_bytes_sent_total{address="127.0.0.91"})",
       static_cast<double>(loaded->Received().bytes)},
      {R"(zevrasmd_bytes_sent_total{address="127.0.0.92"})",
       static_cast<double>(refusing->Received().bytes)},
      {R"(zevrasmd_bytes_sent_total{address="127.0.0.93"})", 0},
  };
  // Makes sure 91 took some bytes, so that its equality below is not a trivial 0 == 0.
  EXPECT_GT(loaded->Received().bytes, 0u);
  for (const auto& [name, value] : samples) {
    // Asserted first, because the map's operator[] would insert a 0 for a missing sample and the
    // value check could then pass or fail for the wrong reason.
    ASSERT_TRUE(metrics.count(name)) << name;
    EXPECT_EQ(metrics[name], value) << name;
  }
  // The timestamp must be a plausible Unix time in seconds, not zero.
  EXPECT_GT(metrics["zevrasmd_last_batch_end_timestamp_seconds{}"], 1.7e9);

  // The page, after its script fetched /status: one row per device, coloured.
  auto dom = Browse("--dump-dom");
  // Counts every occurrence by restarting the search one character after the last match.
  auto count = [&dom](const std::string& text) {
    size_t found = 0;
    for (size_t at = dom.find(text); at != std::string::npos; at = dom.find(text, at + 1)) ++found;
    return found;
  };
  // There are two failed rows (92 and 93) and one never-loaded row (94). A plain <tr> appears
  // twice: the table head and 91.
  EXPECT_EQ(count("<tr class=\"failed\">"), 2u) << dom;
  EXPECT_EQ(count("<tr class=\"never\">"), 1u) << dom;
  EXPECT_EQ(count("<tr>"), 2u) << "the head and 91";
  // The page shows the same idle state that /status reported.
  EXPECT_NE(dom.find("Состояние: ожидание"), std::string::npos);
  // Looked at by a person: kept in the build folder when ctest names it.
  const char* bin = std::getenv("ZEVRA_BIN_DIR");
  // When the environment gives ZEVRA_BIN_DIR, the screenshot goes into that folder's parent.
  // Otherwise it stays in the temporary folder.
  auto shot = (bin ? fs::path(bin).parent_path() : temp_.Path()) / "http-feed-page.png";
  Browse("--screenshot=" + shot.string());
  // A size over 10,000 bytes is taken as a rendered page rather than an empty image.
  EXPECT_GT(fs::file_size(shot), 10'000u);

  // The figures outlive a restart.
  StopService();
  StartService("HttpFeed=1\r\n");
  auto again = Status();
  ASSERT_TRUE(again.is_object());
  EXPECT_EQ(again["devices"], status["devices"]);
}

// Off unless switched on: no port at all. On, it serves only the peers allowed;
// another gets a closed connection and no answer.
TEST_F(HttpFeedEndToEndTest, ThePortIsOpenOnlyWithTheKeyOnAndServesOnlyAllowedPeers) {
  // Each case gives the feed settings and whether a TCP connection is expected to be accepted and
  // answered.
  struct Case {
    std::string settings;
    bool listening;
    bool answered;
  };
  const Case cases[] = {
      {"", false, false},
      {"HttpFeed=0\r\n", false, false},
      {"HttpFeed=1\r\nHttpPeers=10.;192.168.\r\n", true, false},
      {"HttpFeed=1\r\n", true, true},
  };
  for (const auto& c : cases) {
    // Every case gets a new port, so one case's listener cannot answer for the next.
    feedPort_ = FreeTcpPort();
    StartService(c.settings);
    std::string error;
    // A refused connection gives a null client, which means nothing listens on the port.
    auto client = platform::TcpConnection::Connect("127.0.0.1", feedPort_, 2s, error);
    EXPECT_EQ(client != nullptr, c.listening) << c.settings;
    if (client) {
      auto reply = testsupport::HttpExchange(*client, "GET /status HTTP/1.1\r\n\r\n", false, 3s);
      EXPECT_EQ(reply.has_value(), c.answered) << c.settings;
      // TimedOut() false means the missing answer came from a closed connection, not from waiting
      // out the three seconds.
      EXPECT_FALSE(client->TimedOut()) << "closed at once: " << c.settings;
    }
    StopService();
  }
}

// 500 idle connections, a 10 MB request and a slow client at once: the
// service's threads stay within the feed's sessions, its memory does not grow
// with them, a real client is still answered and a load still goes through.
TEST_F(HttpFeedEndToEndTest, IdleHugeAndSlowClientsLeaveTheServiceAndItsLoadsAlone) {
  auto scale = Scale(91, scalesim::ReplyMode::kAck);
  // At most 16 sessions, and idle connections are dropped after 3 seconds.
  StartService("HttpFeed=1\r\nHttpSessions=16\r\nHttpIdleTimeout=3\r\n");
  ASSERT_TRUE(Status().is_object());
  auto& process = service_->Process();
  // The baseline is taken after the first /status answer, so the feed's startup threads are
  // already counted.
  const size_t threadsBefore = process.ThreadCount();
  const uint64_t memoryBefore = process.PeakResidentBytes();

  std::vector<std::unique_ptr<platform::TcpConnection>> idle;
  std::string error;
  // Every one of the 500 connections must succeed, though each stays silent.
  for (int i = 0; i < 500; ++i) {
    idle.push_back(platform::TcpConnection::Connect("127.0.0.1", feedPort_, 2s, error));
    ASSERT_TRUE(idle.back()) << error;
  }
  std::thread huge([this] {
    std::string error;
    auto client = platform::TcpConnection::Connect("127.0.0.1", feedPort_, 2s, error);
    if (!client) return;
    // 10 << 20 is 10,485,760 bytes in a header with no blank line ending it. The 8 MiB memory
    // bound of a plain build is below this size, so the request cannot be held whole. The result
    // of SendAll is ignored.
    std::string request = "GET / HTTP/1.1\r\nX-Filler: " + std::string(10 << 20, 'x');
    client->SendAll({reinterpret_cast<const uint8_t*>(request.data()), request.size()}, 5s);
  });
  std::thread slow([this] {
    std::string error;
    auto client = platform::TcpConnection::Connect("127.0.0.1", feedPort_, 2s, error);
    const uint8_t byte = 'G';
    // One byte every 100 ms, up to 50 bytes (about 5 seconds), stopping at the first send that
    // fails.
    for (int i = 0; client && i < 50 && client->SendAll({&byte, 1}, 1s); ++i) {
      std::this_thread::sleep_for(100ms);
    }
  });
  // The load is started while the idle, huge and slow clients are all active.
  WriteFileBytes(exportDir_ / "plu091.dat", PluFile(20));
  json status;
  // Polls up to about 30 seconds for device 91 to report 20 records.
  for (int i = 0; i < 300; ++i) {
    status = Status();
    if (status.is_object() && status["devices"][0]["recordsLastLoad"] == 20) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(status["devices"][0]["lastCode"], 0) << status.dump(2);
  EXPECT_EQ(status["devices"][0]["recordsLastLoad"], 20) << status.dump(2);
  // The thread count is taken before the two clients are joined, while they may still be running.
  const size_t threadsDuring = process.ThreadCount();
  huge.join();
  slow.join();
  // The service may have at most 16 more threads than before, which matches HttpSessions=16.
  EXPECT_LE(threadsDuring, threadsBefore + 16);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's shadow memory and fake stacks grow with every thread; the
  // plain build holds the real bound.
  constexpr size_t kMemoryGrowth = 64 << 20;
#else
  // The 10 MB request is larger than this bound.
  constexpr size_t kMemoryGrowth = 8 << 20;
#endif
  EXPECT_LT(process.PeakResidentBytes(), memoryBefore + kMemoryGrowth);
  // Printed so the figures show in the test's log.
  std::printf("threads %zu -> %zu, peak memory %.1f -> %.1f MB\n", threadsBefore, threadsDuring,
              static_cast<double>(memoryBefore) / (1 << 20),
              static_cast<double>(process.PeakResidentBytes()) / (1 << 20));
}

}  // namespace
