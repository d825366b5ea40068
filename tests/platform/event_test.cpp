#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace prn {
namespace {

TEST(Event, StaysSetUntilResetAndReleasesEveryWaiter) {
    Event e;
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(0));
    EXPECT_FALSE(e.Wait(20));

    std::thread a([&] { EXPECT_TRUE(e.Wait(-1)); });
    std::thread b([&] { EXPECT_TRUE(e.Wait(60000)); });
    e.Set();
    a.join();
    b.join();
    EXPECT_TRUE(e.Wait(0));  // manual reset: still set
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
    EXPECT_TRUE(Event(true).IsSet());
}

}  // namespace
}  // namespace prn
