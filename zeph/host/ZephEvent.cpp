/*
 * Turns a browser event record into a script-visible object, keeps listeners per name and phase,
 * and exposes both to scripts through native functions on prototypes. Registration arrives through
 * the target functions, which convert script arguments and edit one of two lists. Dispatch walks
 * one record of such a list, passing the same event object to every callable listener, and the
 * flags and properties those listeners leave on the event tell the dispatcher whether to go on.
 * Errors from listeners are reported and cleared between calls. The prototypes have to be created
 * before events are built if events are to inherit the methods.
 */
#include "zeph/host/ZephEvent.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephDate.h"
#include "zeph/ZephDateTime.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"

#include <cstring>

namespace {

// Set by the event constructor and tested by ZephEventFunction::Call before it casts its this
// object, so the two have to agree.
constexpr int32_t kEventClass = 92;
// Properties with these attributes stay out of enumeration but can still be assigned by scripts;
// cancelBubble relies on that.
constexpr int32_t kHidden = prDontEnum;
constexpr int32_t kFixed = prReadOnly | prDontEnum;

enum : int32_t { kFnStopPropagation = 0, kFnPreventDefault = 1, kFnGetPreventDefault = 2, kFnStopImmediate = 3 };
// The values have to stay contiguous, from add to detach, because ZephEventTargetFunction::Call
// checks its id as a range.
enum : int32_t { kFnAddListener = 0, kFnRemoveListener = 1, kFnAttachEvent = 2, kFnDetachEvent = 3 };

}  // namespace

// Returns at once when nothing is pending, so callers can run it after every script call without
// testing first.
void ZephEvents::reportError() {
    if (!ZephErrors::isError()) return;
    ZephTypeCompletion* completion = nullptr;
    ZephErrors::displayException(completion, true, true);
    // Without the reset, the next isError test would take this old error for one of its own and
    // skip a listener that did nothing wrong.
    ZephErrors::resetError();
}

// ---- Event targets ----------------------------------------------------------------------------

std::string ZephEvents::normalizeName(const char* name) {
    // A null name becomes the empty string. The second character is read only after the first
    // matched, so an empty name is not read past its terminator.
    if (!name) return {};
    // Registration, removal, dispatch and queries all pass through here, so "onclick" and "click"
    // meet in one record. The prefix is cut from any name that has it: "online" is kept as "line",
    // and is found again because lookups cut it too.
    if (name[0] == 'o' && name[1] == 'n') return name + 2;
    return name;
}

// Only the list entries go; the listener objects are not deleted here, as the lists merely point
// at them.
ZephEventTarget::~ZephEventTarget() { removeAllListeners(); }

ZephEventTarget::NameList::iterator ZephEventTarget::find(NameList& list, const std::string& name) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->name == name) return it;
    }
    return list.end();
}

// The two phases are separate lists, so one object may be registered once for each phase under the
// same name.
void ZephEventTarget::addEventListener(const char* name, ZephTypeObject* listener, bool capture) {
    if (!name || !listener) return;
    NameList& list = capture ? mCapturing : mBubbling;
    const std::string event = ZephEvents::normalizeName(name);
    auto record = find(list, event);
    if (record == list.end()) {
        list.push_front(NameRecord{event, {}, false, false});
        record = list.begin();
    }
    // Identity of the object decides what a duplicate is. The existing entry keeps its place in
    // the order, even when it had been marked as removed.
    for (Listener& present : record->listeners) {
        if (present.object == listener) {
            // Removed during the current call of its listeners and added again: it stays.
            present.removed = false;
            return;
        }
    }
    record->listeners.push_front(Listener{listener, false});
}

// The capture flag has to match the one used to register, since only that phase's list is
// searched.
void ZephEventTarget::removeEventListener(const char* name, ZephTypeObject* listener, bool capture) {
    if (!name || !listener) return;
    NameList& list = capture ? mCapturing : mBubbling;
    auto record = find(list, ZephEvents::normalizeName(name));
    if (record == list.end()) return;
    for (auto it = record->listeners.begin(); it != record->listeners.end(); ++it) {
        if (it->object != listener || it->removed) continue;
        // Erasing here would invalidate the iterator callEventHandler is standing on, so the entry
        // is marked and the walk's end does the erasing.
        if (record->inUse) {
            it->removed = true;
            record->removalPending = true;
            return;
        }
        record->listeners.erase(it);
        // Empty records are dropped, so outside a running call a record that exists has at least
        // one listener.
        if (record->listeners.empty()) list.erase(record);
        return;
    }
}

