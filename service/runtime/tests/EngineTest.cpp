/*
 * Tests the engine's batch cycle through fake parts that all report to one EngineProbe. FakeBatch
 * counts its start at once and then, on its own thread, waits while holdBatches is set, so a test
 * can hold a batch, look at the engine mid-batch and release it. The fakes' calls land in the
 * probe under its mutex and wake WaitFor. Each test runs the engine on a fresh temporary home, and
 * the last tests cover SeedCommonPictures.
 */
#include "service/runtime/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/IniFile.h"
#include "service/runtime/Log.h"
#include "tools/testsupport/ServiceLogCapture.h"
#include "tools/testsupport/TestSupport.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records what the engine asks of its parts; batches end when the test says so.
struct EngineProbe {
  std::mutex lock;
  std::condition_variable changed;
  int batchesStarted = 0;
  int batchesFinished = 0;
  // While true, every started batch waits until Release clears it.
  bool holdBatches = false;
  bool batchesWriteResultLines = false;
  // One entry per SetPolling call; in these tests a normal cycle adds false when the batch starts
  // and true after it.
  std::vector<bool> pollingSwitches;
  // Atomic because FakeLink reads it without taking the mutex.
  std::atomic<bool> sessionOpen = false;
  // Names of parts in the order Stop was called on them.
  std::vector<std::string> stops;

  template <class Predicate>
  bool WaitFor(Predicate predicate) {
    std::unique_lock guard(lock);
    // Gives up after 5 s and returns false, so an ASSERT fails instead of the test hanging.
    return changed.wait_for(guard, 5s, predicate);
  }
  void Release() {
    std::lock_guard guard(lock);
    holdBatches = false;
    changed.notify_all();
  }
};

class FakeBatch : public Batch {
 public:
  FakeBatch(TEngine& engine, EngineProbe& probe) {
    {
      std::lock_guard guard(probe.lock);
      // Counted in the constructor, so batchesStarted is already up once the engine has built the
      // batch.
      ++probe.batchesStarted;
      probe.changed.notify_all();
    }
    thread_ = std::thread([&engine, &probe] {
      std::unique_lock guard(probe.lock);
      probe.changed.wait(guard, [&] { return !probe.holdBatches; });
      // Written through the engine's result log while the batch still runs, which the
      // moved-LogoDir test relies on.
      if (probe.batchesWriteResultLines) engine.Results().WriteResultLine("10.0.0.5", 0, "plu.dat");
      ++probe.batchesFinished;
      probe.changed.notify_all();
      guard.unlock();
      // The finish is counted before the end event is set, so once the engine reacts to the event
      // the count is already up.
      engine.EndOfBatchEvent().Set();
    });
  }
  void WaitUntilFinished() override {
    if (thread_.joinable()) thread_.join();
  }
  // Joining here keeps the thread, which holds engine and probe by reference, from outliving the
  // batch.
  ~FakeBatch() override { WaitUntilFinished(); }

 private:
  std::thread thread_;
};

class FakeWatcher : public Watcher {
 public:
  explicit FakeWatcher(EngineProbe& probe) : probe_(probe) {}
  void SetPolling(bool enabled) override {
    std::lock_guard guard(probe_.lock);
    probe_.pollingSwitches.push_back(enabled);
    probe_.changed.notify_all();
  }
  void Stop() override { probe_.stops.push_back("watcher"); }

 private:
  EngineProbe& probe_;
};

class FakeLink : public ConfigurationLink {
 public:
  explicit FakeLink(EngineProbe& probe) : probe_(probe) {}
  bool SessionOpen() const override { return probe_.sessionOpen; }
  void Stop() override { probe_.stops.push_back("link"); }

 private:
  EngineProbe& probe_;
};

class FakePart : public EnginePart {
 public:
  FakePart(EngineProbe& probe, std::string name) : probe_(probe), name_(std::move(name)) {}
  void Stop() override { probe_.stops.push_back(name_); }

