// The collector: one engine-wide value list, marking from root engines and engine-wide roots,
// and a sweep of values and then of engines nothing reached.

#include "platform/framework/LBroadcaster.h"
#include "platform/threads/StackBounds.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephJava.h"
#include "zeph/ZephList.h"
#include "zeph/ZephType.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

ZephType* ZephControl::gcList = nullptr;
ZephControl::LockRecord* ZephControl::lockList = nullptr;
std::size_t ZephControl::sValueCount = 0;
std::size_t ZephControl::sCollectionCount = 0;
bool ZephControl::gcStress = false;
// Small enough that a run's young garbage is swept while it is still in the processor's
// caches (allocating from memory swept long ago costs a cache miss per value), and that a short
// run reuses the few pages it took: a page the process never touched before costs the system
// more than a collection of a small heap.
std::size_t ZephControl::runGrowth = std::size_t(256) << 10;
std::size_t ZephControl::sNextCollectionAfterRun = 0;
std::size_t ZephControl::betweenRunsGrowth = std::size_t(64) << 10;

struct ZephControl::LockRecord {
    LockRecord* prev;
    LockRecord* next;
    ZephType* value;
};

namespace {

// Values marked but not yet traced. Marking pushes here instead of recursing, so a chain of a
// million objects costs a million entries of this vector, not a million stack frames.
std::vector<ZephType*> sMarkStack;
bool sTracing = false;

std::size_t NextRunCollection(std::size_t used) { return std::max(used + used / 2, used + ZephControl::runGrowth); }

// Reads every word of the stack from this function's frame up to high and marks the values
// they point into (code may hold a value through a pointer a little inside it; a false match
// keeps garbage one collection longer, nothing worse). It reads slots the sanitizer poisons,
// so it goes unchecked.
__attribute__((noinline, no_sanitize_address)) void ScanStack(uintptr_t high) {
    uintptr_t at = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & ~uintptr_t(sizeof(uintptr_t) - 1);
    for (; at + sizeof(uintptr_t) <= high; at += sizeof(uintptr_t)) {
        if (void* value = ZephMemory::findValue(*reinterpret_cast<const uintptr_t*>(at)))
            static_cast<ZephType*>(value)->gcMark();
    }
}

// Spills the registers that may hold values onto the stack, then scans it.
__attribute__((noinline)) void MarkFromStack(uintptr_t high) {
    __builtin_unwind_init();
    std::jmp_buf registers;
    setjmp(registers);
    ScanStack(high);
    asm volatile("" : : "r"(&registers) : "memory");
}

}  // namespace

void ZephControl::addToGCList(ZephType* value) {
    value->mGCPrev = nullptr;
    value->mGCNext = gcList;
    if (gcList) gcList->mGCPrev = value;
    gcList = value;
    ++sValueCount;
}

void ZephControl::removeFromGCList(ZephType* value) {
    if (value->mGCPrev)
        value->mGCPrev->mGCNext = value->mGCNext;
    else if (gcList == value)
        gcList = value->mGCNext;
    if (value->mGCNext) value->mGCNext->mGCPrev = value->mGCPrev;
    value->mGCPrev = value->mGCNext = nullptr;
    --sValueCount;
}

void ZephControl::gcPushMark(ZephType* value) {
    sMarkStack.push_back(value);
    if (sTracing) return;  // an outer call is draining the stack
    sTracing = true;
    while (!sMarkStack.empty()) {
        ZephType* next = sMarkStack.back();
        sMarkStack.pop_back();
        next->gcMarkReferences();
    }
    sTracing = false;
}

void ZephControl::gcLock(ZephType* value) {
    if (!value) return;
    auto* record = new LockRecord{nullptr, lockList, value};
    if (lockList) lockList->prev = record;
    lockList = record;
    value->gcMark();
}

void ZephControl::gcUnlock(ZephType* value) {
    if (!value) return;
    for (LockRecord* record = lockList; record; record = record->next) {
        if (record->value != value) continue;
        if (record->prev)
            record->prev->next = record->next;
        else
            lockList = record->next;
        if (record->next) record->next->prev = record->prev;
        delete record;
        return;
    }
}

void ZephControl::resolveRef(ZephValue& value) {
    ZephTypeReference* reference = value.asReference();
    if (!reference) return;
    ZephValue result = reference->GetValue();
    delete reference;
    value = ZephErrors::isError() ? nullptr : result;
}

