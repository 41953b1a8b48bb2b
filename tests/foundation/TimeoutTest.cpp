#include <gtest/gtest.h>

#include <functional>

#include "foundation/Timeout.h"
#include "platform/toolbox/Clock.h"

namespace {

class TestTimeout : public Timeout {
public:
    using Timeout::Timeout;

    void TimeoutAction() override {
        ++mFired;
        mIdlingDuringAction = IsIdling();
        if (mOnFire) mOnFire();
    }
    bool OkToTimeout() override { return mOk; }

    int mFired = 0;
    bool mIdlingDuringAction = false;
    bool mOk = true;
    std::function<void()> mOnFire;
};

void IdlePass() { LPeriodical::DevoteTimeToIdlers(EventRecord{}); }

}  // namespace

TEST(Timeout, FiresOnceWhenDueAndLeavesTheQueueFirst) {
    VirtualClock clock(1000);
    StPlatformClock use(clock);
    TestTimeout timer(10, false);
    timer.StartIdling();
    clock.AdvanceTicks(10);  // due, but not yet past due
    IdlePass();
    EXPECT_EQ(timer.mFired, 0);
    clock.AdvanceTicks(1);
    IdlePass();
    EXPECT_EQ(timer.mFired, 1);
    EXPECT_FALSE(timer.mIdlingDuringAction);
    IdlePass();
    EXPECT_EQ(timer.mFired, 1);

    // Interval 0 fires on the first pass after the tick has moved, not within the same tick.
    TestTimeout now(0, false);
    now.StartIdling();
    IdlePass();
    EXPECT_EQ(now.mFired, 0);
    clock.AdvanceTicks(1);
    IdlePass();
    EXPECT_EQ(now.mFired, 1);
}

TEST(Timeout, CanBeReArmedBeforeItFires) {
    VirtualClock clock(1000);
    StPlatformClock use(clock);
    TestTimeout timer(30, false);
    timer.StartIdling();
    clock.AdvanceTicks(20);
    IdlePass();
    timer.Rearm();  // 20 ticks in: the 30 ticks start again from here
    EXPECT_EQ(timer.GetDue(), 1050u);
    clock.AdvanceTicks(20);
    IdlePass();
    EXPECT_EQ(timer.mFired, 0);
    clock.AdvanceTicks(11);
    IdlePass();
    EXPECT_EQ(timer.mFired, 1);

    // A one-shot timer may start itself again from its own action. Its due time is not moved
    // by firing, so it fires again on the next pass, not within this one.
    timer.mOnFire = [&] { timer.StartIdling(); };
    timer.StartIdling();
    IdlePass();
    EXPECT_EQ(timer.mFired, 2);
    EXPECT_TRUE(timer.IsIdling());
    IdlePass();
    EXPECT_EQ(timer.mFired, 3);
    timer.mOnFire = nullptr;
    timer.StopIdling();
}

TEST(Timeout, RepeatingTimerCountsItsPeriodFromTheLastFiring) {
    VirtualClock clock(0);
    StPlatformClock use(clock);
    TestTimeout blink(50, true);
    blink.StartIdling();
    // The action takes 70 ticks, longer than the interval: the timer was re-armed before
    // it ran, so it is due again at the first pass after.
    blink.mOnFire = [&] { clock.AdvanceTicks(70); };
    clock.AdvanceTicks(51);
    IdlePass();
    EXPECT_EQ(blink.mFired, 1);
    EXPECT_TRUE(blink.mIdlingDuringAction);
    EXPECT_EQ(blink.GetDue(), 51u + 50u);
    IdlePass();
    EXPECT_EQ(blink.mFired, 2);
    blink.StopIdling();
}

TEST(Timeout, HeldTimerNeitherFiresNorReArms) {
    VirtualClock clock(0);
    StPlatformClock use(clock);
    TestTimeout timer(5, true);
    timer.StartIdling();
    timer.mOk = false;
    clock.AdvanceTicks(100);
    IdlePass();
    EXPECT_EQ(timer.mFired, 0);
    EXPECT_EQ(timer.GetDue(), 5u);
    timer.mOk = true;
    IdlePass();
    EXPECT_EQ(timer.mFired, 1);
    EXPECT_EQ(timer.GetDue(), 105u);
}

TEST(Timeout, DueTimeAcrossTheTickWrapStillFires) {
    VirtualClock clock(0xFFFFFFF0u);
    StPlatformClock use(clock);
    TestTimeout timer(32, false);  // due at tick 0x10 after the 32-bit wrap
    timer.StartIdling();
    clock.AdvanceTicks(20);
    IdlePass();
    EXPECT_EQ(timer.mFired, 0);
    clock.AdvanceTicks(13);
    IdlePass();
    EXPECT_EQ(timer.mFired, 1);
}
