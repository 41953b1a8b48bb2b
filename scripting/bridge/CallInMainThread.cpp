/*
 * Carries script engine calls from other threads to the main thread and hands their results back.
 * A caller's request goes through Carry, which stores the call as a closure, starts the repeater
 * and suspends the calling thread; SpendTime then makes the call on the main thread and resumes
 * the caller. On the main thread Carry makes the call directly. While it is pending, a request is
 * recorded in its document's script state as the blocked call, and Abort can end the wait early.
 * Finished requests collect in a shared list and are deleted only when a later request is
 * constructed or DeleteFinished runs.
 */
#include "scripting/bridge/CallInMainThread.h"

#include "document/controller/Document.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/DebugOutput.h"
#include "scripting/bridge/ScriptState.h"
#include "zeph/Zeph.h"
#include "zeph/host/ZephEvent.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The verdict of an event call that was never made: no handler ran.
constexpr int32_t kCarriedNothingRan = 4;

// Finished requests, deleted by a later construction once no call of theirs is in progress.
std::vector<CallInMainThread*> sDelete;

// A null call clears the record. A second request replaces the first after the message and the
// beep, so the state holds the latest one only.
void RecordBlockedCall(Document* document, CallInMainThread* call) {
    if (document == nullptr) return;
    ScriptState& state = StateOf(*document);
    if (call != nullptr && state.blockedCall != nullptr) {
        std::fputs("Document::SetBlockedJSCall() - mBlockedJSCall already defined\n", stderr);
        SysBeep(1);
    }
    state.blockedCall = call;
}

}  // namespace

CallInMainThread::CallInMainThread(Document* document) : mDocument(document) {
    // Walking from the end keeps the erase from shifting entries not yet visited: with four
    // entries, erasing index 2 moves only index 3, already seen.
    for (size_t i = sDelete.size(); i-- > 0;) {
        if (sDelete[i]->mBusy <= 0) {
            CallInMainThread* finished = sDelete[i];
            sDelete.erase(sDelete.begin() + long(i));
            delete finished;
        }
    }
    RecordBlockedCall(mDocument, this);
}

CallInMainThread::~CallInMainThread() = default;

// Includes requests that are listed but still busy, such as one aborted while its call runs.
int32_t CallInMainThread::CountFinished() { return int32_t(sDelete.size()); }

void CallInMainThread::DeleteFinished() {
    std::erase_if(sDelete, [](CallInMainThread* call) {
        if (call->mBusy > 0) return false;
        delete call;
        return true;
    });
}

bool CallInMainThread::NeedsMainThread(Document& document) {
    // The main thread can make the call itself, and without a current thread there is nothing to
    // suspend.
    if (LThread::InMainThread() || LThread::GetCurrentThread() == nullptr) return false;
    if (!document.IsAlive() || document.GetScriptState() == nullptr) return false;
    return StateOf(document).mainThreadCalls;
}

// The result is unperformed unless the call is made. For a waiting caller mBusy goes to 1 here, to
// 2 while SpendTime makes the call, and back to 0 when both are done; above 0 the request is not
// deleted.
int32_t CallInMainThread::Carry(Kind kind, std::function<int32_t()> call, int32_t unperformed) {
    // Whatever way the caller leaves (also unwound when its thread is deleted while it waits),
    // the request is done with it and resumes nobody.
    struct Done {
        CallInMainThread& request;
        ~Done() {
            request.mWaiting = nullptr;
            --request.mBusy;
            request.DeleteSelf();
        }
    };
    ++mBusy;
    // Set before the wait, because Abort drops the call without touching mResult.
    mResult = unperformed;
    Done done{*this};
    LThread* current = LThread::GetCurrentThread();
    if (current != nullptr && !LThread::InMainThread()) {
        mKind = kind;
        mCall = std::move(call);
        // Must be set before the suspend: the loop below ends only when Resume clears it, so a
        // thread woken for some other reason suspends again.
        mWaiting = current;
        StartRepeating();
        while (mWaiting == current) current->Suspend();
    } else {
        mResult = call();
    }
    return mResult;
}

// The stored call keeps copies of its texts: a caller whose thread is deleted while it waits
// takes its own with it.
void CallInMainThread::Call(Zeph* engine, const char* text, int32_t line, const char* callID) {
    // hasID keeps a null callID apart from an empty one, so the engine gets null again and not an
    // empty text.
    Carry(kCall, [engine, script = std::string(text), line, id = std::string(callID != nullptr ? callID : ""),
                  hasID = callID != nullptr] {
        engine->Call(script.c_str(), line, 0, hasID ? id.c_str() : nullptr);
        return 0;
    });
}

void CallInMainThread::CallStyle(Zeph* engine, const char* text, int32_t line, const char* callID) {
    Carry(kCallStyle, [engine, script = std::string(text), line, id = std::string(callID != nullptr ? callID : ""),
                       hasID = callID != nullptr] {
        engine->callStyle(script.c_str(), line, 0, hasID ? id.c_str() : nullptr);
        return 0;
    });
}

void CallInMainThread::CallDebug(Zeph* engine, const char* text) {
    Carry(kCallDebug, [engine, script = std::string(text)] {
        engine->callDebug(script.c_str(), nullptr);
        return 0;
    });
}

void CallInMainThread::DefineWindowHandler(Zeph* engine, const char* name, const char* text) {
    Carry(kDefineWindowHandler, [engine, handler = std::string(name), script = std::string(text)] {
        engine->defineWindowHandler(handler.c_str(), script.c_str(), -1, 0);
        return 0;
    });
}

void CallInMainThread::CallTimeout(Zeph* engine, uint32_t id) {
    Carry(kCallTimeout, [engine, id] {
        engine->callTimeout(id);
        return 0;
    });
}

