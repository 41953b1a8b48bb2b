/*
 * Implements the window as scripts use it, by turning property access and method calls into
 * broadcast messages. ZephWindow and its prototype settle which caller may use a name and find
 * child frames by name or index. The function classes check stack and origin first, then convert
 * the arguments, fill a message block on the stack, broadcast it and, where there is an answer,
 * read it from the same block afterwards. Converting an argument can raise an error, so errors are
 * tested between the steps and a null result is returned before the message goes out.
 */
#include "zeph/host/ZephWindow.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"
#include "zeph/host/ZephHostMessages.h"
#include "zeph/host/ZephHostCalls.h"
#include "zeph/host/ZephCrossOrigin.h"

#include <cstring>

namespace {

// An 8-bit text made of an argument, freed with the holder.
class StText {
public:
    StText() = default;
    ~StText() { ZephMemory::freeChar(mText); }
    // Copying is ruled out because two holders of one buffer would both free it.
    StText(const StText&) = delete;
    StText& operator=(const StText&) = delete;
    // False when the conversion raised an error.
    bool take(ZephList* arguments, int32_t index) {
        // Stores over mText without freeing what was there, so a holder takes one text in its
        // life. Whatever a failed conversion leaves here is freed by the destructor.
        mText = arguments->getValue(index)->toCharArray();
        return !ZephErrors::isError();
    }
    // Hands the buffer to the caller. mText becomes null so that the destructor does not free what
    // it no longer owns.
    char* release() {
        char* text = mText;
        mText = nullptr;
        return text;
    }
    // The pointer is good while the holder lives, so a block using it must not be read after the
    // holder's scope ends. It is null when nothing was taken, which is how an omitted argument
    // shows in a message.
    const char* get() const { return mText; }

private:
    char* mText = nullptr;
};

// Without an argument nothing is sent; alert() shows no empty box.
ZephValue Alert(Zeph* engine, ZephList* arguments) {
    if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
    ZephTypeString* text = ZephHostCalls::stringOf(arguments, 0);
    if (!text) return nullptr;
    // This block takes the length before the text, the reverse of ZephConfirmMessage below, so the
    // two initialisers cannot be copied from each other.
    ZephAlertMessage block{engine->getDocumentID(), text->getLength(), text->getUnicode()};
    engine->BroadcastMessage(kZephMsgAlert, &block);
    return ZephHostCalls::done();
}

ZephValue Confirm(Zeph* engine, ZephList* arguments) {
    if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalFalse;
    ZephTypeString* text = ZephHostCalls::stringOf(arguments, 0);
    if (!text) return nullptr;
    // The answer starts at 0, so a broadcast that nobody answers counts as a refusal and gives
    // false.
    ZephConfirmMessage block{engine->getDocumentID(), text->getUnicode(), text->getLength(), 0};
    engine->BroadcastMessage(kZephMsgConfirm, &block);
    return block.answer ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
}

// Has three outcomes: null when the user did not confirm, the empty string when the user confirmed
// without text, and otherwise the text. Scripts tell the first two apart, so they must stay
// separate.
ZephValue Prompt(Zeph* engine, ZephList* arguments) {
    if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalNull;
    ZephTypeString* message = ZephHostCalls::stringOf(arguments, 0);
    if (!message) return nullptr;
    ZephTypeString* defaultText = nullptr;
    if (ZephList::countOf(arguments) > 1) {
        defaultText = ZephHostCalls::stringOf(arguments, 1);
        if (!defaultText) return nullptr;
    }
    // The last three values are the answer's buffer, its length and the confirmed flag, which the
    // receiver fills in. Their zero start makes an unanswered prompt read as not confirmed.
    ZephPromptMessage block{engine->getDocumentID(),
                            message->getUnicode(),
                            message->getLength(),
                            defaultText ? defaultText->getUnicode() : nullptr,
                            defaultText ? defaultText->getLength() : 0,
                            nullptr,
                            0,
                            0};
    engine->BroadcastMessage(kZephMsgPrompt, &block);
    if (!block.confirmed) {
        // A buffer may have been filled in even though the user did not confirm, so it is released
        // here before null is returned.
        ZephMemory::freeUnicode(block.answer);
        return ZephGlobals::globalNull;
    }
    if (!block.answer || block.answerLength < 1) {
        ZephMemory::freeUnicode(block.answer);
        return ZephGlobals::globalEmptyString;
    }
    return ZephGlobals::getString(engine, block.answer, block.answerLength);
}

// Makes a timer from a function or from script text. setInterval(f, 100, "a", "b") gives a delay
// of 100, a list holding "a" and "b" for f, and repeat set; setTimeout("x()") gives a text timer
// with delay 0.
ZephValue SetTimer(Zeph* engine, ZephList* arguments, bool repeat) {
    // A missing delay is 0: libraries defer work with setTimeout(fn), and a call that made no timer
    // left that work undone for good.
    if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
    uint32_t milliseconds = 0;
    if (ZephList::countOf(arguments) > 1) {
        // Converted before the code argument is examined, so a delay that fails to convert leaves
        // no timer behind.
        milliseconds = arguments->getValue(1)->ToUint32();
        if (ZephErrors::isError()) return nullptr;
    }
    ZephValue code = arguments->getValue(0);
    uint32_t id = 0;
    // An object is passed on as the function to call; other values, such as a string or a number,
    // are turned into text and run as script.
    if (ZephTypeObject* function = code.asObject()) {
        // Stays null unless there are arguments after the delay; the list starts at index 2,
        // behind the code and the delay. Text timers do not receive these extra arguments.
        ZephList* rest = nullptr;
        if (ZephList::countOf(arguments) > 2) {
            rest = new ZephList(engine);
            for (int32_t i = 2; i < ZephList::countOf(arguments); ++i) rest->addValue(arguments->getValue(i));
        }
        id = engine->defineTimeout(function, milliseconds, rest, repeat);
    } else {
        StText text;
        if (!text.take(arguments, 0)) return nullptr;
        // The text is released rather than lent, since the timer runs after this function has
        // returned and its holder is gone.
        id = engine->defineTimeout(text.release(), milliseconds, -1, 0, ZephControl::callid, repeat);
    }
    // A double holds every 32-bit unsigned number exactly, so the id comes back unchanged when a
    // script passes it to clearTimeout.
    return ZephValue::number(double(id));
}

// Omitted arguments stay null in the message: open("a.html", "w") sends both texts, null features
// and replace 0.
ZephValue Open(Zeph* engine, ZephList* arguments) {
    StText url, name, features;
    const int32_t count = ZephList::countOf(arguments);
    // Evaluated from left to right and stopped at the first failure, so later arguments are not
    // converted once an earlier one has raised an error.
    if ((count > 0 && !url.take(arguments, 0)) || (count > 1 && !name.take(arguments, 1)) ||
        (count > 2 && !features.take(arguments, 2)))
        return nullptr;
    uint8_t replace = 0;
    if (count > 3) {
        replace = arguments->getValue(3)->toBoolValue() ? 1 : 0;
        if (ZephErrors::isError()) return nullptr;
    }
    ZephOpenWindowMessage block{engine->getDocumentID(), url.get(), name.get(), features.get(), replace, nullptr};
    engine->BroadcastMessage(kZephMsgOpenWindow, &block);
    if (ZephErrors::isError()) return nullptr;
    // The receiver reports the new window by its engine. Without an engine, or with one that has
    // no global object, the script gets null.
    if (block.opened && block.opened->globalObject) return block.opened->globalObject;
    return ZephGlobals::globalNull;
}

// Shared by the move, resize and scroll methods, which differ in the message number: moveBy(10,
// 20) sends x 10 and y 20. A call with fewer than two arguments is ignored, not filled up with
// zeros.
ZephValue SendPoint(Zeph* engine, ZephList* arguments, int32_t message) {
    if (ZephList::countOf(arguments) < 2) return ZephGlobals::globalUndefined;
    const int32_t x = arguments->getValue(0)->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    const int32_t y = arguments->getValue(1)->ToInt32();
    if (ZephErrors::isError()) return nullptr;
    ZephWindowPointMessage block{engine->getDocumentID(), x, y};
    engine->BroadcastMessage(message, &block);
    return ZephHostCalls::done();
}

// For the methods that need nothing but the document ID; arguments given by the script are not
// looked at.
ZephValue SendPlain(Zeph* engine, int32_t message) {
    ZephDocumentMessage block{engine->getDocumentID()};
    engine->BroadcastMessage(message, &block);
    return ZephHostCalls::done();
}

// The script's order is text, case sensitivity, direction: find("abc", true) sends caseSensitive 1
// and backwards 0. The conversions run from the last argument to the first, so the text comes
// after both flags.
ZephValue Find(Zeph* engine, ZephList* arguments) {
    const int32_t count = ZephList::countOf(arguments);
    if (count == 0) {
        // A call without a text sends a null one and does not report whether something was found.
        ZephFindMessage block{engine->getDocumentID(), nullptr, 0, 0, 0};
        engine->BroadcastMessage(kZephMsgFind, &block);
        return ZephHostCalls::done();
    }
    uint8_t backwards = 0, caseSensitive = 0;
    if (count > 2) {
        backwards = arguments->getValue(2)->toBoolValue() ? 1 : 0;
        if (ZephErrors::isError()) return nullptr;
    }
    if (count > 1) {
        caseSensitive = arguments->getValue(1)->toBoolValue() ? 1 : 0;
        if (ZephErrors::isError()) return nullptr;
    }
    StText text;
    if (!text.take(arguments, 0)) return nullptr;
    ZephFindMessage block{engine->getDocumentID(), text.get(), caseSensitive, backwards, 0};
    engine->BroadcastMessage(kZephMsgFind, &block);
    return block.found ? ZephGlobals::globalTrue : ZephGlobals::globalFalse;
}

}  // namespace