 private:
  EngineProbe& probe_;
  std::string name_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineParts Parts() {
    EngineParts parts;
    // notify and aliveInterval keep their defaults; tests that need them set them on the returned
    // parts.
    parts.batch = [this](TEngine& engine) { return std::make_unique<FakeBatch>(engine, probe_); };
    parts.watcher = [this](TEngine&) { return std::make_unique<FakeWatcher>(probe_); };
    parts.configurationLink = [this](TEngine&) { return std::make_unique<FakeLink>(probe_); };
    parts.statusServer = [this](TEngine&) { return std::make_unique<FakePart>(probe_, "status"); };
    parts.udpReporter = [this](TEngine&) { return std::make_unique<FakePart>(probe_, "reporter"); };
    return parts;
  }
  std::unique_ptr<TEngine> StartEngine() {
    // The version string is what the teardown test looks for in the Service Started line.
    auto engine = std::make_unique<TEngine>(ServicePaths{home_.Path()}, Parts(), "9.8.7");
    EXPECT_TRUE(engine->Running()) << engine->Failure();
    return engine;
  }
  std::string ResultLogText() {
    return testsupport::ReadFileBytes(home_ / "SCALEUPLOAD" / "sclogo.csv");
  }

  testsupport::TempDir home_;
  EngineProbe probe_;
};

TEST_F(EngineTest, AStartRequestRunsOneBatchAndPollingResumesAfterIt) {
  auto engine = StartEngine();
  // Set before the request so the batch cannot finish before the checks below.
  probe_.holdBatches = true;
  engine->StartExport();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.batchesStarted == 1; }));
  EXPECT_TRUE(engine->ExportRunning());
  engine->StartExport();  // while a batch runs: no second batch
  probe_.Release();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.pollingSwitches.size() == 2; }));
  // Polling is switched off while the batch runs and back on after it.
  EXPECT_EQ(probe_.pollingSwitches, (std::vector<bool>{false, true}));
  EXPECT_EQ(probe_.batchesStarted, 1);

  engine->StartExport();  // the next cycle
  ASSERT_TRUE(probe_.WaitFor(
      [&] { return probe_.batchesFinished == 2 && probe_.pollingSwitches.size() == 4; }));
  engine->RequestTerminate();
  engine->WaitUntilEnded();
  EXPECT_FALSE(engine->ExportRunning());
}

TEST_F(EngineTest, NoBatchStartsWhileLockedOrWhileAConfigurationSessionIsOpen) {
  auto engine = StartEngine();
  engine->Lock().Take(1h);
  engine->StartExport();
  // The session is opened while the lock is still held, so no moment leaves both clear for a
  // batch.
  probe_.sessionOpen = true;
  std::this_thread::sleep_for(50ms);  // give a wrong batch the chance to start
  engine->Lock().Release();
  engine->StartExport();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe_.batchesStarted, 0);
  probe_.sessionOpen = false;
  engine->StartExport();  // the engine went back to waiting: the next request is served
  EXPECT_TRUE(probe_.WaitFor([&] { return probe_.batchesFinished == 1; }));
}

// A configurator that crashed after locking must not hold the loads until a restart.
TEST_F(EngineTest, ALockLapsesByItselfAndIsToldWhileHeld) {
  scalelink::testing::ServiceLogCapture log;
  std::mutex lock;
  std::vector<std::string> told;
  auto parts = Parts();
  // Keeps every status text the engine reports, for lastTold.
  parts.notify = [&](const std::string& message) {
    std::lock_guard guard(lock);
    told.push_back(message);
  };
  TEngine engine(ServicePaths{home_.Path()}, parts, "1.0.0");
  engine.Status().Ready();
  auto lastTold = [&] {
    std::lock_guard guard(lock);
    return told.back();
  };

  engine.Lock().Take(1h);
  engine.Lock().Take(1s);  // taken again: the new lifetime counts from now
  // rfind from position 0 tests that the text starts with the prefix.
  EXPECT_EQ(lastTold().rfind("STATUS=Idle; locked by the configurator until ", 0), 0u)
      << lastTold();
  engine.StartExport();
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(engine.Lock().Held());
  EXPECT_EQ(probe_.batchesStarted, 0);

  // Waits up to 300 × 10 ms = 3 s for the one-second lock to lapse.
  for (int i = 0; i < 300 && lastTold() != "STATUS=Idle"; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(lastTold(), "STATUS=Idle") << "the lapse is told without anyone asking";
  EXPECT_FALSE(engine.Lock().Held());
  engine.StartExport();
  // Two switches show that a batch ran once the lock had lapsed.
  EXPECT_TRUE(probe_.WaitFor([&] { return probe_.pollingSwitches.size() == 2; }));

  engine.Lock().Take(1h);
  engine.Lock().Release();
  // A release returns the status to what the last batch left.
  EXPECT_EQ(lastTold(), "STATUS=Idle; last batch loaded no scale");
  engine.RequestTerminate();
  engine.WaitUntilEnded();
  auto lines = log.Lines();
  const std::vector<std::string> expected = {
      "00 |Загрузки заблокированы конфигуратором на 3600 с",
      "00 |Загрузки заблокированы конфигуратором на 1 с",
      "00 |Блокировка загрузок конфигуратором истекла через 1 с: загрузки продолжаются",
      "00 |Загрузки заблокированы конфигуратором на 3600 с",
      "00 |Блокировка загрузок снята конфигуратором",
  };
  std::vector<std::string> lockLines;
  // Keeps only the log lines holding the searched fragment, which all five expected lines share.
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(lockLines),
               [](const std::string& line) { return line.find("локир") != std::string::npos; });
  EXPECT_EQ(lockLines, expected);
}

