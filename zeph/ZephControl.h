#pragma once

// The static facade through which the browser creates, rebinds and closes engines and the
// engine reaches the application, plus the engine-wide state: the active engine, the call id,
// the engine list, and the collector with its value list and pins.

#include "zeph/Forward.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephValue.h"

#include <cstddef>
#include <cstdint>

class LBroadcaster;
class LListener;

class ZephControl {
public:
    // Once at application start: the application-wide broadcaster with the listener, and the
    // shared constants. True when the broadcaster exists and a listener was given.
    static bool init(LListener* listener);
    // Deletes every engine and value; for orderly ends of the program and of tests.
    static void shutdown();

    static Zeph* openWindow(int32_t documentID, Zeph* parent, Zeph* top, Zeph* content, Zeph* opener,
                            uint32_t compatFlags, uint32_t timeoutSeconds);
    // The engine of a detached XML document, with its world (never a collection root).
    static Zeph* openXML(int32_t documentID, uint32_t timeoutSeconds);
    // An engine with an empty world of the XML engine's shape, for the proxy auto-config and
    // inspector engines, which build their own.
    static Zeph* openPlain(uint32_t timeoutSeconds);
    static void changeWindowContents(Zeph* engine, int32_t documentID, Zeph* parent, Zeph* top, Zeph* content,
                                     uint32_t compatFlags);
    static void closeWindow(Zeph* engine);

    static Zeph* setActiveDocument(Zeph* engine);
    // Answers the previous one; every script call sets and restores it.
    static const char* setCallID(const char* callID) {
        const char* previous = callid;
        callid = callID;
        return previous;
    }
    static int32_t getActiveDocumentID(int32_t defaultID);
    static void getDOMDocument(ZephTypeObject** document, Zeph* engine);

    // Sends an application-wide message: through the global broadcaster, else the first open
    // window engine, else the first engine. False when there is none.
    static bool BroadcastMessage(int32_t message, void* data);
    static bool enableConsoleOutput(bool on);
    // The browser's Java VM has started (zeph/ZephJava.cpp): the Java bridge registers its
    // natives. The flag asked for a Java security manager; the bridge's class allow-list
    // stands in for one.
    static void JavaVMStart(struct JNIEnv_* environment, bool install);
    // Both answer the count of characters written to *text (allocUnicode; the caller owns it).
    static int32_t systemScriptToUnicode(const char* text, char16_t** units);
    static int32_t getResourceString(uint16_t listID, uint16_t index, char16_t** units);

    // The collector.
    static void GC(bool full);
    // The collection an engine entry makes once its run has ended: it goes on with a cycle
    // under way, or starts one when a script asked for it or the heap has grown since the last
    // sweep by a quarter and by at least betweenRunsGrowth. A sweep costs as much as the whole
    // heap, so a page whose short handlers make little garbage (a request's onload, a mouse
    // handler) is not swept after each of them.
    static void collectAfterRun();
    static std::size_t betweenRunsGrowth;
    // A point inside a run where a collection may happen (the evaluator calls it before each
    // statement, and long built-ins as they go): it collects when an allocation has taken the
    // heap past the mark the last collection set, and at every call in stress mode. Checking
    // at allocation and acting at the next statement bounds the heap in straight-line code
    // too, for a byte's test per statement. Values held by the running code are found on the
    // thread's stack, in argument lists and in the context stack.
    static void safePoint() {
        if (ZephMemory::collectionDue()) collectInRun();
    }
    // Stress mode (environment variable TOLM_ZEPH_GC_STRESS, read by init): a collection at
    // every safe point, so that a value in use but not reachable from a root fails at once.
    // Read it here; set it through setGCStress, which makes the first collection due.
    static bool gcStress;
    static void setGCStress(bool on);
    // A run collects once the heap has grown by half of what survived the last collection and
    // by at least this many bytes.
    static std::size_t runGrowth;
    static void gcLock(ZephType* value);
    static void gcUnlock(ZephType* value);
    static void resolveRef(ZephValue& value);
    static void addToGCList(ZephType* value);
    static void removeFromGCList(ZephType* value);
    static void addToCtrlList(Zeph* engine);
    static void removeFromCtrlList(Zeph* engine);
    // The inspector's lists, as new arrays of the engine: three elements per live engine (its
    // document id, its global object, its kind), and the values marked, unmarked and in all.
    static ZephValue getDocumentsArray(Zeph* engine);
    static ZephValue getGCSummaryArray(Zeph* engine);
    // Values currently alive, for tests and the inspector's counts.
    static std::size_t getValueCount() { return sValueCount; }
    // Sweeps made since the program started.
    static std::size_t getCollectionCount() { return sCollectionCount; }

    static Zeph* activeDocument;
    static const char* callid;
    // The user-action flags of the run in progress; bit 1: it acts on the user's own click or
    // key, so window.open may open what the pop-up rules keep from pages (StZephUserAction).
    static int32_t uaCallFlags;
    static bool gcRequested;
    // The host's answer whether the user asked to stop the script running now (a stop key
    // pressed during a long run); asked a few times a second while a script runs, on the
    // thread that runs it. Null: only the run-time limit stops scripts.
    static bool (*userStopCheck)();
    static LBroadcaster* globalBroadcaster;  // application-wide messages; made by init
    static Zeph* ctrlList;
    static ZephType* gcList;

private:
    friend class ZephType;

    struct LockRecord;

    // Marking without recursion: values are pushed and their references traced in a loop.
    static void gcPushMark(ZephType* value);
    static void markEngineRoots();
    static void sweep();
    static void collectInRun();
    static void scheduleRunCollection();
    static std::size_t sNextCollectionAfterRun;

    static LockRecord* lockList;
    static std::size_t sValueCount;
    static std::size_t sCollectionCount;
};

// Sets the user-action flags of the runs made while it lives (an engine entry given the flags
// of a user's event, or none for a timer or a load handler); the flags before it come back
// when it goes, so nested runs leave their caller's as they were.
class StZephUserAction {
public:
    explicit StZephUserAction(int32_t flags) : mPrevious(ZephControl::uaCallFlags) { ZephControl::uaCallFlags = flags; }
    ~StZephUserAction() { ZephControl::uaCallFlags = mPrevious; }
    StZephUserAction(const StZephUserAction&) = delete;
    StZephUserAction& operator=(const StZephUserAction&) = delete;

private:
    int32_t mPrevious;
};