ZephWindow::ZephWindow(Zeph* engine, ZephTypeObject* prototype) : ZephEventTarget(engine, prototype) {
    setClass(zcWindow);
}

// A null name passes without a check. This lets Get hand it to the base class, while Put turns it
// away before asking.
bool ZephWindow::mayAccess(const char* name, bool write) {
    if (!name) return true;
    using namespace ZephCrossOrigin;
    return mayUse(getEngine(), Object::Window, name, write ? Use::Write : Use::Read);
}

// A caller from another engine, asking for a name that is not open to all, is first matched
// against the frames: win["0"] may yield a frame even where the page's own properties are refused.
// Names that match no frame go on to the ordinary check below.
ZephValue ZephWindow::Get(const char* name) {
    Zeph* caller = ZephControl::activeDocument;
    if (name && caller && caller != getEngine() &&
        !ZephCrossOrigin::isOpen(ZephCrossOrigin::Object::Window, name, ZephCrossOrigin::Use::Read)) {
        // Another origin finds the window's frames by name or index, and nothing else of it
        // (not a property of the page that happens to have that name).
        if (ZephTypeObject* frame = ZephWindowPrototype::findFrameWindow(getEngine(), name)) {
            // The verdict is read from the error state. If access is granted, the normal lookup
            // runs, so a property of the page can still come before a frame of that name.
            ZephSecurity::checkAccess(caller, getEngine());
            if (!ZephErrors::isError()) return ZephTypeObject::Get(name);
            // The refusal served as an answer here. Left in place, it would surface in the script
            // as an exception although the frame was found.
            ZephErrors::resetError();
            return frame;
        }
    }
    if (!mayAccess(name, false)) return nullptr;
    return ZephTypeObject::Get(name);
}