void ZephEventTarget::callEventHandler(const char* name, ZephEvent* event, bool capture) {
    if (!name || !event) return;
    NameList& list = capture ? mCapturing : mBubbling;
    auto record = find(list, ZephEvents::normalizeName(name));
    if (record == list.end()) return;
    // The guard belongs to one record: a listener for "click" may still dispatch "focus" on this
    // target, or "click" in the other phase.
    if (record->inUse) {
        ZephErrors::messageRuntimeWarning(3, "callEventHandler (inUse)");
        return;
    }
    // While this is set, removeEventListener leaves the record and its entries in place, and list
    // insertions do not move them. Every exit from the loop has to reach the reset below, or the
    // name would stay blocked for later dispatches.
    record->inUse = true;
    Zeph* engine = getEngine();
    // Listeners added meanwhile go to the head: the walk does not meet them.
    for (auto it = record->listeners.begin(); it != record->listeners.end(); ++it) {
        // Tested before each listener, so a stop requested by the first one keeps the second from
        // running. The flag is never cleared on an event, so later calls with the same event run
        // no listeners either.
        if (event->isImmediateStop()) break;
        if (it->removed) continue;
        ZephTypeObject* callee = it->object;
        // A listener that is not callable itself may carry a handleEvent method. It is looked up
        // at each dispatch, so a method assigned after registration is found.
        if (!callee->canCall()) {
            ZephValue method = callee->Get("handleEvent");
            if (ZephErrors::isError()) {
                ZephEvents::reportError();
                continue;
            }
            callee = method.asObject();
            if (!callee || !callee->canCall()) continue;
        }
        ZephList arguments(engine);
        arguments.addValue(event);
        // The callee runs with this event target as its this object, also when it is a handleEvent
        // method. Its return value is dropped, so returning false has no effect here.
        callee->Call(&arguments, this, nullptr);
        ZephEvents::reportError();
    }
    record->inUse = false;
    // Entries marked during the walk are erased only now, when no iterator points at them. One
    // that was marked and then added again has its mark cleared and survives.
    if (record->removalPending) {
        record->listeners.remove_if([](const Listener& listener) { return listener.removed; });
        if (record->listeners.empty())
            list.erase(record);
        else
            record->removalPending = false;
    }
}

// The two bits combine: listeners in both phases give 3, in neither 0. Entries marked for removal
// do not count, even while they are still in the list.
int32_t ZephEventTarget::hasEventHandler(const char* name) const {
    if (!name) return 0;
    const std::string event = ZephEvents::normalizeName(name);
    auto has = [&](const NameList& list) {
        for (const NameRecord& record : list) {
            if (record.name == event) {
                for (const Listener& listener : record.listeners) {
                    if (!listener.removed) return true;
                }
            }
        }
        return false;
    };
    return (has(mBubbling) ? 1 : 0) | (has(mCapturing) ? 2 : 0);
}

void ZephEventTarget::removeAllListeners() {
    mBubbling.clear();
    mCapturing.clear();
}

// The lists hold plain pointers, so this marking is what makes the collector see registered
// listeners as in use. A new field that holds an object needs marking here too.
void ZephEventTarget::gcMarkReferences() {
    ZephTypeObject::gcMarkReferences();
    for (const NameList* list : {&mBubbling, &mCapturing}) {
        for (const NameRecord& record : *list) {
            for (const Listener& listener : record.listeners) listener.object->gcMark();
        }
    }
}

// ---- Event objects ----------------------------------------------------------------------------

