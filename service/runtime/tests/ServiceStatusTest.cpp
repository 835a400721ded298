/*
 * These tests check the messages ServiceStatus hands to the callback it was built with. Nothing is
 * sent before Ready. Ready sends READY=1 together with the status, each change in a batch sends a
 * STATUS line, Alive sends WATCHDOG=1, and Stopping sends STOPPING=1. The fixture collects every
 * message in messages_, so each test can compare the whole sequence in order. Text() is checked
 * where only the current status text matters.
 */
#include "service/runtime/ServiceStatus.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

using Messages = std::vector<std::string>;

class ServiceStatusTest : public ::testing::Test {
 protected:
  Messages messages_;
  // The callback captures this and appends to messages_, which is declared first, so it is built
  // before status_ and outlives it.
  ServiceStatus status_{[this](const std::string& message) { messages_.push_back(message); }};
};

// Calls made before Ready still count: the one loaded scale shows up in the Idle text that goes
// out with READY=1, but no message is sent until Ready.
TEST_F(ServiceStatusTest, NothingIsToldBeforeReady) {
  status_.Alive();
  status_.BatchStarted();
  status_.LoadStarted("plu091.dat", "127.0.0.91");
  status_.ScaleResult("127.0.0.91", true);
  status_.BatchEnded();
  EXPECT_TRUE(messages_.empty());
  status_.Ready();
  status_.Alive();
  EXPECT_EQ(messages_,
            (Messages{"READY=1\nSTATUS=Idle; last batch: 1 scale loaded, 0 failed", "WATCHDOG=1"}));
}

TEST_F(ServiceStatusTest, ABatchShowsItsFilesAndScalesThenItsOutcome) {
  status_.Ready();
  status_.BatchStarted();
  status_.LoadStarted("plu091.dat", "127.0.0.91");
  status_.LoadStarted("all.dat", "127.0.0.91");
  status_.LoadStarted("all.dat", "127.0.0.92");
  status_.ScaleResult("127.0.0.91", true);
  status_.ScaleResult("127.0.0.92", true);
  // One failure makes the scale a failed one, whatever else it loaded.
  status_.ScaleResult("127.0.0.91", false);
  // An unreadable file has no scale.
  status_.ScaleResult("", false);
  status_.BatchEnded();
  EXPECT_EQ(messages_, (Messages{
                           "READY=1\nSTATUS=Idle",
                           "STATUS=Batch running",
                           "STATUS=Batch running: plu091.dat to 127.0.0.91",
                           "STATUS=Batch running: plu091.dat, all.dat to 127.0.0.91",
                           "STATUS=Batch running: plu091.dat, all.dat to 127.0.0.91, 127.0.0.92",
                           "STATUS=Batch running: plu091.dat, all.dat to 127.0.0.91, "
                           "127.0.0.92; 1 scale done",
                           "STATUS=Batch running: plu091.dat, all.dat to 127.0.0.91, "
                           "127.0.0.92; 2 scales done",
                           "STATUS=Batch running: plu091.dat, all.dat to 127.0.0.91, "
                           "127.0.0.92; 2 scales done",
                           "STATUS=Idle; last batch: 1 scale loaded, 1 failed",
                       }));
}

// With five addresses only the first three are named and the rest are counted ("and 2 more"). A
// batch with no ScaleResult ends as "loaded no scale", and a new BatchStarted drops the previous
// batch's files and addresses.
TEST_F(ServiceStatusTest, LongListsAreCutAndTheNextBatchStartsAfresh) {
  status_.Ready();
  status_.BatchStarted();
  for (int device = 91; device <= 95; ++device) {
    status_.LoadStarted("all.dat", "127.0.0." + std::to_string(device));
  }
  EXPECT_EQ(status_.Text(),
            "Batch running: all.dat to 127.0.0.91, 127.0.0.92, 127.0.0.93 and 2 more");
  status_.BatchEnded();
  EXPECT_EQ(status_.Text(), "Idle; last batch loaded no scale");
  status_.BatchStarted();
  EXPECT_EQ(status_.Text(), "Batch running");
}

// After Stopping, a ScaleResult sends no STATUS line, but Alive still sends WATCHDOG=1.
TEST_F(ServiceStatusTest, StoppingSilencesTheStatusButNotTheWatchdog) {
  status_.Ready();
  status_.BatchStarted();
  status_.Stopping();
  status_.ScaleResult("127.0.0.91", true);
  status_.Alive();
  EXPECT_EQ(messages_,
            (Messages{"READY=1\nSTATUS=Idle", "STATUS=Batch running",
                      "STOPPING=1\nSTATUS=Stopping after the running batch", "WATCHDOG=1"}));
}

}  // namespace
}  // namespace runtime
