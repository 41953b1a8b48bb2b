#pragma once

// Time as the rest of the program counts it: ticks of 1/60 s from a monotonic clock, and
// platform seconds since 1904-01-01 00:00 local time. Both come from one clock object that
// tests (and the headless display) replace with a virtual one.

#include <atomic>
#include <ctime>

#include "platform/toolbox/Types.h"

class PlatformClock {
public:
    virtual ~PlatformClock();

    // Ticks (1/60 s) since some fixed moment; never goes backwards.
    virtual UInt64 GetTicks() const = 0;
    // Wall-clock time in seconds since 1970-01-01 00:00 UTC.
    virtual SInt64 GetUnixTime() const = 0;
};

// The real clock: CLOCK_MONOTONIC for ticks, CLOCK_REALTIME for dates.
class SystemClock final : public PlatformClock {
public:
    UInt64 GetTicks() const override;
    SInt64 GetUnixTime() const override;
};

// A clock that moves only when told to. Safe to read from any thread.
class VirtualClock final : public PlatformClock {
public:
    explicit VirtualClock(UInt64 inTicks = 1000, SInt64 inUnixTime = 1700000000);

    UInt64 GetTicks() const override { return mTicks.load(); }
    SInt64 GetUnixTime() const override { return mUnixTime.load(); }

    void SetTicks(UInt64 inTicks) { mTicks.store(inTicks); }
    // Advances ticks and, by whole seconds of them, the wall clock.
    void AdvanceTicks(UInt64 inTicks);
    void SetUnixTime(SInt64 inSeconds) { mUnixTime.store(inSeconds); }

private:
    std::atomic<UInt64> mTicks;
    std::atomic<SInt64> mUnixTime;
    std::atomic<UInt64> mTickRemainder{0};  // ticks not yet counted into a whole second
};

// The clock in use; the system clock unless one was installed. The caller keeps an
// installed clock alive until it is replaced (nullptr puts the system clock back); the
// replacing returns once no other thread's TickCount, TickCount64 or GetDateTime64 is still
// reading the old one. GetPlatformClock itself is for the thread that installs clocks.
PlatformClock& GetPlatformClock();
void SetPlatformClock(PlatformClock* inClock);

// Installs a clock for the lifetime of the object, then puts the previous one back.
class StPlatformClock {
public:
    explicit StPlatformClock(PlatformClock& inClock);
    ~StPlatformClock();
    StPlatformClock(const StPlatformClock&) = delete;
    StPlatformClock& operator=(const StPlatformClock&) = delete;

private:
    PlatformClock* mPrevious;
};

// Ticks of 1/60 s, the unit of every timer and sleep time. 32 bits, as callers compare it;
// it wraps after about 828 days of uptime.
UInt32 TickCount();
// The same count with 64 bits, for code that keeps long intervals.
UInt64 TickCount64();

// Platform seconds: seconds since 1904-01-01 00:00 local time (the system time zone
// database, daylight saving included). 64-bit in memory; a 32-bit stored field is clamped.
SInt64 GetDateTime64();
// The 32-bit form, clamped to 0..0xFFFFFFFF rather than wrapped.
void GetDateTime(UInt32* outSeconds);
UInt32 ClampPlatformSeconds(SInt64 inSeconds);

SInt64 UnixTimeToPlatformSeconds(SInt64 inUnixTime);
SInt64 PlatformSecondsToUnixTime(SInt64 inSeconds);

// Seconds from 1904-01-01 to 1970-01-01, both taken in the same zone.
inline constexpr SInt64 kSeconds1904To1970 = 2082844800;

// Milliseconds the process of the id (its main thread; 0: the calling thread) has spent ready
// to run but waiting for a processor, since it started; -1 when the system does not say.
int64_t ProcessorWaitMs(int inProcess = 0);

// A limit on a wait for a program (another process, or this one's own work), counted in the
// time that program could run: wall time, less the time it waited for a processor meanwhile.
// A busy machine that leaves the program no turn does not make it look hung; a program that
// is blocked, stopped or spinning uses the limit up as wall time does. Where the system does
// not say, it is wall time. Read on the monotonic clock, not the platform clock: a virtual
// clock of the tests or the headless display does not move it.
class ProgressLimit {
public:
    // A negative limit never passes.
    ProgressLimit(int64_t inLimitMs, int inProcess = 0);
    // Milliseconds left (at least 0); -1 for a limit that never passes.
    int64_t LeftMs() const;
    bool Passed() const { return LeftMs() == 0; }
    // Starts the limit again from now.
    void Restart();

private:
    int64_t mLimitMs;
    int mProcess;
    int64_t mStartMs = 0;
    int64_t mStartWaitMs = -1;
};