void ZephControl::markEngineRoots() {
    // The roots every engine shares: the globals, the running contexts and the locked values. (A
    // proxy auto-config evaluator keeps its engine a root while it lives.)
    ZephGlobals::gcMark();
    ZephContexts::gcMark();
    for (LockRecord* record = lockList; record; record = record->next) record->value->gcMark();
    if (ZephJavaBridge* java = ZephJavaBridge::get()) java->gcMarkJavaRoots();
}

void ZephControl::sweep() {
    for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) {
        if (!engine->gcReached) engine->closing = 1;
    }
    ZephType* value = gcList;
    while (value) {
        ZephType* next = value->mGCNext;
        if (value->mMark)
            value->mMark = 0;
        else
            delete value;
        value = next;
    }
    Zeph* engine = ctrlList;
    while (engine) {
        Zeph* next = engine->nextEngine;
        if (engine->gcReached) {
            engine->gcReached = 0;
            engine->gcProcessed = 0;
        } else {
            delete engine;
        }
        engine = next;
    }
    ZephType::gcCycleOpen = false;
    ++sCollectionCount;
    ZephMemory::trim();
    scheduleRunCollection();
}

void ZephControl::scheduleRunCollection() {
    const std::size_t used = ZephMemory::getUsed();
    ZephMemory::setCollectionMark(gcStress ? 0 : NextRunCollection(used));
    sNextCollectionAfterRun = used + std::max(used / 4, betweenRunsGrowth);
}

void ZephControl::setGCStress(bool on) {
    gcStress = on;
    scheduleRunCollection();
}

void ZephControl::collectAfterRun() {
    if (gcRequested || gcStress || ZephType::gcCycleOpen || ZephMemory::getUsed() > sNextCollectionAfterRun) GC(false);
}

void ZephControl::collectInRun() {
    // Only this thread's stack is scanned. A run suspended on another cooperative thread
    // holds values in its frames and in registers its thread never spilled, which no scan
    // from here can see: the collection waits until that run ends.
    if (Zeph::activeOnThisThread != Zeph::anyActive) {
        scheduleRunCollection();
        return;
    }
    uintptr_t low = 0, high = 0;
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (!GetCurrentStackBounds(&low, &high) || here < low || here >= high) {
        // A stack this code cannot see whole: collect between runs only.
        ZephMemory::setCollectionMark(SIZE_MAX);
        return;
    }
    // A full collection: marks of an incremental cycle under way are dropped and made again.
    for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) engine->gcReached = engine->gcProcessed = 0;
    for (ZephType* value = gcList; value; value = value->mGCNext) value->mMark = 0;
    ZephType::gcCycleOpen = true;
    MarkFromStack(high);
    ZephList::gcMarkAll();
    // Every engine's roots, reached or not: no engine is deleted while code may still use it.
    for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) engine->gcProcess();
    markEngineRoots();
    sweep();
}

void ZephControl::GC(bool full) {
    if (Zeph::anyActive > 0) return;
    if (gcRequested) {
        gcRequested = false;
        full = true;
    }
    if (full) {
        for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) engine->gcReached = engine->gcProcessed = 0;
        for (ZephType* value = gcList; value; value = value->mGCNext) value->mMark = 0;
    }
    ZephType::gcCycleOpen = true;
    // Incremental calls mark the roots of one window engine each; the marks stay until the
    // call that finds no unprocessed root left finishes the cycle.
    for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) {
        if (engine->gcRoot && !engine->gcProcessed) {
            engine->gcProcess();
            if (!full) return;
        }
    }
    markEngineRoots();
    // Engines reached through values (XML engines, closed windows still referred to, the
    // hidden engine) bring in their own roots, which may reach further engines.
    bool processed = true;
    while (processed) {
        processed = false;
        for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) {
            if (engine->gcReached && !engine->gcProcessed) {
                engine->gcProcess();
                processed = true;
            }
        }
    }
    sweep();
}

void ZephControl::shutdown() {
    while (ZephContexts::context) ZephContexts::popContext();
    while (lockList) {
        LockRecord* next = lockList->next;
        delete lockList;
        lockList = next;
    }
    ZephType* value = gcList;
    while (value) {
        ZephType* next = value->mGCNext;
        delete value;
        value = next;
    }
    while (ctrlList) delete ctrlList;
    ZephGlobals::shutdown();
    delete globalBroadcaster;
    globalBroadcaster = nullptr;
    activeDocument = nullptr;
    callid = nullptr;
    uaCallFlags = 0;
    gcRequested = false;
    ZephType::gcCycleOpen = false;
    setGCStress(false);
    Zeph::anyActive = 0;
    Zeph::activeOnThisThread = 0;
    sMarkStack.clear();
    sMarkStack.shrink_to_fit();
}
