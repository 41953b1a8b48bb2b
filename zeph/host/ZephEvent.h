#pragma once

// Events as scripts see them: the Event object the browser's record is turned into, the event
// targets (the window, every node wrapper) with the listeners addEventListener and
// attachEvent register for the capturing and the bubbling phase, and the methods of both. The
// order in which the browser drives a dispatch through them is the engine's event entry
// points (Zeph::beginEvent ... Zeph::endEvent, zeph/host/ZephEventDispatch.cpp).

#include "zeph/ZephFunction.h"
#include "zeph/ZephTypeObject.h"

#include <cstdint>
#include <list>
#include <string>

// Prototype slots of the Event objects and of the event targets (the window's and the nodes'
// addEventListener stand on the latter, from which the Node prototype inherits).
enum : int32_t {
    kProtoMutationEvent = 11,
    kProtoEvent = 12,
    kProtoEventTarget = 13,
};

// What the browser knows of one event; zero unless set, button and keyCode negative when the
// event is not a mouse or a key event.
struct ZephEventData {
    int32_t modifiers = 0;  // 1 alt (option), 2 ctrl, 4 shift, 8 meta (command)
    int32_t clientX = 0, clientY = 0;
    int32_t pageX = 0, pageY = 0;
    int32_t screenX = 0, screenY = 0;
    int32_t x = 0, y = 0;  // also layerX, layerY
    int32_t offsetX = 0, offsetY = 0;
    int16_t button = -1;  // 0 left, 1 middle, 2 right
    int32_t keyCode = -1;
    uint16_t charCode = 0;
    int32_t detail = 0;  // the click count of a mouse event, the steps of a wheel turn
    ZephTypeObject* relatedTarget = nullptr;
    ZephTypeObject* fromElement = nullptr;
    ZephTypeObject* toElement = nullptr;
};

// One record of a handler's scope: a node (by reference and DOMType) and its wrapper, if made.
struct ZephScopeRecord {
    int32_t nodeRef = -2;
    int32_t domType = 0;
    ZephTypeObject* wrapper = nullptr;
};

class ZephEvent;

class ZephEventTarget : public ZephTypeObject {
public:
    ZephEventTarget(Zeph* engine, ZephTypeObject* prototype) : ZephTypeObject(engine, prototype) {}
    ~ZephEventTarget() override;

    bool isEventTarget() override { return true; }
    // The value a handler of the name is read from: what Get gives, less anything that can
    // never be called (a document's named elements, looked up by a walk of its tree).
    virtual ZephValue handlerValue(const char* name) { return Get(name); }

    // Names with a leading "on" are taken without it. Adding a listener already there does
    // nothing; the newest listener of a name runs first.
    void addEventListener(const char* name, ZephTypeObject* listener, bool capture);
    // During a call of its name's listeners a removed listener is only marked (it is skipped).
    void removeEventListener(const char* name, ZephTypeObject* listener, bool capture);
    // Runs the listeners of one phase with the event; a listener's exception is reported and
    // the next listener runs. A second call for the same name and phase while the first runs
    // does nothing (warning 3).
    void callEventHandler(const char* name, ZephEvent* event, bool capture);
    // 1: bubbling listeners of the name exist, 2: capturing ones.
    int32_t hasEventHandler(const char* name) const;
    void removeAllListeners();

protected:
    void gcMarkReferences() override;

private:
    struct Listener {
        ZephTypeObject* object;
        bool removed = false;
    };
    struct NameRecord {
        std::string name;
        std::list<Listener> listeners;  // newest first
        bool inUse = false;
        bool removalPending = false;
    };
    using NameList = std::list<NameRecord>;
    static NameList::iterator find(NameList& list, const std::string& name);

    NameList mBubbling;
    NameList mCapturing;
};

class ZephEvent final : public ZephTypeObject {
public:
    // Builds the Event's properties (target, type, timeStamp, the mouse and key values of
    // data); the name is taken without a leading "on".
    ZephEvent(Zeph* engine, ZephTypeObject* target, const char* name, const ZephEventData* data);

    // The dispatcher moves on to another object: currentTarget and eventPhase (1 capturing, 2
    // at the target, 3 bubbling).
    void update(ZephTypeObject* currentTarget, bool bubbling);
    // Whether a handler stopped the propagation (cancelBubble, as scripts may set it).
    bool stopPropagation();
    void setStopPropagation();
    void setStopImmediatePropagation();
    void setDefaultPrevented() { mDefaultPrevented = true; }
    bool isDefaultPrevented() const { return mDefaultPrevented; }
    bool isImmediateStop() const { return mImmediateStop; }

private:
    bool mDefaultPrevented = false;
    bool mImmediateStop = false;
};

// stopPropagation, preventDefault, getPreventDefault / isDefaultPrevented,
// stopImmediatePropagation on the Event prototype.
class ZephEventFunction final : public ZephFunction {
public:
    ZephEventFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};

// addEventListener, removeEventListener, attachEvent, detachEvent.
class ZephEventTargetFunction final : public ZephFunction {
public:
    ZephEventTargetFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};

namespace ZephEvents {

// A handler's or listener's exception (or another error it left) is reported (window.onerror
// first) and the error state cleared for what runs next.
void reportError();
// The event name of a handler or listener name: "onclick" gives "click".
std::string normalizeName(const char* name);
// The Event and event-target prototypes with their methods (attachEvent and detachEvent only
// with the engine's compatibility bit 0); the event target's prototype is the Object's.
void createPrototypes(Zeph& engine);
// The event-target methods on an object that is not made from the event-target prototype
// (the window).
void putTargetMethods(Zeph& engine, ZephTypeObject* object);

// Handler properties (onclick, onload, ...): an ON... attribute's handler and a function a
// script assigns are the same ordinary property, named by the lower-case handler name. Host
// objects that define their own properties (HTML element wrappers) leave these names alone
// and read them through here.
// The callable handler of that name, or null (a pending error while reading counts as none).
ZephTypeObject* handlerOf(ZephTypeObject* target, const char* name);
void setHandler(ZephTypeObject* target, const char* name, ZephValue handler);

}  // namespace ZephEvents
