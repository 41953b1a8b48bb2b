#pragma once

// A script call carried to the main thread. A page's inline scripts run on its parser's
// thread; some documents must run every script on the main thread, and a script's modal
// dialog is always shown there. The caller makes a request for its document and calls the
// request's entry instead of the engine: on the main thread the request makes the call at
// once, elsewhere it stores the call, lets the main thread's next pass of the loop make it,
// and keeps the calling thread suspended until then.
//
// A request is never deleted by itself: it may still sit on its suspended caller's stack when
// it is detached. Finished requests wait in a list until a later request finds them idle.

#include "platform/framework/LPeriodical.h"

#include <cstdint>
#include <functional>
#include <vector>

class Document;
class LThread;
class Zeph;
class ZephEvent;
class ZephTypeObject;
struct ZephEventData;
struct ZephScopeRecord;

class CallInMainThread final : public LPeriodical {
public:
    enum Kind : int16_t {
        kNone = 0,
        kDefineEventHandler = 1,
        kBubbleEvent = 2,
        kInvokeWindowHandler = 3,
        kCallStyle = 4,
        kCall = 5,
        kDefineWindowHandler = 6,
        kCallDebug = 7,
        kInvokeDocumentHandler = 8,
        kCallTimeout = 9,
        kResolveJavaScriptURL = 11,
        kBubbleEventOnDocument = 13,
        kInvokeObjectHandler = 14,
        kPerform = 100,  // browser work a script waits for (its modal dialogs)
    };

    // Made for one call of the document's scripts (null: no document to block); records itself
    // as the call that blocks the document.
    explicit CallInMainThread(Document* document);
    ~CallInMainThread() override;

    void Call(Zeph* engine, const char* text, int32_t line, const char* callID);
    void CallStyle(Zeph* engine, const char* text, int32_t line, const char* callID);
    void CallDebug(Zeph* engine, const char* text);
    // A handler of the window's event from a script for the window (for/event).
    void DefineWindowHandler(Zeph* engine, const char* name, const char* text);
    // A due timer of the page.
    void CallTimeout(Zeph* engine, uint32_t id);
    // Events: an element's handler from its ON... attribute (scope: the records from the
    // outermost ancestor to the element), the target and bubbling phase on a node and on the
    // document (their verdicts), a window handler, and a host object's handler.
    void DefineEventHandler(Zeph* engine, ZephTypeObject* target, const char* name, const char* text,
                            const std::vector<ZephScopeRecord>& scope);
    int32_t BubbleEvent(Zeph* engine, ZephTypeObject* target, const char* name, ZephEvent* event, int32_t userAction,
                        bool domOnly);
    int32_t BubbleEventOnDocument(Zeph* engine, const char* name, ZephEvent* event, int32_t userAction, bool domOnly);
    void InvokeWindowHandler(Zeph* engine, const char* name, const ZephEventData* data);
    void InvokeObjectHandler(Zeph* engine, ZephTypeObject* object, const char* name);
    // A handler of the document object (its listeners and its handler property).
    void InvokeDocumentHandler(Zeph* engine, const char* name);
    // The result's length; *result points at the engine's text (valid until its next collection).
    int32_t ResolveJavaScriptURL(Zeph* engine, const char* text, const char16_t** result, int32_t userAction);
    // Any other work that must happen on the main thread while the script waits. The work is
    // kept by value and must hold what it uses: a caller whose thread is deleted meanwhile is
    // unwound while the work may still run.
    void Perform(const std::function<void()>& work);

    // The main thread's pass: makes the stored call and lets its caller go on.
    void SpendTime(const EventRecord& inMacEvent) override;
    // Cancels a call not made yet (its caller goes on with no result): the document's page is
    // going away.
    void Abort();

    Document* GetDocument() const { return mDocument; }
    Kind GetKind() const { return mKind; }

    // Requests finished and not yet deleted (for tests).
    static int32_t CountFinished();
    // Deletes every finished request that is idle (at the end of the program).
    static void DeleteFinished();

    // Whether script calls of the document must be carried to the main thread: only off the
    // main thread, for a document marked so (a page whose scripts must not run on the parser's
    // thread).
    static bool NeedsMainThread(Document& document);

private:
    // unperformed: the result when the call is never made (the page went first).
    int32_t Carry(Kind kind, std::function<int32_t()> call, int32_t unperformed = 0);
    // Lets the waiting caller go on and detaches the request.
    void Resume();
    void DeleteSelf();

    Document* mDocument;  // not owned; null once detached
    Kind mKind = kNone;
    int16_t mBusy = 0;  // calls of this object in progress: deleted only at 0
    std::function<int32_t()> mCall;
    LThread* mWaiting = nullptr;  // the suspended caller
    bool mRunning = false;        // the main thread is making the call
    int32_t mResult = 0;
};