ZephEvent::ZephEvent(Zeph* engine, ZephTypeObject* target, const char* name, const ZephEventData* data)
    : ZephTypeObject(engine, engine->prototypes[kProtoEvent] ? engine->prototypes[kProtoEvent]
                                                             : engine->prototypes[kProtoObject]) {
    setClass(kEventClass);
    const ZephValue targetValue = target ? ZephValue(target) : ZephGlobals::globalNull;
    auto put = [&](const char* property, ZephValue value, int32_t attributes) {
        ZephTypeObject::Put(property, value, attributes, true);
    };
    auto number = [](int32_t value) { return ZephValue::number(value); };
    put("srcElement", targetValue, kFixed);
    put("target", targetValue, kFixed);
    put("currentTarget", targetValue, kFixed);
    // An event starts at its target, in agreement with the currentTarget just set; update changes
    // both as the dispatch moves.
    put("eventPhase", number(2), kFixed);
    put("type", ZephGlobals::getString(engine, ZephEvents::normalizeName(name).c_str()), kFixed);
    if (auto* stamp = new ZephDate(engine, engine->prototypes[kProtoDate], ZephValue::number(ZephDateTime::now())))
        put("timeStamp", stamp, kFixed);
    put("view", engine->globalObject ? ZephValue(engine->globalObject) : ZephGlobals::globalNull, kFixed);
    if (data) {
        put("modifiers", number(data->modifiers), kHidden);
        // The script properties are single bits of the mask: modifiers 5 is 1 + 4, giving altKey
        // and shiftKey true, ctrlKey and metaKey false.
        put("altKey", ZephValue::boolean(data->modifiers & 1), kHidden);
        put("ctrlKey", ZephValue::boolean(data->modifiers & 2), kHidden);
        put("shiftKey", ZephValue::boolean(data->modifiers & 4), kHidden);
        put("metaKey", ZephValue::boolean(data->modifiers & 8), kHidden);
        put("pageX", number(data->pageX), kHidden);
        put("pageY", number(data->pageY), kHidden);
        put("clientX", number(data->clientX), kHidden);
        put("clientY", number(data->clientY), kHidden);
        put("screenX", number(data->screenX), kHidden);
        put("screenY", number(data->screenY), kHidden);
        put("x", number(data->x), kHidden);
        put("y", number(data->y), kHidden);
        put("layerX", number(data->x), kHidden);
        put("layerY", number(data->y), kHidden);
        put("offsetX", number(data->offsetX), kHidden);
        put("offsetY", number(data->offsetY), kHidden);
        // Zero still counts as a key event; only a negative code leaves the key properties out
        // altogether.
        if (data->keyCode >= 0) {
            put("keyCode", number(data->keyCode), kHidden);
            put("keyVal", number(data->keyCode), kHidden);
            put("which", number(data->keyCode), kHidden);
            put("charCode", number(data->charCode), kHidden);
            char16_t* unit = ZephMemory::allocUnicode(1);
            if (unit) {
                // The text is exactly one UTF-16 unit, so a character outside the basic plane
                // cannot be given whole.
                unit[0] = data->charCode;
                put("data", ZephGlobals::getString(engine, unit, 1), kFixed);
            }
        }
        if (data->button >= 0) {
            put("button", number(data->button), kFixed);
            // Buttons count from 0 but which counts from 1: left is 0 and 1, right is 2 and 3.
            put("which", number(data->button + 1), kHidden);
        }
        put("detail", number(data->detail), kFixed);
        // The related objects are put only when present, so a script finds the property missing
        // rather than null.
        if (data->relatedTarget) put("relatedTarget", data->relatedTarget, kFixed);
        if (data->fromElement) put("fromElement", data->fromElement, kFixed);
        if (data->toElement) put("toElement", data->toElement, kFixed);
    }
    put("bubbles", ZephGlobals::globalTrue, kFixed);
    put("cancelable", ZephGlobals::globalTrue, kFixed);
}

void ZephEvent::update(ZephTypeObject* currentTarget, bool bubbling) {
    if (!currentTarget) return;
    ZephTypeObject::Put("currentTarget", currentTarget, kFixed, false);
    const ZephValue target = getPropertyValue("target");
    // The target test comes first, so the target reports 2 whichever way the dispatch is going.
    // For a click on a link inside a list, the list gets 1 on the way down and 3 on the way up.
    const int32_t phase = target.asObject() == currentTarget ? 2 : bubbling ? 3 : 1;
    ZephTypeObject::Put("eventPhase", ZephValue::number(phase), kFixed, false);
}

// The answer comes from the cancelBubble property and not from a C++ flag, because scripts may
// assign it directly. Reading or converting it can fail; such an error is cleared and counts as
// not stopped. The active document and call ID are switched for the read and put back in reverse
// order, so no early return may be added between.
bool ZephEvent::stopPropagation() {
    Zeph* previous = ZephControl::setActiveDocument(getEngine());
    const char* previousCallID = ZephControl::setCallID(nullptr);
    const ZephValue value = Get("cancelBubble");
    bool stopped = false;
    if (ZephErrors::isError()) {
        ZephErrors::resetError();
    } else if (value) {
        stopped = value.toBoolValue();
        if (ZephErrors::isError()) {
            ZephErrors::resetError();
            stopped = false;
        }
    }
    ZephControl::setCallID(previousCallID);
    ZephControl::setActiveDocument(previous);
    return stopped;
}

// Writes the same property stopPropagation reads, so the method and a script's own assignment have
// one effect.
void ZephEvent::setStopPropagation() { ZephTypeObject::Put("cancelBubble", ZephGlobals::globalTrue, kHidden, false); }