TEST_F(EngineTest, AStopDuringABatchWaitsForTheBatchToFinish) {
  auto engine = StartEngine();
  probe_.holdBatches = true;
  engine->StartExport();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.batchesStarted == 1; }));
  std::atomic<bool> ended = false;
  // Stops from another thread, since WaitUntilEnded blocks until the held batch ends.
  std::thread stopper([&] {
    engine->RequestTerminate();
    engine->WaitUntilEnded();
    ended = true;
  });
  std::this_thread::sleep_for(100ms);
  // 100 ms later the stop is still waiting on the held batch.
  EXPECT_FALSE(ended);
  probe_.Release();
  stopper.join();
  EXPECT_EQ(probe_.batchesFinished, 1);
  // A batch that ends during a stop leaves polling off: the second switch is false, not true.
  EXPECT_EQ(probe_.pollingSwitches, (std::vector<bool>{false, false}));
}

TEST_F(EngineTest, ABatchThatEndsAtOnceIsStillSeen) {
  auto engine = StartEngine();
  for (int i = 1; i <= 20; ++i) {
    engine->StartExport();
    // Each cycle adds two switches, so cycle i waits for 2·i; a quickly ending batch is repeated
    // 20 times and each must still complete its cycle.
    ASSERT_TRUE(probe_.WaitFor([&] {
      return probe_.pollingSwitches.size() == static_cast<size_t>(2 * i);
    })) << "cycle "
        << i;
  }
}

TEST_F(EngineTest, TheCycleSaysItIsAliveWhileIdleAndWhileABatchRuns) {
  std::mutex lock;
  std::vector<std::string> told;
  auto count = [&](const std::string& message) {
    std::lock_guard guard(lock);
    return std::count(told.begin(), told.end(), message);
  };
  auto parts = Parts();
  parts.notify = [&](const std::string& message) {
    std::lock_guard guard(lock);
    told.push_back(message);
  };
  // Alive messages every 5 ms, so several arrive within the test's waits.
  parts.aliveInterval = 5ms;
  TEngine engine(ServicePaths{home_.Path()}, parts, "1.0.0");
  engine.Status().Ready();
  // Waits up to 500 × 5 ms = 2.5 s for the given number of WATCHDOG=1 messages beyond those
  // counted at the call.
  auto waitForAlive = [&](long more) {
    long wanted = count("WATCHDOG=1") + more;
    for (int i = 0; i < 500 && count("WATCHDOG=1") < wanted; ++i) std::this_thread::sleep_for(5ms);
    return count("WATCHDOG=1") >= wanted;
  };
  EXPECT_TRUE(waitForAlive(3));

  probe_.holdBatches = true;
  engine.StartExport();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.batchesStarted == 1; }));
  // Alive messages keep coming while the batch is held.
  EXPECT_TRUE(waitForAlive(3));
  EXPECT_EQ(count("STATUS=Batch running"), 1);
  probe_.Release();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.pollingSwitches.size() == 2; }));
  engine.RequestTerminate();
  engine.WaitUntilEnded();
  // The fake batch loads no scale, so the idle status says so exactly once.
  EXPECT_EQ(count("STATUS=Idle; last batch loaded no scale"), 1);
}

TEST_F(EngineTest, TeardownStopsThePartsInOrderAndWritesTheStatusLines) {
  auto engine = StartEngine();
  // Destroying the engine stops its parts, reporter first and watcher last, and writes the stop
  // line to the result log.
  engine.reset();
  EXPECT_EQ(probe_.stops, (std::vector<std::string>{"reporter", "status", "link", "watcher"}));
  auto text = ResultLogText();
  auto started = text.find("|Service Started|ZevraSMD ver 9.8.7\r\n");
  auto stopped = text.find("|Service stopped\r\n");
  ASSERT_NE(started, std::string::npos) << text;
  ASSERT_NE(stopped, std::string::npos) << text;
  // In sclogo.csv under SCALEUPLOAD, the started line must come before the stopped line.
  EXPECT_LT(started, stopped);
}

