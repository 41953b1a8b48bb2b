#include "platform/toolbox/Clock.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

namespace {

SystemClock sSystemClock;
std::atomic<PlatformClock*> sClock{&sSystemClock};
// Reads under way: a clock swapped out may go (a test's, at its end) only once no thread is
// still inside it, and threads read the clock at any time (the codec loader's timer).
std::atomic<int> sReaders{0};

template <class Read>
auto ReadClock(Read inRead) {
    sReaders.fetch_add(1);  // before the clock is taken, so that a swap sees the reader
    const auto value = inRead(*sClock.load());
    sReaders.fetch_sub(1);
    return value;
}

// Offset of local time from UTC at a moment, daylight saving included.
SInt64 LocalOffsetAt(SInt64 inUnixTime) {
    const time_t t = time_t(inUnixTime);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return SInt64(local.tm_gmtoff);
}

}  // namespace

PlatformClock::~PlatformClock() = default;

UInt64 SystemClock::GetTicks() const {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return UInt64(now.tv_sec) * 60 + UInt64(now.tv_nsec) / 16666667;
}

SInt64 SystemClock::GetUnixTime() const {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return SInt64(now.tv_sec);
}

VirtualClock::VirtualClock(UInt64 inTicks, SInt64 inUnixTime) : mTicks(inTicks), mUnixTime(inUnixTime) {}

void VirtualClock::AdvanceTicks(UInt64 inTicks) {
    mTicks.fetch_add(inTicks);
    const UInt64 total = mTickRemainder.fetch_add(inTicks) + inTicks;
    if (total >= 60) {
        mTickRemainder.fetch_sub(total / 60 * 60);
        mUnixTime.fetch_add(SInt64(total / 60));
    }
}

PlatformClock& GetPlatformClock() { return *sClock.load(); }

void SetPlatformClock(PlatformClock* inClock) {
    sClock.store(inClock != nullptr ? inClock : &sSystemClock);
    // A reader that took the old clock before the store is still counted: wait for it to leave.
    while (sReaders.load() != 0) std::this_thread::yield();
}

StPlatformClock::StPlatformClock(PlatformClock& inClock) : mPrevious(&GetPlatformClock()) {
    SetPlatformClock(&inClock);
}

StPlatformClock::~StPlatformClock() { SetPlatformClock(mPrevious); }

UInt32 TickCount() { return UInt32(TickCount64()); }

UInt64 TickCount64() {
    return ReadClock([](const PlatformClock& inClock) { return inClock.GetTicks(); });
}

SInt64 UnixTimeToPlatformSeconds(SInt64 inUnixTime) {
    return inUnixTime + LocalOffsetAt(inUnixTime) + kSeconds1904To1970;
}

SInt64 PlatformSecondsToUnixTime(SInt64 inSeconds) {
    // Local wall time to UTC: guess with the offset at the naive moment, then correct once
    // with the offset at the guess, which settles every case but the skipped DST hour.
    const SInt64 naive = inSeconds - kSeconds1904To1970;
    SInt64 guess = naive - LocalOffsetAt(naive);
    guess = naive - LocalOffsetAt(guess);
    return guess;
}

SInt64 GetDateTime64() {
    return UnixTimeToPlatformSeconds(ReadClock([](const PlatformClock& inClock) { return inClock.GetUnixTime(); }));
}

UInt32 ClampPlatformSeconds(SInt64 inSeconds) {
    if (inSeconds < 0) return 0;
    if (inSeconds > SInt64(std::numeric_limits<UInt32>::max())) return std::numeric_limits<UInt32>::max();
    return UInt32(inSeconds);
}

void GetDateTime(UInt32* outSeconds) { *outSeconds = ClampPlatformSeconds(GetDateTime64()); }

int64_t ProcessorWaitMs(int inProcess) {
    // The second figure of schedstat: nanoseconds spent on a run queue, waiting.
    const std::string path =
        inProcess > 0 ? "/proc/" + std::to_string(inProcess) + "/schedstat" : std::string("/proc/thread-self/schedstat");
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? int64_t(waiting / 1000000) : -1;
}

namespace {

int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

ProgressLimit::ProgressLimit(int64_t inLimitMs, int inProcess) : mLimitMs(inLimitMs), mProcess(inProcess) { Restart(); }

void ProgressLimit::Restart() {
    mStartMs = MonotonicMs();
    mStartWaitMs = mLimitMs >= 0 ? ProcessorWaitMs(mProcess) : -1;
}

int64_t ProgressLimit::LeftMs() const {
    if (mLimitMs < 0) return -1;
    int64_t used = MonotonicMs() - mStartMs;
    if (used >= mLimitMs && mStartWaitMs >= 0) {
        // Only when the wall time is up is the program asked: reading it costs a file.
        const int64_t waited = ProcessorWaitMs(mProcess);
        if (waited >= mStartWaitMs) used -= waited - mStartWaitMs;
    }
    return std::max<int64_t>(0, mLimitMs - used);
}
