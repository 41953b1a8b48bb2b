#include "platform/framework/LThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/framework/StUnlockBaton.h"
#include "platform/threads/StackBounds.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"

// One per thread, main thread included. Every field is read and written under the
// scheduler's lock.
struct ThreadRecord {
    LThread* mObject = nullptr;  // null for the main thread without a UMainThread
    UInt32 mStackSize = 0;
    bool mIsMain = false;
    bool mStarted = false;  // has an OS thread (always true for the main thread)
    bool mSuspended = false;
    bool mBlocked = false;  // inside StUnlockBaton or Sleep, without the baton
    bool mFinished = false;
    bool mKillRequested = false;      // DeleteThread from another thread: unwind at the next switch
    bool mWaitingForKill = false;     // this thread waits for a thread it deletes to unwind
    ThreadRecord* mKiller = nullptr;  // who gets the baton back when this thread has unwound
    // Signalled when the baton comes to this thread: each hand-off wakes its receiver alone,
    // not every waiting thread to look and sleep again.
    std::condition_variable mTurn;
};

void* ThreadEntry(void* inWorker);

namespace {

// An OS thread that runs one cooperative thread after another. A new OS thread waits long
// for its first turn on a busy machine (the system's scheduler lets those already running go
// first), and a page starts a thread for every download: an ended thread's OS thread waits
// a while for the next one instead.
struct Worker {
    std::condition_variable mWake;
    ThreadRecord* mNext = nullptr;  // the thread to run next, set by Resume
    UInt32 mStackSize = 0;
};

// Thrown into a thread that another thread deletes, to unwind its stack. Not an
// std::exception, so the program's own handlers let it pass.
struct ThreadKilled {};

struct Scheduler {
    std::mutex mLock;
    std::vector<ThreadRecord*> mRecords;  // in the order made; the main thread first
    ThreadRecord* mHolder = nullptr;      // has the baton; null while every thread waits or blocks
    ThreadRecord* mMain = nullptr;
    std::vector<Worker*> mIdle;  // OS threads waiting for a thread to run, the latest ended last
};

// Idle OS threads kept, and how long each waits for work before it ends.
constexpr size_t kMaxIdleWorkers = 8;
constexpr auto kWorkerIdleTime = std::chrono::seconds(10);

// Made once and never destroyed: threads may still wait on it while the program exits.
Scheduler& GetScheduler() {
    static Scheduler* scheduler = [] {
        auto* s = new Scheduler;
        s->mMain = new ThreadRecord;
        s->mMain->mIsMain = true;
        s->mMain->mStarted = true;
        s->mRecords.push_back(s->mMain);
        s->mHolder = s->mMain;  // the program starts on its main thread, which runs
        return s;
    }();
    return *scheduler;
}

thread_local ThreadRecord* tRecord = nullptr;

bool IsProcessMainThread() { return pid_t(syscall(SYS_gettid)) == getpid(); }

// The record of the calling OS thread, or null when it is no LThread.
ThreadRecord* CurrentRecord() {
    if (tRecord == nullptr && IsProcessMainThread()) tRecord = GetScheduler().mMain;
    return tRecord;
}

bool Eligible(const ThreadRecord* inRecord) {
    return inRecord->mStarted && !inRecord->mSuspended && !inRecord->mBlocked && !inRecord->mFinished &&
           !inRecord->mWaitingForKill;
}

void UpdateCounts(Scheduler& ioScheduler) {
    SInt32 ready = 0;
    for (const ThreadRecord* r : ioScheduler.mRecords)
        if (!r->mIsMain && r->mStarted && !r->mSuspended && !r->mFinished) ++ready;
    LThread::sReadyThreadCount = ready;
}

// The next thread after inAfter, in round-robin order, that can take the baton; inAfter
// itself is not considered. Null when there is none.
ThreadRecord* NextEligible(Scheduler& ioScheduler, const ThreadRecord* inAfter) {
    auto& records = ioScheduler.mRecords;
    const auto it = std::find(records.begin(), records.end(), inAfter);
    const size_t start = it == records.end() ? 0 : size_t(it - records.begin()) + 1;
    for (size_t k = 0; k < records.size(); ++k) {
        ThreadRecord* candidate = records[(start + k) % records.size()];
        if (candidate != inAfter && Eligible(candidate)) return candidate;
    }
    return nullptr;
}

bool AnyBlocked(const Scheduler& inScheduler, const ThreadRecord* inExcept) {
    return std::any_of(inScheduler.mRecords.begin(), inScheduler.mRecords.end(),
                       [&](const ThreadRecord* r) { return r != inExcept && r->mBlocked; });
}

void HandBaton(Scheduler& ioScheduler, ThreadRecord* inTo) {
    ioScheduler.mHolder = inTo;
    if (inTo != nullptr) inTo->mTurn.notify_one();
}

// Waits (the lock held by ioLock) until the baton comes to inRecord. With inMayUnwind, a
// thread that is being deleted unwinds from here.
void WaitForBaton(Scheduler& ioScheduler, std::unique_lock<std::mutex>& ioLock, ThreadRecord* inRecord,
                  bool inMayUnwind) {
    inRecord->mTurn.wait(ioLock, [&] { return ioScheduler.mHolder == inRecord; });
    LThread::sThread = inRecord->mObject;
    if (inMayUnwind && inRecord->mKillRequested && !inRecord->mIsMain) throw ThreadKilled();
}

// The current thread cannot run on (it suspends itself or waits): give the baton to the
// next thread, or leave it free when only blocked threads could take it.
void PassBatonOn(Scheduler& ioScheduler, ThreadRecord* inCurrent) {
    ThreadRecord* next = NextEligible(ioScheduler, inCurrent);
    if (next == nullptr && !AnyBlocked(ioScheduler, inCurrent)) {
        // Nothing could ever resume this thread: the program would hang here for good.
        std::fputs("LThread: every cooperative thread is suspended; nothing can run\n", stderr);
        std::abort();
    }
    HandBaton(ioScheduler, next);
}

void CheckHolder(const Scheduler& inScheduler, const ThreadRecord* inRecord) {
    if (inScheduler.mHolder != inRecord) ThrowOSErr(threadProtocolErr);  // only the running thread may switch
}

void SleepRealTicks(UInt64 inTicks) {
    struct timespec delay {};
    delay.tv_sec = time_t(inTicks / 60);
    delay.tv_nsec = long(inTicks % 60) * 16666667;
    while (nanosleep(&delay, &delay) != 0) {}
}

// Unwinds another thread (DeleteThread or the destructor) and waits until it has.
void KillAndWait(Scheduler& ioScheduler, std::unique_lock<std::mutex>& ioLock, ThreadRecord* inVictim,
                 ThreadRecord* inCurrent) {
    inVictim->mKillRequested = true;
    inVictim->mKiller = inCurrent;
    inVictim->mSuspended = false;
    inCurrent->mWaitingForKill = true;
    UpdateCounts(ioScheduler);
    // Straight to the victim when it can run; when it is blocked, it unwinds after its call.
    HandBaton(ioScheduler, Eligible(inVictim) ? inVictim : NextEligible(ioScheduler, inCurrent));
    WaitForBaton(ioScheduler, ioLock, inCurrent, false);
}

}  // namespace

