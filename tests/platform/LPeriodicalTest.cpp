#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/framework/EventSource.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/framework/StUnlockBaton.h"

namespace {

class CountingPeriodical : public LPeriodical {
public:
    void SpendTime(const EventRecord&) override {
        ++mCalls;
        if (mOnTime) mOnTime();
    }
    int mCalls = 0;
    std::function<void()> mOnTime;
};

// Waits as the display does, with the baton given up, until it is woken or a minute passed.
class WakeableSource : public EventSource {
public:
    bool WaitNextEvent(UInt32, EventRecord& outEvent) override {
        outEvent = EventRecord{};
        sWaiting = this;
        {
            StUnlockBaton unlocked;
            std::unique_lock<std::mutex> lock(mLock);
            mWoken.wait_for(lock, std::chrono::minutes(1), [&] { return mWakes > 0; });
        }
        sWaiting = nullptr;
        return false;
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(mLock);
        ++mWakes;
        mWoken.notify_all();
    }
    int CountWakes() {
        std::lock_guard<std::mutex> lock(mLock);
        return mWakes;
    }
    // The main thread's own starts, as if it waited meanwhile.
    void PretendWaiting(bool inWaiting) { sWaiting = inWaiting ? this : nullptr; }

private:
    std::mutex mLock;
    std::condition_variable mWoken;
    int mWakes = 0;
};

class PeriodicalStarter : public LThread {
public:
    PeriodicalStarter(LPeriodical& inIdler, LPeriodical& inRepeater) : mIdler(inIdler), mRepeater(inRepeater) {}

protected:
    void* Run() override {
        mIdler.StartIdling();
        mRepeater.StartRepeating();
        return nullptr;
    }

private:
    LPeriodical& mIdler;
    LPeriodical& mRepeater;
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

// Work another thread gives the main thread ends the main thread's wait for events at once;
// its own starts do not wake it.
TEST(LPeriodical, StartedByAnotherThreadItWakesTheMainThreadsWait) {
    WakeableSource source;
    CountingPeriodical idler, repeater;
    source.PretendWaiting(true);
    idler.StartIdling();
    repeater.StartRepeating();
    source.PretendWaiting(false);
    EXPECT_EQ(source.CountWakes(), 0);
    idler.StopIdling();
    repeater.StopRepeating();

    (new PeriodicalStarter(idler, repeater))->Resume();
    EventRecord event;
    EXPECT_FALSE(source.WaitNextEvent(600, event));
    EXPECT_GE(source.CountWakes(), 1) << "the wait ran out instead of being woken";
    EXPECT_TRUE(idler.IsIdling());
    EXPECT_TRUE(repeater.IsRepeating());
    while (LThread::CountThreads() > 0) LThread::Yield();
    idler.StopIdling();
    repeater.StopRepeating();
}