// A block that moves LogoDir leaves a running batch's lines where they were;
// the next batch writes to the new folder.
TEST_F(EngineTest, ResultLinesFollowAMovedLogoDirFromTheNextBatch) {
  auto engine = StartEngine();
  probe_.batchesWriteResultLines = true;
  probe_.holdBatches = true;
  engine->StartExport();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.batchesStarted == 1; }));
  // LogoDir moves while the first batch is held, so that batch writes its line only after
  // ReadSettings; the line still lands in the old folder.
  platform::IniFile(home_ / "ZEVRASMD.ini")
      .WriteString("COMMON", "LogoDir", (home_ / "moved").string());
  ASSERT_TRUE(engine->ReadSettings());
  probe_.Release();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.pollingSwitches.size() == 2; }));
  engine->StartExport();
  ASSERT_TRUE(probe_.WaitFor([&] { return probe_.batchesFinished == 2; }));

  auto resultLines = [](const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find(",plu.dat,"); at != std::string::npos;
         at = text.find(",plu.dat,", at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(resultLines(ResultLogText()), 1u) << ResultLogText();
  EXPECT_EQ(resultLines(testsupport::ReadFileBytes(home_ / "moved" / "sclogo.csv")), 1u);
}

TEST_F(EngineTest, SettingsThatCannotBeReadLeaveTheEngineIdle) {
  testsupport::WriteFileBytes(home_ / "file", "x");
  testsupport::WriteFileBytes(home_ / "ZEVRASMD.ini",
                              "[COMMON]\r\nExportDir=" + (home_ / "file" / "in").string() + "\r\n");
  TEngine engine(ServicePaths{home_.Path()}, Parts(), "1.0.0");
  EXPECT_FALSE(engine.Running());
  EXPECT_NE(engine.Failure().find("cannot create the folder"), std::string::npos);
  // Requests and a stop on an engine that never ran start no batch and stop no part.
  engine.StartExport();
  engine.RequestTerminate();
  engine.WaitUntilEnded();
  EXPECT_EQ(probe_.batchesStarted, 0);
  EXPECT_TRUE(probe_.stops.empty());
}

TEST(SeedCommonPicturesTest, SeedsOnlyWhenTheCommonFolderIsNew) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "Common");
  testsupport::WriteFileBytes(dir / "Common" / "logo.bmp", "BM1");
  testsupport::WriteFileBytes(dir / "Common" / "LOGO2.BMP", "BM2");
  testsupport::WriteFileBytes(dir / "Common" / "notes.txt", "x");
  auto exportDir = dir / "ExportDir";
  // Copies the pictures of the common folder into ExportDir/Pictures/Common; notes.txt is left
  // out.
  SeedCommonPictures(exportDir, dir / "Common");
  auto common = exportDir / "Pictures" / "Common";
  EXPECT_EQ(testsupport::ReadFileBytes(common / "logo.bmp"), "BM1");
  EXPECT_TRUE(fs::exists(common / "LOGO2.BMP"));
  EXPECT_FALSE(fs::exists(common / "notes.txt"));

  fs::remove(common / "logo.bmp");
  testsupport::WriteFileBytes(dir / "Common" / "new.bmp", "BM3");
  // Pictures/Common exists now, so the second call seeds nothing: the removed logo.bmp stays gone
  // and new.bmp is not copied.
  SeedCommonPictures(exportDir, dir / "Common");
  EXPECT_FALSE(fs::exists(common / "logo.bmp"));
  EXPECT_FALSE(fs::exists(common / "new.bmp"));
}

TEST(SeedCommonPicturesTest, APicturesFolderThatIsALinkIsNotSeeded) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "Common");
  testsupport::WriteFileBytes(dir / "Common" / "logo.bmp", "BM1");
  fs::create_directories(dir / "ExportDir");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "ExportDir" / "Pictures");
  // A Pictures link makes seeding throw, and nothing reaches the link's target.
  EXPECT_THROW(SeedCommonPictures(dir / "ExportDir", dir / "Common"), std::exception);
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

}  // namespace
}  // namespace runtime