LThread* LThread::sThread = nullptr;
SInt32 LThread::sReadyThreadCount = 0;
bool LThread::sPreventSwitchOnDelete = false;

LThread::LThread(UInt32 inStackSize, EThreadOption) : mRecord(new ThreadRecord) {
    mRecord->mObject = this;
    mRecord->mStackSize = std::max(inStackSize, kMinimumStackSize);
    mRecord->mSuspended = true;
    Scheduler& scheduler = GetScheduler();
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    scheduler.mRecords.push_back(mRecord);
}

LThread::LThread(MainThreadTag) : mRecord(nullptr) {
    Scheduler& scheduler = GetScheduler();
    if (!IsProcessMainThread() || scheduler.mMain->mObject != nullptr)
        ThrowOSErr(threadProtocolErr);  // one main thread object, made on the main thread
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    scheduler.mMain->mObject = this;
    if (scheduler.mHolder == scheduler.mMain) sThread = this;
}

LThread::~LThread() {
    if (mRecord == nullptr) return;
    Scheduler& scheduler = GetScheduler();
    std::unique_lock<std::mutex> lock(scheduler.mLock);
    ThreadRecord* record = mRecord;
    if (record == nullptr) return;
    if (record == CurrentRecord()) {
        // Deleted from its own Run: the thread ends when Run returns, without this object.
        record->mObject = nullptr;
        mRecord = nullptr;
        return;
    }
    if (record->mStarted && !record->mFinished) {
        // Deleted without DeleteThread while it waits somewhere: unwind it first.
        ThreadRecord* current = CurrentRecord();
        if (current == nullptr || scheduler.mHolder != current) {
            std::fputs("LThread: a thread was deleted from outside the cooperative threads\n", stderr);
            std::abort();
        }
        record->mObject = nullptr;
        KillAndWait(scheduler, lock, record, current);
    } else {
        scheduler.mRecords.erase(std::find(scheduler.mRecords.begin(), scheduler.mRecords.end(), record));
        delete record;
        UpdateCounts(scheduler);
    }
    mRecord = nullptr;
}

