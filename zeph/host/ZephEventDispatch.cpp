// The engine's event entry points: the browser turns a user's or the document's event into
// calls of the handlers and listeners of the target, its ancestors and the document, and
// installs the handlers of ON... attributes.

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephEvent.h"

#include <string>
#include <vector>

namespace {

// Every entry point runs as its engine's, outside any call id of the caller.
class StEventEntry {
public:
    // setActiveDocument and setCallID each hand back the value they replace, so the initialisers
    // both switch to the new state and save the old one. The members are declared in the same
    // order, so the engine is switched first and the call id after it.
    explicit StEventEntry(Zeph* engine)
        : mPreviousEngine(ZephControl::setActiveDocument(engine)), mPreviousCallID(ZephControl::setCallID(nullptr)) {}
    // Restores in the opposite order to the constructor. Because each entry keeps its own saved
    // pair, entries can nest: an inner one gives back the outer one's engine and call id, not
    // null.
    ~StEventEntry() {
        ZephControl::setCallID(mPreviousCallID);
        ZephControl::setActiveDocument(mPreviousEngine);
    }
    StEventEntry(const StEventEntry&) = delete;
    StEventEntry& operator=(const StEventEntry&) = delete;

private:
    Zeph* mPreviousEngine;
    // Only the pointer is kept, so the caller's text has to outlive the entry.
    const char* mPreviousCallID;
};

// The user-action word while handlers run.
class StUserAction {
public:
    // Sets the word for the lifetime of the object and puts the old one back afterwards. With 0
    // outside and 5 passed in, handlers see 5, and 0 returns when the scope ends, on early returns
    // too.
    explicit StUserAction(int32_t flags) : mPrevious(ZephControl::uaCallFlags) { ZephControl::uaCallFlags = flags; }
    ~StUserAction() { ZephControl::uaCallFlags = mPrevious; }
    StUserAction(const StUserAction&) = delete;
    StUserAction& operator=(const StUserAction&) = delete;

private:
    int32_t mPrevious;
};

// The runs opened by beginEvent, with the context each pushed, until their endEvent.
struct EventRunRecord {
    Zeph* engine;
    // Still on the context stack while the record exists; CloseEventRun takes it off. It may be
    // null, which CloseEventRun accepts.
    ZephContext* context;
};
// One list for all engines, made on first use. A record owns nothing; it lets endEvent find the
// context that an earlier beginEvent pushed.
std::vector<EventRunRecord>& OpenEventRuns() {
    static std::vector<EventRunRecord> runs;
    return runs;
}

// A run of an entry point: the engine counts as running and a global-scope context is on the
// stack.
ZephContext* OpenEventRun(Zeph* engine) {
    // While runDepth is 1 or more, beginEvent, hasEventHandler and the invoke functions refuse to
    // start. Every path that opens a run must therefore close it, or the engine goes on refusing
    // them.
    ++engine->runDepth;
    ++Zeph::anyActive;
    ++Zeph::activeOnThisThread;
    auto* context = new ZephContext(engine, engine->globalObject, engine->globalObject, prDontDelete);
    if (context) context->pushScope(engine->globalObject);
    ZephContexts::pushContext(context);
    return context;
}

// The counterpart of OpenEventRun. All three counters go down here exactly as they went up there,
// whether or not a context was made.
void CloseEventRun(Zeph* engine, ZephContext* context) {
    if (context) ZephContexts::removeContext(context);
    --engine->runDepth;
    --Zeph::anyActive;
    --Zeph::activeOnThisThread;
}

// Before each call: no stale error, no line offset of an earlier text, a fresh run-time limit.
void PrepareHandlerCall(Zeph* engine) {
    ZephErrors::resetError();
    engine->lineOffset = -1;
    engine->initTimeoutTime();
}

// Passes the event as the single argument. An error raised by the handler stays pending, so the
// caller has to look at ZephErrors before it trusts the returned value.
ZephValue CallHandler(Zeph* engine, ZephTypeObject* handler, ZephTypeObject* thisObject, ZephEvent* event) {
    ZephList arguments(engine);
    arguments.addValue(event);
    // No scope object of the call's own: the handler sees the scopes it was made in.
    return handler->Call(&arguments, thisObject, nullptr);
}

// The isEventTarget test is what makes the static_cast valid. Null and objects without listeners
// both give nullptr, which callers take as "no listeners to run".
ZephEventTarget* TargetOf(ZephTypeObject* object) {
    return object && object->isEventTarget() ? static_cast<ZephEventTarget*>(object) : nullptr;
}

}  // namespace

