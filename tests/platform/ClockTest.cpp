#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/toolbox/Clock.h"
#include "tests/support/TimeZone.h"

TEST(Clock, TickCountFollowsAnInstalledClock) {
    VirtualClock clock(500);
    {
        StPlatformClock use(clock);
        EXPECT_EQ(TickCount(), 500u);
        clock.AdvanceTicks(125);
        EXPECT_EQ(TickCount(), 625u);
    }
    // The system clock is back, and it runs forward.
    const UInt64 before = TickCount64();
    EXPECT_GE(TickCount64(), before);
    EXPECT_NE(TickCount64(), 625u);
}

// Threads of the program read the clock at any time (the codec loader's timer every quarter
// second); a clock swapped out while one of them reads it must not go before that read has
// ended, or the read runs into a clock that is gone (a test's, at its end).
TEST(Clock, ASwappedOutClockIsLetGoOnlyOnceItsReadersHaveLeftIt) {
    class HeldClock final : public PlatformClock {
    public:
        UInt64 GetTicks() const override {
            std::unique_lock<std::mutex> lock(mutex);
            inside = true;
            changed.notify_all();
            changed.wait(lock, [this] { return release; });
            inside = false;
            return 7;
        }
        SInt64 GetUnixTime() const override { return 0; }
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        mutable bool inside = false;
        bool release = false;
    };
    HeldClock held;
    SetPlatformClock(&held);
    std::thread reader([] { EXPECT_EQ(TickCount(), 7u); });
    {
        std::unique_lock<std::mutex> lock(held.mutex);
        held.changed.wait(lock, [&] { return held.inside; });
    }
    // The reader is let go as the swap begins; the swap must not end before it has left.
    std::thread releaser([&] {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.release = true;
        held.changed.notify_all();
    });
    SetPlatformClock(nullptr);
    bool stillInside = false;
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        stillInside = held.inside;
    }
    releaser.join();
    reader.join();
    EXPECT_FALSE(stillInside);
}

TEST(Clock, VirtualWallClockMovesBySecondsOfTicks) {
    VirtualClock clock(0, 1000);
    clock.AdvanceTicks(59);
    EXPECT_EQ(clock.GetUnixTime(), 1000);
    clock.AdvanceTicks(61);  // 120 ticks in all: two seconds
    EXPECT_EQ(clock.GetUnixTime(), 1002);
}

TEST(Clock, PlatformSecondsCountFrom1904InLocalTime) {
    StTimeZone zone("Europe/Berlin");
    struct Case {
        SInt64 unixTime;
        SInt64 platformSeconds;
    };
    const Case cases[] = {
        {0, kSeconds1904To1970 + 3600},                        // winter: UTC+1
        {1719792000, 1719792000 + kSeconds1904To1970 + 7200},  // 2024-07-01 00:00 UTC, summer: UTC+2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unixTime);
        EXPECT_EQ(UnixTimeToPlatformSeconds(c.unixTime), c.platformSeconds);
        EXPECT_EQ(PlatformSecondsToUnixTime(c.platformSeconds), c.unixTime);
    }
    VirtualClock clock(0, 0);
    StPlatformClock use(clock);
    EXPECT_EQ(GetDateTime64(), kSeconds1904To1970 + 3600);
}

TEST(Clock, StoredSecondsAreClampedNotWrapped) {
    EXPECT_EQ(ClampPlatformSeconds(-5), 0u);
    EXPECT_EQ(ClampPlatformSeconds(0x1'0000'0005LL), 0xFFFFFFFFu);
    EXPECT_EQ(ClampPlatformSeconds(12345), 12345u);
    StTimeZone zone("UTC");
    VirtualClock clock(0, 2300000000LL);  // past 2040-02-06, when 32 bits since 1904 run out
    StPlatformClock use(clock);
    UInt32 seconds = 0;
    GetDateTime(&seconds);
    EXPECT_EQ(seconds, 0xFFFFFFFFu);
    EXPECT_EQ(GetDateTime64(), 2300000000LL + kSeconds1904To1970);
}