void LThread::Suspend() {
    if (mRecord == nullptr) {  // the main thread's object
        Scheduler& scheduler = GetScheduler();
        std::unique_lock<std::mutex> lock(scheduler.mLock);
        ThreadRecord* main = scheduler.mMain;
        if (CurrentRecord() != main) ThrowOSErr(threadProtocolErr);  // only the main thread itself may suspend it
        CheckHolder(scheduler, main);
        main->mSuspended = true;
        PassBatonOn(scheduler, main);
        WaitForBaton(scheduler, lock, main, true);
        return;
    }
    Scheduler& scheduler = GetScheduler();
    std::unique_lock<std::mutex> lock(scheduler.mLock);
    ThreadRecord* record = mRecord;
    if (record->mFinished) ThrowOSErr(threadNotFoundErr);
    record->mSuspended = true;
    UpdateCounts(scheduler);
    if (record == CurrentRecord()) {
        CheckHolder(scheduler, record);
        PassBatonOn(scheduler, record);
        WaitForBaton(scheduler, lock, record, true);
    }
}

void LThread::Resume() {
    Scheduler& scheduler = GetScheduler();
    std::unique_lock<std::mutex> lock(scheduler.mLock);
    ThreadRecord* record = mRecord != nullptr ? mRecord : scheduler.mMain;
    if (record->mFinished) ThrowOSErr(threadNotFoundErr);
    if (!record->mSuspended) return;
    if (!record->mStarted) {
        // An idle OS thread with stack enough, else a new one.
        auto idle = std::find_if(scheduler.mIdle.rbegin(), scheduler.mIdle.rend(),
                                 [&](const Worker* w) { return w->mStackSize >= record->mStackSize; });
        if (idle != scheduler.mIdle.rend()) {
            Worker* worker = *idle;
            scheduler.mIdle.erase(std::next(idle).base());
            worker->mNext = record;
            worker->mWake.notify_one();
        } else {
            auto* worker = new Worker;
            worker->mStackSize = record->mStackSize;
            worker->mNext = record;
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, record->mStackSize);
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            pthread_t thread;
            const int failure = pthread_create(&thread, &attributes, ThreadEntry, worker);
            pthread_attr_destroy(&attributes);
            if (failure != 0) {
                delete worker;
                ThrowOSErr(memFullErr);
            }
        }
        record->mStarted = true;
    }
    record->mSuspended = false;
    UpdateCounts(scheduler);
    if (scheduler.mHolder == nullptr && Eligible(record)) HandBaton(scheduler, record);
}