// Refused access, a null name and a null value all end without storing anything. Otherwise the
// attributes of an existing property decide whether the value replaces it or is handed to it.
void ZephWindow::Put(const char* name, ZephValue value, int32_t attributes, bool checkCanPut) {
    if (!name || !value || !mayAccess(name, true)) return;
    // The prototype is searched too, because a host property may live there. An ordinary put would
    // then make a property on the window that hides it, and no message would be sent.
    ZephProperty* record = findProperty(name);
    if (!record && getPrototype()) record = getPrototype()->findProperty(name);
    if (!record || !(record->getAttributes() & prHost)) {
        ZephTypeObject::Put(name, value, attributes, checkCanPut);
        return;
    }
    if (checkCanPut && (record->getAttributes() & prReadOnly)) return;
    // A watch that returns true ends the assignment before the host property sees the value.
    if (hasWatches() && watch(name, value)) return;
    record->setValue(value);
    // A checked put leaves the attributes alone, so prHost survives and later assignments still
    // take this path.
    if (!checkCanPut) record->setAttributes(attributes);
}

// Frames count as inherited, not as own properties: "main" in window is true for a frame named
// main, while an own-only test says false. The prototype is required because its Get is what
// returns the frame.
bool ZephWindow::HasProperty(const char* name, bool ownOnly) {
    if (ZephTypeObject::HasProperty(name, ownOnly)) return true;
    return !ownOnly && getPrototype() && ZephWindowPrototype::findFrameWindow(getEngine(), name) != nullptr;
}

// Starts without a prototype of its own; until it is given one, Get answers undefined for names it
// cannot find.
ZephWindowPrototype::ZephWindowPrototype(Zeph* engine) : ZephTypeObject(engine, nullptr) {}

// The order sets who wins: a property stored here beats a frame of the same name, and a frame
// beats what is inherited, so a frame named toString hides the one from Object.prototype.
ZephValue ZephWindowPrototype::Get(const char* name) {
    if (findProperty(name)) return ZephTypeObject::Get(name);
    if (ZephTypeObject* frame = findFrameWindow(getEngine(), name)) return frame;
    return getPrototype() ? getPrototype()->Get(name) : ZephGlobals::globalUndefined;
}

