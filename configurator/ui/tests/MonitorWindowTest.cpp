// The monitor window through its rows, fed by checks the test decides and by
// a status server of the test's own on loopback.
#include "configurator/ui/MonitorWindow.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

#include "configurator/data/ConfiguratorLog.h"
#include "configurator/data/tests/TestStatusServer.h"
#include "configurator/ui/tests/UiTestSupport.h"
#include "tools/testsupport/TestSupport.h"

namespace configurator::ui {
namespace {

using namespace std::chrono_literals;
using configurator::testing::StatusReplyBytes;
using configurator::testing::TestStatusServer;
using testing::RecordingMessageBoxes;
using testsupport::W;
using enum BarLight;

// Status, goods and menu.
using Lights = std::array<BarLight, 3>;

// Message boxes that note the thread each was shown from.
class ThreadNotingBoxes : public RecordingMessageBoxes {
 public:
  // Notes whether any box is shown from a thread other than the one that built this object.
  MessageAnswer Show(QWidget* parent, const Message& message) override {
    if (std::this_thread::get_id() != windowThread_) shownElsewhere = true;
    return RecordingMessageBoxes::Show(parent, message);
  }
  std::atomic<bool> shownElsewhere = false;

 private:
  // Set at construction, on the test's thread, which is the same thread that builds the window.
  const std::thread::id windowThread_ = std::this_thread::get_id();
};

class MonitorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureApplication(); }

  // The window on a registry of these devices (address, name), asking the test
  // server for the status.
  void Make(const std::vector<std::pair<std::string, std::string>>& devices,
            scalelink::ReachabilityCheck check,
            StatusPollTimes times = {.interval = 100ms, .connect = 300ms, .reply = 300ms}) {
    // The settings point the window at the test server's port, and each device becomes its own
    // Device section with its name written through W.
    std::string ini =
        "[Main]\r\nServerIP=127.0.0.31\r\nStatusPort=" + std::to_string(server_.Port()) + "\r\n";
    for (const auto& [ip, name] : devices)
      ini += "[Device" + ip + "]\r\nIP=" + ip + "\r\nName=" + W(name) + "\r\n";
    testsupport::WriteFileBytes(temp_ / kSettingsFileName, ini);
    registry_ = std::make_unique<TDevices>(temp_.Path(), log_, temp_ / "service");
    std::string error;
    // Load must succeed before the window is built; otherwise the test stops here with the error.
    ASSERT_TRUE(registry_->Load(error)) << error;
    window_ = std::make_unique<MonitorWindow>(*registry_, boxes_, nullptr,
                                              MonitorSources{std::move(check), times});
  }
  // The two devices of most tests: 127.0.0.5 answers the ping, 127.0.0.6 does not.
  void MakeTwo() {
    // The check counts its calls so that AnswersShown can wait for sweeps to run.
    Make({{"127.0.0.5", "Весы 5"}, {"127.0.0.6", "Весы 6"}}, [this](const std::string& ip) {
      ++checks_;
      return ip == "127.0.0.5";
    });
  }

  // Throws instead of returning nothing, so a missing row fails the test with its address in the
  // message.
  DevicePanel& Row(const QString& ip) {
    for (DevicePanel* panel : window_->Panels()) {
      if (panel->IpText() == ip) return *panel;
    }
    throw std::runtime_error("no row " + ip.toStdString());
  }
  Lights LightsOf(const QString& ip) {
    DevicePanel& row = Row(ip);
    return {row.Light(MonitorBar::kStatus), row.Light(MonitorBar::kGoods),
            row.Light(MonitorBar::kMenu)};
  }
  QStringList Order() {
    QStringList ips;
    for (const DevicePanel* panel : window_->Panels()) ips << panel->IpText();
    return ips;
  }
  // Until the poller has taken every answer and asked once more, and the
  // rows have heard of it; the first sweep has been shown by then too.
  bool AnswersShown(size_t answers) {
    // More requests than answers means the last answer has been taken and asked for once more, and
    // at least two reachability checks have run. The 50 ms wait then lets the rows receive the
    // update.
    const bool taken = QTest::qWaitFor(
        [&] { return server_.Requests() > static_cast<int>(answers) && checks_ >= 2; }, 5000);
    QTest::qWait(50);
    return taken;
  }

  testsupport::TempDir temp_;
  ConfiguratorLog log_{temp_ / kLogFileName};
  TestStatusServer server_;
  ThreadNotingBoxes boxes_;
  std::unique_ptr<TDevices> registry_;
  std::unique_ptr<MonitorWindow> window_;
  std::atomic<int> checks_ = 0;
};