void LThread::DeleteThread(void*) {
    if (mRecord == nullptr) ThrowOSErr(threadProtocolErr);  // the main thread cannot be deleted
    Scheduler& scheduler = GetScheduler();
    std::unique_lock<std::mutex> lock(scheduler.mLock);
    ThreadRecord* record = mRecord;
    if (record == CurrentRecord()) {
        lock.unlock();
        throw ThreadKilled();  // ThreadEntry catches it and deletes this object
    }
    if (record->mStarted && !record->mFinished) {
        ThreadRecord* current = CurrentRecord();
        if (current == nullptr) ThrowOSErr(threadProtocolErr);
        CheckHolder(scheduler, current);
        record->mObject = nullptr;  // the victim must not delete the object: we do
        KillAndWait(scheduler, lock, record, current);
        mRecord = nullptr;
    }
    lock.unlock();
    delete this;
}

void LThread::Yield(const LThread* inYieldTo) {
    Scheduler& scheduler = GetScheduler();
    ThreadRecord* current = CurrentRecord();
    if (current == nullptr) return;
    std::unique_lock<std::mutex> lock(scheduler.mLock);
    if (scheduler.mHolder != current) return;
    if (current->mKillRequested && !current->mIsMain)
        throw ThreadKilled();  // deleted while it ran on after a blocking call
    ThreadRecord* next = nullptr;
    if (inYieldTo != nullptr && inYieldTo->mRecord != nullptr && Eligible(inYieldTo->mRecord))
        next = inYieldTo->mRecord;
    if (next == nullptr) next = NextEligible(scheduler, current);
    if (next == nullptr || next == current) return;
    HandBaton(scheduler, next);
    WaitForBaton(scheduler, lock, current, true);
}

void LThread::Sleep(UInt32 inTicks) {
    const UInt64 wake = TickCount64() + inTicks;
    for (UInt64 now = TickCount64(); now < wake; now = TickCount64()) {
        StUnlockBaton unlocked;
        SleepRealTicks(std::min<UInt64>(wake - now, 1));  // short steps: the clock may be virtual
    }
    Yield();  // gives a thread being deleted its chance to unwind, and others a turn
}

bool LThread::IsCurrent() const {
    const ThreadRecord* current = CurrentRecord();
    return current != nullptr && current->mObject == this;
}

bool LThread::IsSuspended() const {
    Scheduler& scheduler = GetScheduler();
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    const ThreadRecord* record = mRecord != nullptr ? mRecord : scheduler.mMain;
    return record->mSuspended;
}

UInt32 LThread::GetStackSize() const { return mRecord != nullptr ? mRecord->mStackSize : 0; }