// Compiles the text of an attribute into a function with one parameter, event, and stores it as
// the target's handler. The records run from the outermost element to the target, which must be
// the last. For a button in a form, the records form, button give the push order window, document,
// form, button, so a name is looked for on the button first and on the window last.
void Zeph::defineEventHandler(ZephTypeObject* target, const char* name, const char* text, int32_t line, int32_t column,
                              const ZephScopeRecord* scope, int32_t count) {
    // The count is tested before the last record is read, so an empty scope never indexes the
    // array. A scope that does not end at the target is refused with a warning and installs
    // nothing.
    if (!scope || count < 1 || scope[count - 1].wrapper != target) {
        ZephErrors::messageRuntimeWarning(4, name);
        return;
    }
    if (!target || !name || !text) return;
    StEventEntry entry(this);
    // The scope chain is searched from the element outward: pushed from the window inward.
    ZephContext scratch(this, nullptr, nullptr, prDontDelete);
    scratch.pushScope(globalObject);
    if (document) scratch.pushScope(document);
    for (int32_t i = 0; i < count; ++i) {
        const ZephValue wrapper = ZephNode::createNode(this, scope[i].nodeRef, scope[i].domType, scope[i].wrapper);
        scratch.pushScope(wrapper.asObject());
    }
    static const std::vector<std::string> kParameters{"event"};
    // scratch is a local of this call, so its address must not be used once the function has
    // returned.
    if (auto* handler =
            new ZephNativeFunction(this, name, kParameters, text, true, line, column, nullptr, &scratch, false))
        ZephEvents::setHandler(target, name, handler);
}

// Bit 1 stands for a handler set on the target; the listener bits come from the target's own
// hasEventHandler and are or-ed in. During a run the answer is 0 with a warning, so 0 then does
// not mean that nothing is installed.
int32_t Zeph::hasEventHandler(ZephTypeObject* target, const char* name, bool listenersOnly) {
    if (runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "hasEventHandler");
        return 0;
    }
    if (!target || !name) return 0;
    StEventEntry entry(this);
    int32_t bits = 0;
    if (!listenersOnly && ZephEvents::handlerOf(target, name)) bits |= 1;
    if (ZephEventTarget* eventTarget = TargetOf(target)) bits |= eventTarget->hasEventHandler(name);
    return bits;
}

int32_t Zeph::hasEventHandlerForDocument(const char* name, bool listenersOnly) {
    return document ? hasEventHandler(document, name, listenersOnly) : 0;
}

// Returns null after reporting an error if the event could not be made. On success the event also
// becomes the window's "event" property, hidden from for-in loops, and endEvent does not clear it.
ZephEvent* Zeph::createEventObject(const char* name, ZephTypeObject* target, const ZephEventData* data) {
    auto* event = new ZephEvent(this, target, name, data);
    if (!event || ZephErrors::isError()) {
        ZephErrors::messageRuntimeError(1);
        return nullptr;
    }
    // The window's event is the current one.
    if (ZephTypeObject* holder = getGlobalPredefObject()) holder->Put("event", event, prDontEnum, true);
    return event;
}

// Opens a run that stays open after the return: the entry state is restored, but the counters and
// the context remain for the captureEvent and bubbleEvent calls that follow. Each non-null result
// needs one endEvent. A null result needs none, since the run was either refused or already
// closed.
ZephEvent* Zeph::beginEvent(ZephTypeObject* target, const char* name, const ZephEventData* data) {
    if (runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "beginEvent");
        return nullptr;
    }
    StEventEntry entry(this);
    ZephContext* context = OpenEventRun(this);
    ZephEvent* event = createEventObject(name, target, data);
    if (!event) {
        CloseEventRun(this, context);
        return nullptr;
    }
    // The lock holds the event across the separate calls of the browser; endEvent releases it.
    ZephControl::gcLock(event);
    OpenEventRuns().push_back({this, context});
    return event;
}

void Zeph::captureEventOnDocument(const char* name, ZephEvent* event, int32_t uaFlags) {
    if (document) captureEvent(document, name, event, uaFlags);
}

// The capture step for one target: it runs capturing listeners and no ON handler, and has no
// result. The event is updated first so that it describes this target during the call.
void Zeph::captureEvent(ZephTypeObject* target, const char* name, ZephEvent* event, int32_t uaFlags) {
    ZephEventTarget* eventTarget = TargetOf(target);
    if (!eventTarget || !event) return;
    StEventEntry entry(this);
    StUserAction action(uaFlags);
    PrepareHandlerCall(this);
    event->update(target, false);
    eventTarget->callEventHandler(name, event, true);
}