// Asks by index or by name, never both at once. "main" goes out as a name with index -1; "1" goes
// out as index 1 with a null name and, if that finds nothing, again as the name "1" with index -1.
// A closing engine is not asked at all.
ZephTypeObject* ZephWindowPrototype::findFrameWindow(Zeph* engine, const char* name) {
    if (!engine || !name || engine->closing) return nullptr;
    const int64_t index = ZephHostCalls::indexOf(name);
    ZephFrameWindowMessage block{engine->getDocumentID(), index < 0 ? name : nullptr, index < 0 ? -1 : int32_t(index),
                                 nullptr};
    engine->BroadcastMessage(kZephMsgFrameWindow, &block);
    if (!block.engine && index >= 0) {
        // An index that names no frame may still be a frame's name.
        block.name = name;
        block.index = -1;
        engine->BroadcastMessage(kZephMsgFrameWindow, &block);
    }
    // An answer naming the asking engine itself counts as no frame, so a window is not returned as
    // its own child.
    return block.engine && block.engine != engine ? block.engine->globalObject : nullptr;
}

ZephWindowFunction::ZephWindowFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// The numbers come from the table in ZephHostWorld::createWindowProperties. A new method needs a
// row there and a case here, or the call ends in the warning below.
ZephValue ZephWindowFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    // The window may show another site's page since the function was taken: asked now.
    if (!ZephCrossOrigin::mayCall(this, ZephCrossOrigin::Object::Window)) return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
        case kAlert: return Alert(engine, arguments);
        case kConfirm: return Confirm(engine, arguments);
        case kPrompt: return Prompt(engine, arguments);
        case kSetTimeout:
        case kSetInterval: return SetTimer(engine, arguments, mFunctionId == kSetInterval);
        case kClearTimeout:
            // Without an id there is nothing to cancel and the call simply succeeds. Ids from
            // setInterval arrive here too.
            if (ZephList::countOf(arguments) > 0) {
                const uint32_t id = arguments->getValue(0)->ToUint32();
                if (ZephErrors::isError()) return nullptr;
                engine->clearTimeout(id, false);
            }
            return ZephHostCalls::done();
        case kOpen: return Open(engine, arguments);
        case kClose: return SendPlain(engine, kZephMsgCloseWindow);
        case kFocus: return SendPlain(engine, kZephMsgFocusWindow);
        case kBlur: return SendPlain(engine, kZephMsgBlurWindow);
        case kMoveBy: return SendPoint(engine, arguments, kZephMsgMoveBy);
        case kMoveTo: return SendPoint(engine, arguments, kZephMsgMoveTo);
        case kResizeBy: return SendPoint(engine, arguments, kZephMsgResizeBy);
        case kResizeTo: return SendPoint(engine, arguments, kZephMsgResizeTo);
        case kScrollBy: return SendPoint(engine, arguments, kZephMsgScrollBy);
        case kScrollTo: return SendPoint(engine, arguments, kZephMsgScrollTo);
        case kNavigate: {
            if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
            // The braces of this case keep the text alive until the broadcast is over. The message
            // is the one that an assignment to location sends.
            StText url;
            if (!url.take(arguments, 0)) return nullptr;
            ZephHostCharSet block{engine->getDocumentID(), url.get()};
            engine->BroadcastMessage(kZephMsgSetLocation, &block);
            return ZephHostCalls::done();
        }
        case kBack: return SendPlain(engine, kZephMsgBack);
        case kForward: return SendPlain(engine, kZephMsgForward);
        case kHome: return SendPlain(engine, kZephMsgHome);
        case kPrint: return SendPlain(engine, kZephMsgPrint);
        case kStop: return SendPlain(engine, kZephMsgStop);
        case kFind: return Find(engine, arguments);
        default: ZephErrors::messageRuntimeWarning(7, "Unknown Window function"); return ZephHostCalls::done();
    }
}

ZephExternalFunction::ZephExternalFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephValue ZephExternalFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    // external hangs off the window, so its method is checked as part of the window.
    if (!ZephCrossOrigin::mayCall(this, ZephCrossOrigin::Object::Window)) return nullptr;
    Zeph* engine = getEngine();
    if (mFunctionId != kAddFavorite) {
        ZephErrors::messageRuntimeWarning(7, "Unknown External function");
        return ZephHostCalls::done();
    }
    if (ZephList::countOf(arguments) < 1) return ZephGlobals::globalUndefined;
    StText url, title;
    // The title is optional and stays null in the message when omitted. If either text fails to
    // convert, no favorite is requested.
    if (!url.take(arguments, 0) || (ZephList::countOf(arguments) > 1 && !title.take(arguments, 1))) return nullptr;
    ZephAddFavoriteMessage block{engine->getDocumentID(), url.get(), title.get()};
    engine->BroadcastMessage(kZephMsgAddFavorite, &block);
    return ZephHostCalls::done();
}