LThread* LThread::GetCurrentThread() {
    const ThreadRecord* current = CurrentRecord();
    if (current == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(GetScheduler().mLock);
    return current->mObject;
}

LThread* LThread::GetMainThread() {
    Scheduler& scheduler = GetScheduler();
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    return scheduler.mMain->mObject;
}

bool LThread::InMainThread() { return CurrentRecord() == GetScheduler().mMain; }

SInt32 LThread::CountThreads() {
    Scheduler& scheduler = GetScheduler();
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    return SInt32(std::count_if(scheduler.mRecords.begin(), scheduler.mRecords.end(),
                                [](const ThreadRecord* r) { return !r->mIsMain && !r->mFinished; }));
}

void LThread::GetCurrentStackBounds(const void** outLow, const void** outHigh) {
    uintptr_t low = 0;
    uintptr_t high = 0;
    const bool known = ::GetCurrentStackBounds(&low, &high);
    *outLow = known ? reinterpret_cast<const void*>(low) : nullptr;
    *outHigh = known ? reinterpret_cast<const void*>(high) : nullptr;
}

void* ThreadEntry(void* inWorker) {
    auto* worker = static_cast<Worker*>(inWorker);
    Scheduler& scheduler = GetScheduler();
    ThreadRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(scheduler.mLock);
        record = worker->mNext;
        worker->mNext = nullptr;
    }
    for (;;) {
        tRecord = record;
        LThread* object = nullptr;
        {
            std::unique_lock<std::mutex> lock(scheduler.mLock);
            WaitForBaton(scheduler, lock, record, false);
            if (!record->mKillRequested) object = record->mObject;
        }
        if (object != nullptr) {
            try {
                object->Run();
            } catch (const ThreadKilled&) {
                // Deleted while it waited: the stack is unwound, which is all that was wanted.
            } catch (const abi::__forced_unwind&) {
                throw;  // the C library ends the OS thread: it must unwind on
            } catch (const std::exception& e) {
                DebugMessage((std::string("A thread ended with an uncaught exception: ") + e.what() + "\n").c_str());
            } catch (...) {
                // Whatever Run lets escape ends this thread only, never the program.
                DebugMessage("A thread ended with an uncaught exception of an unknown type\n");
            }
        }

        // Still holding the baton. A thread that ended by itself deletes its own object here.
        LThread* toDelete = nullptr;
        {
            std::lock_guard<std::mutex> lock(scheduler.mLock);
            if (record->mKiller == nullptr && record->mObject != nullptr) {
                toDelete = record->mObject;
                record->mObject = nullptr;
                toDelete->mRecord = nullptr;  // its destructor has nothing left to do with the scheduler
            }
        }
        delete toDelete;

        std::unique_lock<std::mutex> lock(scheduler.mLock);
        record->mFinished = true;
        ThreadRecord* next = record->mKiller;
        if (next != nullptr)
            next->mWaitingForKill = false;
        else
            next = NextEligible(scheduler, record);  // found while the record still holds its place
        scheduler.mRecords.erase(std::find(scheduler.mRecords.begin(), scheduler.mRecords.end(), record));
        UpdateCounts(scheduler);
        HandBaton(scheduler, next);
        LThread::sThread = nullptr;
        delete record;
        tRecord = nullptr;

        // Wait for the next thread to run, for a while.
        if (scheduler.mIdle.size() >= kMaxIdleWorkers) break;
        scheduler.mIdle.push_back(worker);
        if (!worker->mWake.wait_for(lock, kWorkerIdleTime, [&] { return worker->mNext != nullptr; })) {
            scheduler.mIdle.erase(std::find(scheduler.mIdle.begin(), scheduler.mIdle.end(), worker));
            break;
        }
        record = worker->mNext;
        worker->mNext = nullptr;
    }
    delete worker;
    return nullptr;
}

UMainThread::UMainThread() : LThread(MainThreadTag()) {}

UMainThread::~UMainThread() {
    Scheduler& scheduler = GetScheduler();
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    if (scheduler.mMain->mObject == this) scheduler.mMain->mObject = nullptr;
    if (sThread == this) sThread = nullptr;
}

void* UMainThread::Run() {
    return nullptr;  // the main thread runs the program itself
}

StUnlockBaton::StUnlockBaton() : mRecord(nullptr) {
    ThreadRecord* current = CurrentRecord();
    if (current == nullptr) return;
    Scheduler& scheduler = GetScheduler();
    std::lock_guard<std::mutex> lock(scheduler.mLock);
    if (scheduler.mHolder != current) return;
    current->mBlocked = true;
    HandBaton(scheduler, NextEligible(scheduler, current));
    mRecord = current;
}

StUnlockBaton::~StUnlockBaton() {
    if (mRecord == nullptr) return;
    Scheduler& scheduler = GetScheduler();
    std::unique_lock<std::mutex> lock(scheduler.mLock);
    mRecord->mBlocked = false;
    if (scheduler.mHolder == nullptr && Eligible(mRecord)) HandBaton(scheduler, mRecord);
    // A thread deleted meanwhile unwinds at its next switch, not here: destructors must not throw.
    WaitForBaton(scheduler, lock, mRecord, false);
}
