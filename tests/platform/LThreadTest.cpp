#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/LThread.h"
#include "platform/framework/StUnlockBaton.h"
#include "platform/toolbox/DebugOutput.h"

namespace {

// A thread that runs a function, logging its own deletion.
class FunctionThread : public LThread {
public:
    FunctionThread(std::function<void()> inBody, bool* outDeleted = nullptr, UInt32 inStackSize = 0)
        : LThread(inStackSize), mBody(std::move(inBody)), mDeleted(outDeleted) {}
    ~FunctionThread() override {
        if (mDeleted != nullptr) *mDeleted = true;
    }

protected:
    void* Run() override {
        mBody();
        return nullptr;
    }

private:
    std::function<void()> mBody;
    bool* mDeleted;
};

// Lets the other threads run until the condition holds.
void YieldUntil(const std::function<bool()>& inDone) {
    while (!inDone()) LThread::Yield();
}

// Recurses inDepth calls, suspends at the bottom, and checks on the way back up that every
// frame kept its own values.
int SuspendDeep(int inDepth, std::vector<int>& ioTrail) {
    const int mine = inDepth * 7;
    if (inDepth == 0) {
        ioTrail.push_back(-1);
        LThread::GetCurrentThread()->Suspend();
        ioTrail.push_back(-2);
        return 0;
    }
    const int below = SuspendDeep(inDepth - 1, ioTrail);
    ioTrail.push_back(mine);
    return below + 1;
}

}  // namespace

TEST(LThread, ThreadSuspendedTenCallsDeepResumesWhereItStopped) {
    std::vector<int> trail;
    int depth = -1;
    bool deleted = false;
    auto* thread = new FunctionThread([&] { depth = SuspendDeep(10, trail); }, &deleted);
    thread->Resume();
    YieldUntil([&] { return !trail.empty(); });
    EXPECT_EQ(trail, (std::vector<int>{-1}));
    EXPECT_TRUE(thread->IsSuspended());
    LThread::Yield();  // a suspended thread does not run
    EXPECT_EQ(trail.size(), 1u);

    thread->Resume();
    YieldUntil([&] { return deleted; });  // the thread ends and its object is deleted
    EXPECT_EQ(depth, 10);
    std::vector<int> expected{-1, -2};
    for (int d = 1; d <= 10; ++d) expected.push_back(d * 7);
    EXPECT_EQ(trail, expected);
    EXPECT_EQ(LThread::CountThreads(), 0);
}

TEST(LThread, TwoThreadsNeverRunAtOnce) {
    // Each increment reads, waits and writes back: run in parallel, the two threads would
    // lose increments, and the inside count would reach 2.
    constexpr int kRounds = 2000;
    int counter = 0;
    int inside = 0;
    int mostInside = 0;
    int finished = 0;
    auto body = [&] {
        for (int i = 0; i < kRounds; ++i) {
            ++inside;
            mostInside = std::max(mostInside, inside);
            const int seen = counter;
            sched_yield();  // an OS-level pause: parallel threads would interleave here
            counter = seen + 1;
            --inside;
            if (i % 100 == 0) LThread::Yield();
        }
        ++finished;
    };
    (new FunctionThread(body))->Resume();
    (new FunctionThread(body))->Resume();
    YieldUntil([&] { return finished == 2; });
    EXPECT_EQ(counter, 2 * kRounds);
    EXPECT_EQ(mostInside, 1);
}

TEST(LThread, RoundRobinInTheOrderTheThreadsWereMade) {
    std::string log;
    int finished = 0;
    auto body = [&](char inName) {
        return [&, inName] {
            for (int i = 0; i < 3; ++i) {
                log += inName;
                LThread::Yield();
            }
            ++finished;
        };
    };
    (new FunctionThread(body('a')))->Resume();
    (new FunctionThread(body('b')))->Resume();
    (new FunctionThread(body('c')))->Resume();
    EXPECT_EQ(LThread::sReadyThreadCount, 3);
    while (finished < 3) {
        log += 'm';
        LThread::Yield();
    }
    EXPECT_EQ(log, "mabcmabcmabcm");
    EXPECT_EQ(LThread::sReadyThreadCount, 0);
}

TEST(LThread, ThreadBlockedInAPlatformWaitLetsAnotherRun) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string log;
    char received = 0;
    bool done = false;
    auto* reader = new FunctionThread([&] {
        log += "read;";
        char byte = 0;
        ssize_t count = 0;
        {
            StUnlockBaton unlocked;
            // Blocks until the writer, another cooperative thread, has run. Nothing shared is
            // touched in here: other threads run meanwhile.
            count = read(fds[0], &byte, 1);
        }
        ASSERT_EQ(count, 1);
        received = byte;
    });
    auto* writer = new FunctionThread([&] {
        log += "write;";
        ASSERT_EQ(write(fds[1], "x", 1), 1);
    });
    reader->Resume();
    writer->Resume();
    auto* watcher = new FunctionThread([&] {
        YieldUntil([&] { return received != 0; });
        done = true;
    });
    watcher->Resume();
    YieldUntil([&] { return done; });
    EXPECT_EQ(log, "read;write;");
    EXPECT_EQ(received, 'x');
    close(fds[0]);
    close(fds[1]);
}

