/*
 * Tests the platform event: a manual-reset flag polled with timeouts, WaitAny over an array of
 * events, waking from another thread, and named events shared by name while any handle is open.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(EventTest, ManualResetEventStaysSetUntilReset) {
  Event event;
  // A zero timeout only polls, so an unset event gives false at once.
  EXPECT_FALSE(event.Wait(0ms));
  event.Set();
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_TRUE(event.Wait(0ms));
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, WaitAnyGivesTheIndexOfTheFirstSetEventOrNothingAfterTheTimeOut) {
  Event terminate, start;
  const std::array<const Event*, 2> set{&terminate, &start};
  EXPECT_FALSE(WaitAny(set, 10ms).has_value());
  start.Set();
  EXPECT_EQ(WaitAny(set), 1u);
  terminate.Set();
  // With both events set, the lower index, 0, is reported.
  EXPECT_EQ(WaitAny(set), 0u);
}

TEST(EventTest, SetFromAnotherThreadWakesTheWaiter) {
  Event event;
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    event.Set();
  });
  EXPECT_TRUE(event.Wait(5s));
  setter.join();
}

TEST(EventTest, NamedEventsAreSharedWhileOpen) {
  auto first = OpenNamedEvent("TEST_Shared_Event");
  auto second = OpenNamedEvent("TEST_Shared_Event");
  EXPECT_EQ(first, second);
  first->Set();
  EXPECT_TRUE(second->IsSet());
  first.reset();
  second.reset();
  // With both handles released, the name yields a new event that starts unset.
  EXPECT_FALSE(OpenNamedEvent("TEST_Shared_Event")->IsSet());
}

}  // namespace
}  // namespace platform
