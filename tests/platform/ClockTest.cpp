#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "tests/support/Deadline.h"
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

namespace {

// A child process that spins (pinned to the cpu, when one is given) until it is killed.
pid_t Spinner(int cpu) {
    const pid_t child = fork();
    if (child == 0) {
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        for (;;) asm volatile("" ::: "memory");
    }
    return child;
}

// The milliseconds the process has run on a processor (-1: not known).
int64_t RunMs(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/schedstat");
    unsigned long long running = 0;
    return file >> running ? int64_t(running / 1000000) : -1;
}

}  // namespace

// A limit on another program counts the time it could run: a program kept waiting for a
// processor (here one of eight spinners sharing one) has not used its limit up when the wall
// time has; one that sleeps (here a child stopped) uses it up as wall time.
TEST(Clock, AProgressLimitLeavesOutTheTimeAProgramWaitedForAProcessor) {
    if (ProcessorWaitMs(getpid()) < 0) GTEST_SKIP() << "the system does not say how long a process waited";
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed)) ++cpu;
    std::vector<pid_t> spinners;
    for (int i = 0; i < 8; ++i) spinners.push_back(Spinner(cpu));
    constexpr int64_t kLimitMs = 300;
    const ProgressLimit limit(kLimitMs, spinners[0]);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = TestDeadlineFromNow();
    // Once the wall time is past the limit, while the first spinner has run for less than it.
    bool decided = false;
    while (std::chrono::steady_clock::now() < deadline) {
        const int64_t wall =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const int64_t ran = RunMs(spinners[0]);
        if (ran >= kLimitMs - 50) break;  // the machine gave it more than one share: undecided
        if (wall > kLimitMs + 100) {
            EXPECT_FALSE(limit.Passed()) << "ran " << ran << " ms in " << wall << " ms";
            decided = true;
            break;
        }
        std::this_thread::yield();
    }
    for (pid_t spinner : spinners) kill(spinner, SIGKILL);
    for (pid_t spinner : spinners) waitpid(spinner, nullptr, 0);
    EXPECT_TRUE(decided) << "the spinner ran as long as the limit before the wall time passed it";

    // Stopped, the program does not wait for a processor: the wall time is its limit.
    const pid_t stopped = Spinner(-1);
    kill(stopped, SIGSTOP);
    const ProgressLimit stoppedLimit(kLimitMs, stopped);
    const auto stoppedStart = std::chrono::steady_clock::now();
    while (!stoppedLimit.Passed() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(stoppedLimit.Passed());
    EXPECT_GE(std::chrono::steady_clock::now() - stoppedStart, std::chrono::milliseconds(kLimitMs - 2));  // whole ms
    kill(stopped, SIGKILL);
    waitpid(stopped, nullptr, 0);
    // A limit without an end never passes.
    EXPECT_EQ(ProgressLimit(-1, stopped).LeftMs(), -1);
}