TEST(LThread, DeletingAWaitingThreadUnwindsItsStack) {
    struct Guard {
        std::string& log;
        ~Guard() { log += "unwound;"; }
    };
    std::string log;
    bool deleted = false;
    auto* thread = new FunctionThread(
        [&] {
            Guard guard{log};
            log += "waiting;";
            LThread::GetCurrentThread()->Suspend();
            log += "never;";
        },
        &deleted);
    thread->Resume();
    YieldUntil([&] { return !log.empty(); });
    thread->DeleteThread();
    EXPECT_EQ(log, "waiting;unwound;");
    EXPECT_TRUE(deleted);
    EXPECT_EQ(LThread::CountThreads(), 0);

    // A thread that never ran is simply deleted.
    deleted = false;
    (new FunctionThread([&] { log += "never;"; }, &deleted))->DeleteThread();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(log, "waiting;unwound;");
}

TEST(LThread, ThreadsKnowWhereTheyRunAndHaveRealStacks) {
    EXPECT_TRUE(LThread::InMainThread());
    UMainThread mainThread;
    EXPECT_EQ(LThread::GetCurrentThread(), &mainThread);
    EXPECT_EQ(LThread::GetMainThread(), &mainThread);

    bool inMain = true;
    LThread* current = nullptr;
    size_t stackBytes = 0;
    bool done = false;
    auto* thread = new FunctionThread(
        [&] {
            inMain = LThread::InMainThread();
            current = LThread::GetCurrentThread();
            const void* low = nullptr;
            const void* high = nullptr;
            LThread::GetCurrentStackBounds(&low, &high);
            stackBytes = size_t(static_cast<const char*>(high) - static_cast<const char*>(low));
            done = true;
        },
        nullptr, 40000);  // asks for less than the least every thread gets
    LThread* expected = thread;
    EXPECT_GE(thread->GetStackSize(), LThread::kMinimumStackSize);
    thread->Resume();
    YieldUntil([&] { return done; });
    EXPECT_FALSE(inMain);
    EXPECT_EQ(current, expected);
    EXPECT_GE(stackBytes, size_t(LThread::kMinimumStackSize));
}

TEST(LThread, SleepingThreadLetsOthersRunAndWakesLater) {
    bool woke = false;
    int mainTurns = 0;
    (new FunctionThread([&] {
        LThread::Sleep(2);
        woke = true;
    }))->Resume();
    while (!woke) {
        ++mainTurns;
        LThread::Yield();
        usleep(1000);
    }
    EXPECT_GT(mainTurns, 1);
}

// Whatever a thread lets escape, of any type, ends that thread only; the program runs on.
TEST(LThread, AnExceptionOfAnyTypeEndsOnlyItsThread) {
    static std::vector<std::string> messages;
    messages.clear();
    SetDebugMessageHandler([](const char* text) { messages.emplace_back(text); });
    bool deleted = false;
    bool afterThrow = false;
    (new FunctionThread(
         [&] {
             throw 42L;  // not an exception class at all
             afterThrow = true;
         },
         &deleted))
        ->Resume();
    bool otherRan = false;
    (new FunctionThread([&] { otherRan = true; }))->Resume();
    YieldUntil([&] { return deleted && otherRan; });
    SetDebugMessageHandler(nullptr);
    EXPECT_FALSE(afterThrow);
    EXPECT_EQ(LThread::CountThreads(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("unknown type"), std::string::npos) << messages[0];
}

TEST(LThread, AnEndedThreadsOSThreadRunsTheNextOneWithStackEnough) {
    // Where it ran and how much stack it had, and whether the thread knew itself there.
    struct Seen {
        pthread_t os{};
        size_t stackBytes = 0;
        LThread* current = nullptr;
        bool done = false;
    };
    const auto start = [](Seen& seen, UInt32 stackSize) {
        auto* thread = new FunctionThread(
            [&seen] {
                seen.os = pthread_self();
                const void* low = nullptr;
                const void* high = nullptr;
                LThread::GetCurrentStackBounds(&low, &high);
                seen.stackBytes = size_t(static_cast<const char*>(high) - static_cast<const char*>(low));
                seen.current = LThread::GetCurrentThread();
                seen.done = true;
            },
            nullptr, stackSize);
        LThread* made = thread;
        thread->Resume();
        YieldUntil([&seen] { return seen.done; });
        return made;
    };
    Seen first, second, bigger;
    start(first, 0);
    const LThread* secondThread = start(second, 0);
    EXPECT_TRUE(pthread_equal(first.os, second.os));  // the ended thread's OS thread took it
    EXPECT_EQ(second.current, secondThread);
    EXPECT_EQ(LThread::CountThreads(), 0);

    // A thread that asks for more stack than an idle OS thread has runs on one with enough.
    start(bigger, LThread::kParserStackSize);
    EXPECT_GE(bigger.stackBytes, size_t(LThread::kParserStackSize));
}