// The flag ends the walk over the current target's listeners, while the property tells the
// dispatcher not to go on to other objects. A script that later resets cancelBubble does not undo
// the flag.
void ZephEvent::setStopImmediatePropagation() {
    mImmediateStop = true;
    setStopPropagation();
}

// ---- The methods ------------------------------------------------------------------------------

ZephEventFunction::ZephEventFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephValue ZephEventFunction::Call(ZephList*, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    // Scripts can call these methods on any object. One that is not an event gets undefined and no
    // error.
    auto* event = thisObject && thisObject->getClass() == kEventClass ? dynamic_cast<ZephEvent*>(thisObject) : nullptr;
    if (!event) return ZephGlobals::globalUndefined;
    switch (mFunctionId) {
        case kFnStopPropagation: event->setStopPropagation(); break;
        case kFnPreventDefault: event->setDefaultPrevented(); break;
        case kFnGetPreventDefault: return ZephValue::boolean(event->isDefaultPrevented());
        case kFnStopImmediate: event->setStopImmediatePropagation(); break;
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Event function"); break;
    }
    // Setting cancelBubble can leave an error pending; the null result then stands for it.
    return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
}

ZephEventTargetFunction::ZephEventTargetFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephValue ZephEventTargetFunction::Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    if (mFunctionId < kFnAddListener || mFunctionId > kFnDetachEvent) {
        ZephErrors::messageRuntimeWarning(7, "Unknown EventTarget function");
        return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
    }
    auto* target = thisObject && thisObject->isEventTarget() ? dynamic_cast<ZephEventTarget*>(thisObject) : nullptr;
    if (!target || ZephList::countOf(arguments) < 2) return ZephGlobals::globalUndefined;
    // Any object is accepted, callable or not, since handleEvent is resolved only at dispatch.
    ZephTypeObject* listener = arguments->getValue(1).asObject();
    if (!listener) return ZephGlobals::globalUndefined;
    bool capture = false;
    // With two arguments the listener goes to the bubbling phase. The third is honoured for all
    // four functions, attachEvent included.
    if (ZephList::countOf(arguments) > 2) {
        capture = arguments->getValue(2).toBoolValue();
        if (ZephErrors::isError()) return nullptr;
    }
    // Converted last, after the checks that can return early, so that only the paths below have a
    // buffer to free.
    char* name = arguments->getValue(0).toCharArray();
    if (ZephErrors::isError()) {
        ZephMemory::freeChar(name);
        return nullptr;
    }
    switch (mFunctionId) {
        case kFnAddListener:
        case kFnAttachEvent: target->addEventListener(name, listener, capture); break;
        // The range check above leaves only remove and detach for this branch.
        default: target->removeEventListener(name, listener, capture); break;
    }
    ZephMemory::freeChar(name);
    if (ZephErrors::isError()) return nullptr;
    // attachEvent answers true also when the listener was already registered.
    return mFunctionId == kFnAttachEvent ? ZephGlobals::globalTrue : ZephGlobals::globalUndefined;
}

// ---- Prototypes and handler properties --------------------------------------------------------

