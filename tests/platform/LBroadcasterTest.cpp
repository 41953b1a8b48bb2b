#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"

namespace {

// Logs what it hears into a shared log and can run an extra step when it hears a message.
class LoggingListener : public LListener {
public:
    LoggingListener(std::string inName, std::vector<std::string>& ioLog) : mName(std::move(inName)), mLog(ioLog) {}

    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        mLog.push_back(mName + ":" + std::to_string(inMessage));
        if (inMessage == 7 && ioParam != nullptr) *static_cast<int*>(ioParam) += 1;  // answers in place
        if (mOnMessage) mOnMessage(inMessage);
    }

    std::function<void(MessageT)> mOnMessage;

private:
    std::string mName;
    std::vector<std::string>& mLog;
};

}  // namespace

TEST(LBroadcaster, ListenersHearMessagesInOrderAndAnswerInPlace) {
    std::vector<std::string> log;
    LBroadcaster broadcaster;
    LoggingListener a("a", log), b("b", log), c("c", log);
    broadcaster.AddListener(&a);
    broadcaster.AddListener(&b);
    broadcaster.AddListener(&c);
    broadcaster.AddListener(&a);  // twice changes nothing
    int answers = 0;
    broadcaster.BroadcastMessage(7, &answers);
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7", "c:7"}));
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(broadcaster.CountListeners(), 3);
}

TEST(LBroadcaster, SurvivesListenersRemovingThemselvesAndOthersMidBroadcast) {
    std::vector<std::string> log;
    LBroadcaster broadcaster;
    LoggingListener a("a", log), b("b", log), c("c", log), d("d", log);
    for (LListener* l : {static_cast<LListener*>(&a), static_cast<LListener*>(&b), static_cast<LListener*>(&c),
                         static_cast<LListener*>(&d)})
        broadcaster.AddListener(l);
    a.mOnMessage = [&](MessageT) { broadcaster.RemoveListener(&a); };  // itself
    b.mOnMessage = [&](MessageT) { broadcaster.RemoveListener(&c); };  // one not yet reached
    broadcaster.BroadcastMessage(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "d:1"}));
    EXPECT_FALSE(a.HasBroadcaster(&broadcaster));
    log.clear();
    broadcaster.BroadcastMessage(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "d:2"}));
}

TEST(LBroadcaster, ListenerAddedMidBroadcastWaitsForTheNextMessage) {
    std::vector<std::string> log;
    LBroadcaster broadcaster;
    LoggingListener a("a", log), late("late", log);
    broadcaster.AddListener(&a);
    a.mOnMessage = [&](MessageT) { broadcaster.AddListener(&late); };
    broadcaster.BroadcastMessage(1);
    broadcaster.BroadcastMessage(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "late:2"}));
}

TEST(LBroadcaster, DeletingListenersOrTheBroadcasterMidBroadcastIsSafe) {
    std::vector<std::string> log;
    auto* broadcaster = new LBroadcaster;
    LoggingListener a("a", log);
    auto* doomed = new LoggingListener("doomed", log);
    LoggingListener c("c", log);
    broadcaster->AddListener(&a);
    broadcaster->AddListener(doomed);
    broadcaster->AddListener(&c);
    a.mOnMessage = [&](MessageT m) {
        if (m == 1) {
            delete doomed;
            doomed = nullptr;
        }
    };
    broadcaster->BroadcastMessage(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "c:1"}));

    // The first listener deletes the broadcaster: the broadcast stops, the rest hear that it died.
    log.clear();
    a.mOnMessage = [&](MessageT m) {
        if (m == 2) delete broadcaster;
    };
    broadcaster->BroadcastMessage(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "a:-1", "c:-1"}));
    EXPECT_FALSE(c.HasBroadcaster(broadcaster));
}

TEST(LListener, StoppedListenerHearsNothingAndDestroyedOneIsForgotten) {
    std::vector<std::string> log;
    LBroadcaster broadcaster;
    LoggingListener a("a", log);
    broadcaster.AddListener(&a);
    a.StopListening();
    broadcaster.BroadcastMessage(1);
    EXPECT_TRUE(log.empty());
    {
        LoggingListener temporary("t", log);
        broadcaster.AddListener(&temporary);
        EXPECT_EQ(broadcaster.CountListeners(), 2);
    }
    EXPECT_EQ(broadcaster.CountListeners(), 1);
    broadcaster.StopBroadcasting();
    a.StartListening();
    broadcaster.BroadcastMessage(3);
    EXPECT_TRUE(log.empty());
}

// A listener that throws ends the broadcast at the caller; the broadcaster forgets that
// broadcast (its frame was on the thrower's stack), so later broadcasts, removals and even
// its deletion by a listener go on as if nothing had happened.
TEST(LBroadcaster, AListenerThatThrowsLeavesTheBroadcasterUsable) {
    std::vector<std::string> log;
    auto* broadcaster = new LBroadcaster;
    LoggingListener a("a", log), b("b", log), c("c", log);
    broadcaster->AddListener(&a);
    broadcaster->AddListener(&b);
    broadcaster->AddListener(&c);
    b.mOnMessage = [](MessageT m) {
        if (m == 1) throw std::runtime_error("listener failed");
    };
    EXPECT_THROW(broadcaster->BroadcastMessage(1), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));

    log.clear();
    broadcaster->RemoveListener(&a);  // outside any broadcast now: gone at once
    broadcaster->BroadcastMessage(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "c:2"}));
    EXPECT_EQ(broadcaster->CountListeners(), 2);

    log.clear();
    b.mOnMessage = [&](MessageT m) {
        if (m == 3) delete broadcaster;
    };
    broadcaster->BroadcastMessage(3);
    EXPECT_EQ(log, (std::vector<std::string>{"b:3", "b:-1", "c:-1"}));
}

namespace {

class BroadcastingThread final : public LThread {
public:
    BroadcastingThread(LBroadcaster& inBroadcaster, bool& outDone)
        : LThread(0), mBroadcaster(inBroadcaster), mDone(outDone) {}

protected:
    void* Run() override {
        mBroadcaster.BroadcastMessage(1);
        mDone = true;
        return nullptr;
    }

private:
    LBroadcaster& mBroadcaster;
    bool& mDone;
};

}  // namespace

// A broadcast on a cooperative thread waits inside its listener while the main thread starts
// another, and ends first: each broadcast leaves the chain of those under way as it ends, so
// none is left pointing into the stack of a thread that is gone.
TEST(LBroadcaster, BroadcastsOnThreadsMayEndInAnyOrder) {
    std::vector<std::string> log;
    LoggingListener listener("l", log);
    auto broadcaster = std::make_unique<LBroadcaster>();
    broadcaster->AddListener(&listener);
    bool threadWaiting = false, threadMayGo = false, threadDone = false;
    listener.mOnMessage = [&](MessageT message) {
        if (message == 1) {
            threadWaiting = true;
            while (!threadMayGo) LThread::Yield();
        } else if (message == 2) {
            EXPECT_EQ(broadcaster->CountBroadcastsUnderWay(), 2);
            threadMayGo = true;
            while (!threadDone) LThread::Yield();
            EXPECT_EQ(broadcaster->CountBroadcastsUnderWay(), 1);
        }
    };
    (new BroadcastingThread(*broadcaster, threadDone))->Resume();
    while (!threadWaiting) LThread::Yield();
    broadcaster->BroadcastMessage(2);
    while (LThread::CountThreads() > 0) LThread::Yield();
    EXPECT_EQ(broadcaster->CountBroadcastsUnderWay(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"l:1", "l:2"}));
    broadcaster.reset();
}