// The bubble step for one target: first its ON handler, then its bubbling listeners. The result is
// 0 for a false verdict, 1 for a true one, 2 for an undefined one, and 4 when no handler ran or
// the handler ended in an error. A handler that sets event.returnValue to true and returns false
// gives 1; one that returns nothing gives 2.
int32_t Zeph::bubbleEvent(ZephTypeObject* target, const char* name, ZephEvent* event, int32_t uaFlags,
                          bool listenersOnly) {
    if (!event || !target) return 4;
    StEventEntry entry(this);
    StUserAction action(uaFlags);
    PrepareHandlerCall(this);
    event->update(target, true);
    int32_t result = 4;
    if (!listenersOnly) {
        if (ZephTypeObject* handler = ZephEvents::handlerOf(target, name)) {
            const ZephValue returned = CallHandler(this, handler, target, event);
            if (ZephErrors::isError()) {
                ZephEvents::reportError();
            } else {
                // A returnValue the handler set wins over what it returned, and goes with this
                // handler: the next one starts without it.
                ZephValue verdict = event->Get("returnValue");
                if (verdict && verdict.getType() != zeUndefined)
                    event->Delete("returnValue");
                else
                    verdict = returned;
                if (!verdict || verdict.getType() == zeUndefined) {
                    result = 2;
                } else {
                    const bool yes = verdict.toBoolValue();
                    // Converting the verdict can itself raise an error; that counts as no verdict.
                    result = ZephErrors::isError() ? 2 : yes ? 1 : 0;
                }
            }
        }
    }
    if (ZephEventTarget* eventTarget = TargetOf(target)) {
        // A second preparation, so that listeners start without the handler's error and with their
        // own full time limit. They run even if the handler failed, and result is left as the
        // handler set it.
        PrepareHandlerCall(this);
        eventTarget->callEventHandler(name, event, false);
    }
    ZephErrors::resetError();
    return result;
}

int32_t Zeph::bubbleEventOnDocument(const char* name, ZephEvent* event, int32_t uaFlags, bool listenersOnly) {
    return document ? bubbleEvent(document, name, event, uaFlags, listenersOnly) : 4;
}

// Closes this engine's open run, and does nothing if there is none. A null event still closes the
// run and only skips the unlock.
void Zeph::endEvent(ZephEvent* event) {
    std::vector<EventRunRecord>& runs = OpenEventRuns();
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->engine != this) continue;
        // The context is copied out before erase, which makes the iterator invalid; the loop is
        // left right after for the same reason.
        ZephContext* context = it->context;
        runs.erase(it);
        if (event) ZephControl::gcUnlock(event);
        CloseEventRun(this, context);
        // Collection comes last, when the event is unlocked and the context is off the stack.
        ZephControl::collectAfterRun();
        return;
    }
}

// A complete run on the document in one call: capturing listeners, the ON handler, then bubbling
// listeners, with the user-action word at 0. It is refused while another run is open.
void Zeph::invokeDocumentHandler(const char* name, bool listenersOnly) {
    if (!document || !name) return;
    if (runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "invokeDocumentHandler");
        return;
    }
    StEventEntry entry(this);
    StUserAction action(0);
    ZephContext* context = OpenEventRun(this);
    PrepareHandlerCall(this);
    // If no event can be made, the handlers are skipped, but the run is still closed below.
    if (ZephEvent* event = createEventObject(name, document, nullptr)) {
        ZephControl::gcLock(event);
        ZephEventTarget* eventTarget = TargetOf(document);
        if (eventTarget) {
            event->update(document, false);
            eventTarget->callEventHandler(name, event, true);
        }
        event->update(document, true);
        if (!listenersOnly) {
            ZephErrors::resetError();
            if (ZephTypeObject* handler = ZephEvents::handlerOf(document, name)) {
                CallHandler(this, handler, document, event);
                if (ZephErrors::isError())
                    ZephEvents::reportError();
                else
                    event->Delete("returnValue");
            }
        }
        if (eventTarget) {
            ZephErrors::resetError();
            eventTarget->callEventHandler(name, event, false);
        }
        ZephControl::gcUnlock(event);
    }
    ZephErrors::resetError();
    CloseEventRun(this, context);
    ZephControl::collectAfterRun();
}

// The same sequence for any object, with event data from the caller. Targets that take no
// listeners skip both listener steps, and their ON handler can still run.
void Zeph::invokeObjectHandler(ZephTypeObject* target, const char* name, const ZephEventData* data) {
    if (runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "invokeObjectHandler");
        return;
    }
    if (!name || !target) return;
    StEventEntry entry(this);
    ZephContext* context = OpenEventRun(this);
    PrepareHandlerCall(this);
    if (ZephEvent* event = createEventObject(name, target, data)) {
        ZephControl::gcLock(event);
        ZephEventTarget* eventTarget = TargetOf(target);
        if (eventTarget) {
            event->update(target, false);
            eventTarget->callEventHandler(name, event, true);
            ZephErrors::resetError();
        }
        event->update(target, true);
        if (ZephTypeObject* handler = ZephEvents::handlerOf(target, name)) {
            CallHandler(this, handler, globalObject, event);
            ZephEvents::reportError();
        }
        if (eventTarget) {
            ZephErrors::resetError();
            eventTarget->callEventHandler(name, event, false);
        }
        ZephControl::gcUnlock(event);
    }
    ZephErrors::resetError();
    CloseEventRun(this, context);
    ZephControl::collectAfterRun();
}

void Zeph::invokeWindowHandler(const char* name, const ZephEventData* data) {
    invokeObjectHandler(globalObject, name, data);
}
