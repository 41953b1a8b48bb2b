#pragma once

// Cooperative threads. Each LThread runs on an OS thread of its own while it lives (so it has
// a real stack, and native code that cares which thread it is on sees a steady answer; an
// ended thread's OS thread waits a while to run a later one), but only
// the holder of one process-wide baton runs. The baton changes hands only at Yield,
// Suspend/Resume, Sleep, the end of a thread, and around a blocking platform call
// (StUnlockBaton). Code between those points runs alone, so shared data needs no locks.
//
// Scheduling is round-robin in the order the threads were made, the main thread first, so a
// given program always interleaves the same way.
//
// A thread is made suspended; Resume starts it. When Run returns the thread ends and its
// object is deleted. DeleteThread ends a thread from anywhere: a thread waiting in Yield,
// Suspend or Sleep is unwound from that point (its destructors run) before it is deleted.

#include "platform/toolbox/Types.h"

struct ThreadRecord;  // the scheduler's side of a thread; defined in LThread.cpp

class LThread {
public:
    enum EThreadOption {
        threadOption_Default = 0,
        threadOption_UsePool = 1,
        threadOption_Alloc = 2,
        threadOption_CreateIfNeeded = 4,  // options only tune the old thread pool; accepted and ignored
    };

    // Every thread gets at least this much stack, whatever it asks for.
    static constexpr UInt32 kMinimumStackSize = 1024 * 1024;
    // Markup parsers run scripts, which recurse deeply.
    static constexpr UInt32 kParserStackSize = 8 * 1024 * 1024;

    explicit LThread(UInt32 inStackSize = 0, EThreadOption inOptions = threadOption_Default);
    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;
    virtual ~LThread();

    // Suspending the current thread passes the baton on and returns once another thread has
    // resumed this one and the baton has come back. Suspending another thread keeps it from
    // running until it is resumed.
    virtual void Suspend();
    // Starts a new thread, or lets a suspended one run again. The caller keeps running: the
    // resumed thread gets the baton at a later switch.
    virtual void Resume();
    // Ends the thread and deletes its object; on the current thread it does not return.
    virtual void DeleteThread(void* inResult = nullptr);

    // Lets the other ready threads run once each (or inYieldTo first, when it is ready).
    // Returns at once when no other thread is ready.
    static void Yield(const LThread* inYieldTo = nullptr);
    // Lets other threads run for at least inTicks ticks (1/60 s) of the platform clock.
    static void Sleep(UInt32 inTicks);

    bool IsCurrent() const;
    bool IsSuspended() const;
    UInt32 GetStackSize() const;

    // The running thread's object: the main thread's UMainThread, or null on the main thread
    // when none was made, and on OS threads that are not LThreads.
    static LThread* GetCurrentThread();
    static LThread* GetMainThread();
    // True on the program's main thread (whether or not a UMainThread exists).
    static bool InMainThread();
    // Threads made and not yet ended, the main thread not counted.
    static SInt32 CountThreads();

    // The lowest and highest address of the calling OS thread's stack, for stack guards.
    static void GetCurrentStackBounds(const void** outLow, const void** outHigh);

    // The running thread's object (the baton holder's), as GetCurrentThread answers.
    static LThread* sThread;
    // Threads other than the main one that are started and not suspended: the event loop
    // sleeps less while any exist.
    static SInt32 sReadyThreadCount;
    // Deleting another thread always comes straight back to the deleter, without letting a
    // third thread run; the flag is kept for callers that set it around DeleteThread.
    static bool sPreventSwitchOnDelete;

protected:
    // The thread's work. Its result is not used.
    virtual void* Run() = 0;

    struct MainThreadTag {};
    explicit LThread(MainThreadTag);

private:
    friend struct ThreadRecord;
    friend void* ThreadEntry(void* inWorker);

    ThreadRecord* mRecord;  // owned by the scheduler; cleared when the thread ends
};

// The main thread's object, made once at start-up, so that code asking for the current
// thread on the main thread gets an object. Its Run is never called.
class UMainThread final : public LThread {
public:
    UMainThread();
    ~UMainThread() override;

protected:
    void* Run() override;
};