void ZephEvents::createPrototypes(Zeph& engine) {
    ZephTypeObject* object = engine.prototypes[kProtoObject];
    auto* event = new ZephTypeObject(&engine, object);
    engine.prototypes[kProtoEvent] = event;
    if (event) {
        // Two script names share one id, so getPreventDefault and isDefaultPrevented give the same
        // answer.
        static const struct {
            const char* name;
            int32_t id;
        } kEventMethods[] = {
            {"stopPropagation", kFnStopPropagation},        {"preventDefault", kFnPreventDefault},
            {"getPreventDefault", kFnGetPreventDefault},    {"isDefaultPrevented", kFnGetPreventDefault},
            {"stopImmediatePropagation", kFnStopImmediate},
        };
        for (const auto& method : kEventMethods)
            event->Put(method.name, new ZephEventFunction(&engine, method.name, method.id, 0), prDontEnum, false);
        static const struct {
            const char* name;
            int32_t value;
        } kPhases[] = {{"CAPTURING_PHASE", 1}, {"AT_TARGET", 2}, {"BUBBLING_PHASE", 3}};
        for (const auto& phase : kPhases)
            event->Put(phase.name, ZephValue::number(phase.value), kConstantAttributes, false);
        // The event masks of the old capture calls, each the next power of two, and the
        // modifier masks.
        static const char* const kMasks[] = {
            "MOUSEDOWN", "MOUSEUP", "MOUSEOVER", "MOUSEOUT", "MOUSEMOVE", "MOUSEDRAG", "CLICK",  "DBLCLICK",
            "KEYDOWN",   "KEYUP",   "KEYPRESS",  "DRAGDROP", "FOCUS",    "BLUR",      "SELECT", "CHANGE",
            "RESET",     "SUBMIT",  "SCROLL",    "LOAD",     "UNLOAD",   "XFER_DONE", "ABORT",  "ERROR",
            "LOCATE",    "MOVE",    "RESIZE",    "FORWARD",  "HELP",     "BACK",
        };
        // Position in the table decides the value: MOUSEDOWN is 1, CLICK, the seventh, is 64, and
        // BACK, the thirtieth, is 536870912. A name inserted anywhere but at the end would shift
        // all those after it.
        double mask = 1;
        for (const char* name : kMasks) {
            event->Put(name, ZephValue::number(mask), kConstantAttributes, false);
            mask *= 2;
        }
        // These have to match the bits the event constructor tests in modifiers.
        static const struct {
            const char* name;
            int32_t value;
        } kModifiers[] = {{"ALT_MASK", 1}, {"CONTROL_MASK", 2}, {"SHIFT_MASK", 4}, {"META_MASK", 8}};
        for (const auto& modifier : kModifiers)
            event->Put(modifier.name, ZephValue::number(modifier.value), kConstantAttributes, false);
        // Events are only ever the browser's: initializing one does nothing, none is custom.
        event->Put("initEvent", new ZephGlobalFunction(&engine, "initEvent", ZephGlobalFunction::kNothing, 3),
                   prDontEnum, false);
        event->Put("isCustom", new ZephGlobalFunction(&engine, "isCustom", ZephGlobalFunction::kFalse, 0), prDontEnum,
                   false);
        // Its prototype is the Event prototype, so mutation events inherit the methods and
        // constants above.
        if (auto* mutation = new ZephTypeObject(&engine, event)) {
            engine.prototypes[kProtoMutationEvent] = mutation;
            static const struct {
                const char* name;
                int32_t value;
            } kChanges[] = {{"MODIFICATION", 1}, {"ADDITION", 2}, {"REMOVAL", 3}};
            for (const auto& change : kChanges)
                mutation->Put(change.name, ZephValue::number(change.value), kConstantAttributes, false);
        }
    }
    auto* target = new ZephTypeObject(&engine, object);
    engine.prototypes[kProtoEventTarget] = target;
    if (target) putTargetMethods(engine, target);
}

void ZephEvents::putTargetMethods(Zeph& engine, ZephTypeObject* object) {
    object->Put("addEventListener", new ZephEventTargetFunction(&engine, "addEventListener", kFnAddListener, 3),
                prDontEnum, false);
    object->Put("removeEventListener",
                new ZephEventTargetFunction(&engine, "removeEventListener", kFnRemoveListener, 3), prDontEnum, false);
    // The old form of the same registration, for pages written for it.
    if (engine.compatFlags & 1) {
        // The flag is read when the methods are put on the object, so changing it later does not
        // add or take away these two.
        object->Put("attachEvent", new ZephEventTargetFunction(&engine, "attachEvent", kFnAttachEvent, 2), prDontEnum,
                    false);
        object->Put("detachEvent", new ZephEventTargetFunction(&engine, "detachEvent", kFnDetachEvent, 2), prDontEnum,
                    false);
    }
}

ZephTypeObject* ZephEvents::handlerOf(ZephTypeObject* target, const char* name) {
    if (!target || !name) return nullptr;
    // The cast depends on isEventTarget being true only for classes derived from ZephEventTarget.
    // Going through handlerValue lets such a class leave out lookups that could never give a
    // handler.
    auto* eventTarget = target->isEventTarget() ? static_cast<ZephEventTarget*>(target) : nullptr;
    const ZephValue value = eventTarget ? eventTarget->handlerValue(name) : target->Get(name);
    if (ZephErrors::isError()) {
        ZephErrors::resetError();
        return nullptr;
    }
    ZephTypeObject* handler = value.asObject();
    // Handler properties can hold any value a script assigned, such as a string or a number; those
    // count as no handler.
    return handler && handler->canCall() ? handler : nullptr;
}

// The qualified call goes past any Put the target's class overrides, so the handler lands as an
// ordinary property. A value that tests false is ignored and leaves an earlier handler in place.
void ZephEvents::setHandler(ZephTypeObject* target, const char* name, ZephValue handler) {
    if (target && name && handler) target->ZephTypeObject::Put(name, handler, 0, false);
}
