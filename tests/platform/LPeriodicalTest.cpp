#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/framework/LPeriodical.h"

namespace {

class CountingPeriodical : public LPeriodical {
public:
    void SpendTime(const EventRecord&) override {
        ++mCalls;
        if (mOnTime)
            mOnTime();
    }
    int mCalls = 0;
    std::function<void()> mOnTime;
};

}  // namespace

TEST(LPeriodical, IdlersAndRepeatersGetTimeOnlyWhileQueued) {
    CountingPeriodical idler, repeater;
    const EventRecord event;
    idler.StartIdling();
    repeater.StartRepeating();
    LPeriodical::DevoteTimeToIdlers(event);
    LPeriodical::DevoteTimeToIdlers(event);
    LPeriodical::DevoteTimeToRepeaters(event);
    EXPECT_EQ(idler.mCalls, 2);
    EXPECT_EQ(repeater.mCalls, 1);
    idler.StopIdling();
    LPeriodical::DevoteTimeToIdlers(event);
    EXPECT_EQ(idler.mCalls, 2);
    EXPECT_FALSE(idler.IsIdling());
    EXPECT_TRUE(repeater.IsRepeating());
}

TEST(LPeriodical, QueueChangesDuringAPassAreSafe) {
    const EventRecord event;
    CountingPeriodical first, third, added;
    auto* second = new CountingPeriodical;
    first.StartIdling();
    second->StartIdling();
    third.StartIdling();
    // The first stops itself, deletes the second and starts another; the third still runs,
    // and the new one waits for the next pass.
    first.mOnTime = [&] {
        first.StopIdling();
        delete second;
        added.StartIdling();
    };
    LPeriodical::DevoteTimeToIdlers(event);
    EXPECT_EQ(first.mCalls, 1);
    EXPECT_EQ(third.mCalls, 1);
    EXPECT_EQ(added.mCalls, 0);
    LPeriodical::DevoteTimeToIdlers(event);
    EXPECT_EQ(first.mCalls, 1);
    EXPECT_EQ(third.mCalls, 2);
    EXPECT_EQ(added.mCalls, 1);
    EXPECT_EQ(LPeriodical::CountIdlers(), 2);
}