// The scope records are copied along with the texts, but the target and the engine are held as
// plain pointers and must outlive the wait.
void CallInMainThread::DefineEventHandler(Zeph* engine, ZephTypeObject* target, const char* name, const char* text,
                                          const std::vector<ZephScopeRecord>& scope) {
    Carry(kDefineEventHandler, [engine, target, handler = std::string(name), script = std::string(text), scope] {
        engine->defineEventHandler(target, handler.c_str(), script.c_str(), -1, -1, scope.data(),
                                   int32_t(scope.size()));
        return 0;
    });
}

// Returns the engine's verdict, or 4 when Abort drops the request before the call starts.
int32_t CallInMainThread::BubbleEvent(Zeph* engine, ZephTypeObject* target, const char* name, ZephEvent* event,
                                      int32_t userAction, bool domOnly) {
    return Carry(
        kBubbleEvent,
        [engine, target, handler = std::string(name), event, userAction, domOnly] {
            return engine->bubbleEvent(target, handler.c_str(), event, userAction, domOnly);
        },
        kCarriedNothingRan);
}

int32_t CallInMainThread::BubbleEventOnDocument(Zeph* engine, const char* name, ZephEvent* event, int32_t userAction,
                                                bool domOnly) {
    return Carry(
        kBubbleEventOnDocument,
        [engine, handler = std::string(name), event, userAction, domOnly] {
            return engine->bubbleEventOnDocument(handler.c_str(), event, userAction, domOnly);
        },
        kCarriedNothingRan);
}

void CallInMainThread::InvokeWindowHandler(Zeph* engine, const char* name, const ZephEventData* data) {
    // The copy lives in the closure; an empty optional passes null on to the handler.
    std::optional<ZephEventData> copy;
    if (data != nullptr) copy = *data;
    Carry(kInvokeWindowHandler, [engine, handler = std::string(name), copy] {
        engine->invokeWindowHandler(handler.c_str(), copy ? &*copy : nullptr);
        return 0;
    });
}

void CallInMainThread::InvokeObjectHandler(Zeph* engine, ZephTypeObject* object, const char* name) {
    Carry(kInvokeObjectHandler, [engine, object, handler = std::string(name)] {
        engine->invokeObjectHandler(object, handler.c_str());
        return 0;
    });
}

void CallInMainThread::InvokeDocumentHandler(Zeph* engine, const char* name) {
    Carry(kInvokeDocumentHandler, [engine, handler = std::string(name)] {
        engine->invokeDocumentHandler(handler.c_str(), false);
        return 0;
    });
}

int32_t CallInMainThread::ResolveJavaScriptURL(Zeph* engine, const char* text, const char16_t** result,
                                               int32_t userAction) {
    // Shared with the closure, so the engine still has a valid place to write if the caller's
    // thread is deleted during the call.
    auto out = std::make_shared<const char16_t*>(nullptr);
    const int32_t length = Carry(kResolveJavaScriptURL, [engine, script = std::string(text), out, userAction] {
        return engine->resolveJavaScriptURL(script.c_str(), out.get(), -1, 0, userAction);
    });
    *result = length > 0 ? *out : nullptr;
    // Length and text agree: a length of 0 or less, or a null text, gives null and 0.
    return *result != nullptr ? length : 0;
}

void CallInMainThread::Perform(const std::function<void()>& work) {
    Carry(kPerform, [work] {
        work();
        return 0;
    });
}

void CallInMainThread::SpendTime(const EventRecord&) {
    // One firing is enough for one call, so the repeater stops before the call, which may itself
    // take long.
    StopRepeating();
    StopIdling();
    if (mWaiting == nullptr || mRunning || !LThread::InMainThread()) return;
    // Holds the request through the call even if the caller goes away meanwhile and its own count
    // is dropped.
    ++mBusy;
    mRunning = true;
    // Moved into a local, so the closure and its copied texts last until the call returns.
    std::function<int32_t()> call = std::move(mCall);
    mCall = nullptr;
    if (mKind != kNone && call) mResult = call();
    mKind = kNone;
    mRunning = false;
    --mBusy;
    Resume();
}

// Before the call starts, this drops it and wakes the caller, which returns the value Carry
// preset.
void CallInMainThread::Abort() {
    // A call being made goes on to its end (its caller's data is in use): the caller is
    // resumed when it returns.
    if (mRunning) {
        // Only detaches the request from its document and lists it; SpendTime still holds mBusy.
        DeleteSelf();
        return;
    }
    mCall = nullptr;
    mKind = kNone;
    Resume();
}

void CallInMainThread::Resume() {
    // Clearing mWaiting before the thread resumes is what lets the loop in Carry end. It is null
    // here if the caller was unwound, and then nobody is resumed.
    LThread* waiting = mWaiting;
    mWaiting = nullptr;
    DeleteSelf();
    if (waiting != nullptr && waiting->IsSuspended()) waiting->Resume();
}

// Deletes nothing itself: it detaches the request and lists it for later. It can run several times
// for one request, from Abort, Resume and the end of Carry, so each step tolerates a repeat.
void CallInMainThread::DeleteSelf() {
    if (mDocument != nullptr) {
        // Another request may have taken the record since, and that one must stay.
        if (mDocument->GetScriptState() != nullptr && StateOf(*mDocument).blockedCall == this)
            RecordBlockedCall(mDocument, nullptr);
        mDocument = nullptr;
    }
    // Listed once only, since a second entry would lead to a double delete.
    if (std::find(sDelete.begin(), sDelete.end(), this) == sDelete.end()) sDelete.push_back(this);
    StopRepeating();
    StopIdling();
}