TEST_F(MonitorWindowTest, TheBarsShowThePingAndWhatTheServiceReplies) {
  MakeTwo();
  // This reply is the first answer in later cases, so the second answer is judged against the
  // lights it set.
  const auto reply = StatusReplyBytes({{"127.0.0.5", 1, 1}, {"127.0.0.6", 2, 2}});
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> answers;  // in turn; the last one repeats
    Lights five;
    Lights six;
  };
  // From these cases: the status light follows the ping, and the two numbers for each address set
  // goods and menu, where 1 is green, 2 yellow, 0 red and 3 grey.
  const Case cases[] = {
      {"no device in the reply", {{0x00}}, {kGreen, kGrey, kGrey}, {kRed, kGrey, kGrey}},
      {"every result the service gives",
       {StatusReplyBytes({{"127.0.0.5", 1, 2}, {"127.0.0.6", 0, 3}})},
       {kGreen, kGreen, kYellow},
       {kRed, kRed, kGrey}},
      {"an address no row shows is passed over",
       {StatusReplyBytes({{"127.0.0.99", 1, 1}, {"127.0.0.6", 1, 0}})},
       {kGreen, kGrey, kGrey},
       {kRed, kGreen, kRed}},
      {"result 7 leaves the bars as they were",
       {reply, StatusReplyBytes({{"127.0.0.5", 7, 7}, {"127.0.0.6", 7, 1}})},
       {kGreen, kGreen, kGreen},
       {kRed, kYellow, kGreen}},
      {"a reply shorter than announced greys every goods bar",
       {reply, {reply.begin(), reply.end() - 1}},
       {kGreen, kGrey, kGreen},
       {kRed, kGrey, kYellow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.Answer(c.answers);
    // Resetting checks_ before Open makes AnswersShown wait for this opening's own sweeps.
    checks_ = 0;
    window_->Open();  // each opening starts afresh
    ASSERT_TRUE(AnswersShown(c.answers.size()));
    EXPECT_EQ(LightsOf("127.0.0.5"), c.five);
    EXPECT_EQ(LightsOf("127.0.0.6"), c.six);
    window_->close();
  }
  // No failure was reported through a message box.
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MonitorWindowTest, AStoppedServiceGreysTheGoodsWhileThePingGoesOn) {
  MakeTwo();
  server_.Answer({StatusReplyBytes({{"127.0.0.5", 1, 1}, {"127.0.0.6", 1, 1}})});
  window_->Open();
  ASSERT_TRUE(AnswersShown(1));
  ASSERT_EQ(LightsOf("127.0.0.5"), (Lights{kGreen, kGreen, kGreen}));
  // Once the server stops, the goods bars go grey while the pings go on, and the menu lights keep
  // their last values.
  server_.Stop();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Row("127.0.0.5").Light(MonitorBar::kGoods) == kGrey; }, 3000));
  const int checks = checks_;
  // Waiting for two more checks shows that the status light still follows the ping after the
  // server has stopped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return checks_ >= checks + 2; }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(LightsOf("127.0.0.5"), (Lights{kGreen, kGrey, kGreen}));
  EXPECT_EQ(LightsOf("127.0.0.6"), (Lights{kRed, kGrey, kGreen}));
}

TEST_F(MonitorWindowTest, ClosingDuringASweepReturnsAfterItAndTheSilentServiceHoldsItNoLonger) {
  std::atomic<int> started = 0;
  std::atomic<int> ended = 0;
  Make(
      {{"127.0.0.5", "Весы 5"}, {"127.0.0.6", "Весы 6"}},
      [&](const std::string&) {
        ++started;
        // Each check takes 700 ms, so the close comes in the middle of a sweep.
        std::this_thread::sleep_for(700ms);
        ++ended;
        return true;
      },
      StatusPollTimes{});
  server_.Answer({});  // takes the requests and never answers
  window_->Open();
  // Waits until both checks have begun and the silent server holds a request.
  ASSERT_TRUE(QTest::qWaitFor([&] { return started == 2 && server_.Requests() > 0; }, 3000));
  const auto asked = std::chrono::steady_clock::now();
  window_->close();
  // close returns only after both running checks have ended, and within 2 s plus one check's
  // length even though the server never answers.
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(ended, 2);
  EXPECT_LT(waited, 2s + 700ms);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(window_->Panels().empty());

  window_->Open();
  ASSERT_EQ(window_->Panels().size(), 2u);
  // Reopening builds the rows again, with every light grey until a new sweep comes in.
  EXPECT_EQ(LightsOf("127.0.0.5"), (Lights{kGrey, kGrey, kGrey}));
  window_->close();
}

TEST_F(MonitorWindowTest, TheSortButtonsOrderTheRows) {
  Make({{"127.0.0.12", "Весы Б"}, {"127.0.0.100", "Весы В"}, {"127.0.0.9", "Весы А"}},
       [](const std::string&) { return true; });
  window_->Open();
  // The rows open ordered by the last number of the address.
  EXPECT_EQ(Order(), QStringList({"127.0.0.9", "127.0.0.12", "127.0.0.100"}));
  struct Case {
    const char* button;
    QStringList order;
  };
  // SortIp orders the addresses as text, SortName by the names А, Б, В, and SortNumber returns to
  // the opening order.
  const Case cases[] = {
      {"SortIp", {"127.0.0.100", "127.0.0.12", "127.0.0.9"}},
      {"SortName", {"127.0.0.9", "127.0.0.12", "127.0.0.100"}},
      {"SortNumber", {"127.0.0.9", "127.0.0.12", "127.0.0.100"}},
  };
  for (const auto& c : cases) {
    testing::Child<QToolButton>(*window_, c.button).click();
    EXPECT_EQ(Order(), c.order) << c.button;
  }
  // Rebuilt rows catch up with the next sweep.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Row("127.0.0.100").Light(MonitorBar::kStatus) == kGreen; }, 3000));
}

TEST_F(MonitorWindowTest, AFailedSweepIsToldOnTheWindowsThread) {
  // The check throws on every call, so the first sweep fails.
  Make({{"127.0.0.5", "Весы 5"}},
       [](const std::string&) -> bool { throw std::runtime_error("no ICMP socket"); });
  window_->Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.shown.empty(); }, 3000));
  window_->close();
  // The failure box came from the thread that built the window.
  EXPECT_FALSE(boxes_.shownElsewhere);
  EXPECT_EQ(boxes_.shown.front().caption, "Ошибка !");
  // The text carries the exception's type and its message.
  EXPECT_EQ(boxes_.shown.front().text,
            ":Процесс мониторинга\nОшибка std::runtime_error с сообщением \nno ICMP socket\n"
            "Обратитесь к специалисту");
  EXPECT_EQ(boxes_.shown.front().icon, MessageIcon::kError);
}

}  // namespace
}  // namespace configurator::ui
