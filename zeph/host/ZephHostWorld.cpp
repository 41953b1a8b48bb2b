/*
 * Fills a script engine with what a page sees as its browser: the window's properties and methods,
 * the document, and the objects beside it such as location and navigator. One shared world object,
 * registered by install, does this for the engines, and it has no fields: what it builds goes into
 * the engine's prototypes, its document field and the holder it is given. The engine's global
 * object and Object.prototype must exist before the window properties are built, since both are
 * used as values there. The document's methods are function objects that differ by a number; when
 * called, they check the caller's origin first and then send a message carrying the document ID or
 * hand the call to the DOM.
 */
#include "zeph/host/ZephHostWorld.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobalFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephHostProperties.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"
#include "zeph/host/ZephBrowserObjects.h"
#include "zeph/host/ZephDOM.h"
#include "zeph/host/ZephEvent.h"
#include "zeph/host/ZephHTML.h"
#include "zeph/host/ZephHostMessages.h"
#include "zeph/host/ZephHostCalls.h"
#include "zeph/host/ZephCrossOrigin.h"
#include "zeph/host/ZephWindow.h"
#include "zeph/host/ZephXMLHttpRequest.h"

namespace {

ZephHostWorld sWorld;

// Sends one piece of written text; the browser may parse it and run the scripts it holds in
// this engine before the broadcast returns.
void SendWrite(Zeph* engine, const char16_t* text, int32_t length, bool newline) {
    // The flag travels as a byte, 1 for a line end after the text and 0 for none. A null text of
    // length 0 with the flag set is a bare line end.
    ZephWriteMessage block{engine->getDocumentID(), text, length, uint8_t(newline ? 1 : 0)};
    // Scripts run by the written text finish with a completion state of their own. Saving and
    // restoring keeps that from replacing the state of the script that called write.
    const Zeph::CompleteState state = engine->saveCompleteState();
    engine->BroadcastMessage(kZephMsgWrite, &block);
    engine->restoreCompleteState(state);
}

// Sends one message per argument, in order. write("a", "b") sends "a" and "b", both with flag 0;
// writeln("a", "b") sends "a" with 0 and "b" with 1. Without arguments, writeln still sends its
// line end while write sends nothing.
ZephValue Write(Zeph* engine, ZephList* arguments, bool writeln) {
    const int32_t count = ZephList::countOf(arguments);
    if (count == 0) {
        if (writeln) SendWrite(engine, nullptr, 0, true);
        return ZephGlobals::globalUndefined;
    }
    for (int32_t i = 0; i < count; ++i) {
        // An argument is converted just before it is sent, so when the second one fails to
        // convert, the first has already reached the document.
        ZephTypeString* text = ZephHostCalls::stringOf(arguments, i);
        if (!text) return nullptr;
        // The string stays reachable while written text runs scripts that may collect.
        ZephControl::gcLock(text);
        SendWrite(engine, text->getUnicode(), text->getLength(), writeln && i == count - 1);
        ZephControl::gcUnlock(text);
        // Tested after the unlock, so the string is released on the failing path too. The
        // remaining arguments are then not sent.
        if (ZephErrors::isError()) return nullptr;
    }
    return ZephGlobals::globalUndefined;
}

}  // namespace

// The world keeps a pointer to the static object above, which lives as long as the program, so
// nobody has to free it.
void ZephHostWorld::install() { ZephWorld::setBrowserWorld(&sWorld); }

// The loop clears the slots strictly between kProtoClosure and kProtoError and leaves both ends
// alone, so it depends on the order of the slot numbers. It must come before createPrototypes, or
// it would wipe the prototypes just made.
void ZephHostWorld::createDOMPrototypes(Zeph& engine, bool html) {
    // Interfaces the DOM does not make keep their slots empty.
    for (int32_t slot = kProtoClosure + 1; slot < kProtoError; ++slot) engine.prototypes[size_t(slot)] = nullptr;
    ZephDOM::createPrototypes(engine, html);
}

// The short counterpart of createDocumentObjects: the holder gets the DOM constructors, but no
// location, navigator or other browser object is put on it here.
void ZephHostWorld::createXMLDocumentObjects(Zeph& engine, ZephTypeObject* holder) {
    // The document is named nowhere: the scripts of the windows that reach it get it from
    // this engine's document field.
    engine.document = ZephDOM::createXMLDocument(engine, engine.documentID);
    ZephDOM::createConstructors(engine, holder, false);
}

ZephTypeObject* ZephHostWorld::makeWindowPrototype(Zeph& engine) { return new ZephWindowPrototype(&engine); }

ZephTypeObject* ZephHostWorld::makeWindow(Zeph& engine, ZephTypeObject* prototype) {
    return new ZephWindow(&engine, prototype);
}

// The holder takes the properties, while the values refer to the engine's global object; the two
// may be different objects. Puts pass false for checkCanPut, so on a window holder a read-only
// host property does not block a rebuild.
void ZephHostWorld::createWindowProperties(Zeph& engine, ZephTypeObject* holder) {
    ZephTypeObject* window = engine.globalObject;
    constexpr int32_t kFixed = prReadOnly | prDontEnum;
    // prHost matters to ZephWindow::Put: an assignment to such a property goes to its setValue, so
    // that the property object stays in place and can act on the new value.
    constexpr int32_t kHost = prDontEnum | prHost;
    // Falls back to this window when the engine is null or has no global object yet. A window
    // without a parent engine is thus its own parent, and parent, top and _content are never null
    // while this window exists.
    auto windowOf = [&](Zeph* other) -> ZephTypeObject* {
        return other && other->globalObject ? other->globalObject : window;
    };
    // The window stands on Object.prototype, as every object does: window.hasOwnProperty and
    // window.toString work, and a page's own names still come first. A rebuilt world has a
    // new Object.prototype: the holder, kept with the window, takes it.
    if (holder != window) holder->setPrototype(engine.prototypes[kProtoObject]);
    holder->Put("window", window, kFixed, false);
    // An event object before any event: pages read window.event before their first handler
    // runs. The first real event replaces it.
    if (auto* event = new ZephEvent(&engine, nullptr, nullptr, nullptr)) holder->Put("event", event, prDontEnum, false);
    holder->addProperty(new ZephRWUnicodeProperty(&engine, "status", kHost, kZephMsgSetStatus));
    holder->addProperty(new ZephRWUnicodeProperty(&engine, "defaultStatus", kHost, kZephMsgSetDefaultStatus));
    holder->addProperty(new ZephHostCharProperty(&engine, "name", kHost, kZephMsgWindowName, kZephMsgSetWindowName));
    holder->addProperty(new ZephROStringProperty(&engine, "mediaMode", kFixed, kZephMsgMediaMode));
    holder->Put("parent", windowOf(engine.parentEngine), kFixed, false);
    holder->Put("top", windowOf(engine.topEngine), kFixed, false);
    // Tries the content engine, then the top engine, then this window through windowOf.
    holder->Put("_content", windowOf(engine.contentEngine ? engine.contentEngine : engine.topEngine), kFixed, false);
    // frames is the window itself, so frames[0] is answered by the window's own frame lookup.
    holder->Put("frames", window, kFixed, false);
    holder->addProperty(new ZephInt32Property(&engine, "length", kFixed, kZephMsgFrameCount, 0));
    ZephHTML::addWindowMembers(engine, holder);
    holder->Put("opener", engine.opener ? engine.opener : ZephValue(ZephGlobals::globalNull), kFixed, false);
    // A plain value taken at this moment, not a question asked on reading: an engine that starts
    // closing later shows true after its properties are built again.
    holder->Put("closed", engine.closing ? ZephGlobals::globalTrue : ZephGlobals::globalFalse, kFixed, false);
    // A closing engine keeps the simple properties above, so that closed and opener can still be
    // read, but gets no constructors or methods from the steps below.
    if (engine.closing) return;
    ZephDOM::createConstructors(engine, holder);
    ZephXMLHttp::createConstructors(engine, holder);
    // The window is an event target too (load, unload and the events that bubble to it).
    ZephEvents::putTargetMethods(engine, holder);
    // Each row is the script name, the number ZephWindowFunction::Call switches on, and the arity.
    // Two names may share a number: clearInterval uses kClearTimeout, as both kinds of timer get
    // their ids from the same defineTimeout, and scroll is scrollTo.
    constexpr ZephMethodRow kMethods[] = {
        {"alert", ZephWindowFunction::kAlert, 1},
        {"confirm", ZephWindowFunction::kConfirm, 1},
        {"prompt", ZephWindowFunction::kPrompt, 2},
        {"setTimeout", ZephWindowFunction::kSetTimeout, 2},
        {"setInterval", ZephWindowFunction::kSetInterval, 2},
        {"clearTimeout", ZephWindowFunction::kClearTimeout, 1},
        {"clearInterval", ZephWindowFunction::kClearTimeout, 1},
        {"open", ZephWindowFunction::kOpen, 4},
        {"close", ZephWindowFunction::kClose, 0},
        {"focus", ZephWindowFunction::kFocus, 0},
        {"blur", ZephWindowFunction::kBlur, 0},
        {"moveBy", ZephWindowFunction::kMoveBy, 2},
        {"moveTo", ZephWindowFunction::kMoveTo, 2},
        {"resizeBy", ZephWindowFunction::kResizeBy, 2},
        {"resizeTo", ZephWindowFunction::kResizeTo, 2},
        {"scrollBy", ZephWindowFunction::kScrollBy, 2},
        {"scrollTo", ZephWindowFunction::kScrollTo, 2},
        {"scroll", ZephWindowFunction::kScrollTo, 2},
        {"navigate", ZephWindowFunction::kNavigate, 1},
        {"back", ZephWindowFunction::kBack, 0},
        {"forward", ZephWindowFunction::kForward, 0},
        {"home", ZephWindowFunction::kHome, 0},
        {"print", ZephWindowFunction::kPrint, 0},
        {"stop", ZephWindowFunction::kStop, 0},
    };
    ZephWorld::putMethods<ZephWindowFunction>(engine, holder, kMethods, prDontEnum);
    if (auto* find = new ZephWindowFunction(&engine, "find", ZephWindowFunction::kFind, 3))
        holder->addProperty(new ZephSecureProperty(&engine, "find", find, prDontEnum));
    // get and set are message numbers, handed to the property as kZephMsgFrameCount is for length
    // above. A set of 0 means there is no message for writing.
    const struct {
        const char* name;
        int32_t get;
        int32_t set;
    } kPositions[] = {
        {"screenLeft", 80438, 0},     {"screenTop", 80439, 0},       {"screenX", 80447, 0},
        {"screenY", 80448, 0},        {"innerWidth", 80449, 80450},  {"innerHeight", 80451, 80452},
        {"outerWidth", 80453, 80454}, {"outerHeight", 80455, 80456}, {"pageXOffset", 80457, 0},
        {"pageYOffset", 80458, 0},
    };
    // The set number also picks the attributes: innerWidth has one and becomes a writable host
    // property, while screenLeft has 0 and becomes read-only.
    for (const auto& position : kPositions)
        holder->addProperty(
            new ZephInt32Property(&engine, position.name, position.set ? kHost : kFixed, position.get, position.set));
    // The old event-capture calls, kept for the pages that make them: they do nothing.
    if (engine.compatFlags & 2) {
        for (const char* name : {"captureEvents", "releaseEvents", "routeEvent"})
            holder->Put(name, new ZephGlobalFunction(&engine, name, ZephGlobalFunction::kNothing, 1), prDontEnum,
                        false);
    }
    // The computed style is the element's current style.
    if (ZephTypeObject* function =
            ZephWorld::makeScriptFunction(engine, "getComputedStyle", "{return arguments[0].currentStyle}"))
        holder->Put("getComputedStyle", function, prDontEnum, false);
}

// Builds the document completely before publishing it in the engine and on the holder, then adds
// the browser objects, which do not depend on it.
void ZephHostWorld::createDocumentObjects(Zeph& engine, ZephTypeObject* holder) {
    auto* location = new ZephLocation(&engine);
    ZephTypeObject* document = ZephDOM::createDocument(engine);
    // Leaves before the engine's document field or the holder is touched, so neither ends up with
    // half of the pair.
    if (!document || !location) return;
    constexpr ZephMethodRow kMethods[] = {
        {"write", ZephDocumentFunction::kWrite, 0},
        {"writeln", ZephDocumentFunction::kWriteln, 0},
        {"open", ZephDocumentFunction::kOpen, 1},
        {"close", ZephDocumentFunction::kClose, 0},
        {"getSelection", ZephDocumentFunction::kGetSelection, 0},
        {"contextual", ZephDocumentFunction::kContextual, 1},
        {"elementFromPoint", ZephDocumentFunction::kElementFromPoint, 2},
    };
    // Ordinary properties: a script may replace them.
    ZephWorld::putMethods<ZephDocumentFunction>(engine, document, kMethods, prDontEnum);
    ZephDocumentFunction::putFactories(engine, document);
    document->addProperty(
        new ZephHostCharProperty(&engine, "domain", prDontDelete, kZephMsgGetDomain, kZephMsgSetDomain));
    // document.location is the window's; assigning to either goes to a new address.
    document->addProperty(
        new ZephWCharProperty(&engine, "location", location, prDontEnum | prHost, kZephMsgSetLocation));
    engine.document = document;
    holder->Put("document", document, prReadOnly | prDontEnum, false);
    // A second property object around the same location object, so window.location and
    // document.location compare equal. With prHost set, assigning on the window sends the message
    // instead of overwriting the object.
    holder->addProperty(new ZephWCharProperty(&engine, "location", location, prDontEnum | prHost, kZephMsgSetLocation));

    // The browser objects. navigator and clientInformation are one object.
    constexpr int32_t kConstant = prReadOnly | prDontEnum | prDontDelete;
    if (auto* navigator = new ZephNavigator(&engine)) {
        holder->Put("navigator", navigator, kConstant, false);
        holder->Put("clientInformation", navigator, kConstant, false);
    }
    // Unlike navigator, history and screen are not read-only, so a page may use these names for
    // its own variables.
    if (auto* history = new ZephHistory(&engine)) holder->Put("history", history, prDontEnum, false);
    if (auto* screen = new ZephScreen(&engine)) holder->Put("screen", screen, prDontEnum, false);
    if (auto* crypto = new ZephTypeObject(&engine, ZephGlobals::globalProtoCrypto))
        holder->Put("crypto", crypto, prReadOnly | prDontEnum, false);
    // An ordinary object standing on Object.prototype, with AddFavorite as its one method from
    // here.
    if (auto* external = new ZephTypeObject(&engine, engine.prototypes[kProtoObject])) {
        if (auto* add = new ZephExternalFunction(&engine, "AddFavorite", ZephExternalFunction::kAddFavorite, 2))
            external->Put("AddFavorite", add, prDontEnum, false);
        holder->Put("external", external, prDontEnum, false);
    }
}

// The object passed in just receives the methods; a call works through the function's engine.
// These numbers have no case of their own in Call and reach ZephDOM::callDocumentFunction through
// its default branch.
void ZephDocumentFunction::putFactories(Zeph& engine, ZephTypeObject* document) {
    constexpr ZephMethodRow kMethods[] = {
        {"createElement", kCreateElement, 1},
        {"createTextNode", kCreateTextNode, 1},
        {"createAttribute", kCreateAttribute, 1},
        {"createElementNS", kCreateElementNS, 2},
        {"createAttributeNS", kCreateAttributeNS, 2},
        {"createDocumentFragment", kCreateDocumentFragment, 0},
        {"createComment", kCreateComment, 1},
        {"createCDATASection", kCreateCDATASection, 1},
        {"createProcessingInstruction", kCreateProcessingInstruction, 2},
        {"createEntityReference", kCreateEntityReference, 1},
        {"importNode", kImportNode, 2},
    };
    ZephWorld::putMethods<ZephDocumentFunction>(engine, document, kMethods, prDontEnum);
}

ZephDocumentFunction::ZephDocumentFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

// A null result stands for a call that failed or was refused, as opposed to undefined for one that
// worked without a value. The this object and the scope are ignored.
ZephValue ZephDocumentFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    // The document's own origin only: asked when called, whatever page showed when taken.
    if (!ZephCrossOrigin::mayCall(this, ZephCrossOrigin::Object::Document)) return nullptr;
    Zeph* engine = getEngine();
    switch (mFunctionId) {
        case kWrite:
        case kWriteln: return Write(engine, arguments, mFunctionId == kWriteln);
        case kOpen: {
            // Stays null when open is called without arguments, and the message then carries a
            // null type.
            char* type = nullptr;
            if (ZephList::countOf(arguments) > 0) {
                type = arguments->getValue(0)->toCharArray();
                // The buffer is freed on this path as well, because the conversion may have left
                // one behind together with the error.
                if (ZephErrors::isError()) {
                    ZephMemory::freeChar(type);
                    return nullptr;
                }
            }
            ZephOpenDocumentMessage block{engine->getDocumentID(), type};
            engine->BroadcastMessage(kZephMsgOpenDocument, &block);
            ZephMemory::freeChar(type);
            // Read after the broadcast, so a document put in place while the message was handled
            // is the one returned. Returning it allows document.open().write("a").
            return engine->getDocument();
        }
        case kClose: {
            ZephDocumentMessage block{engine->getDocumentID()};
            engine->BroadcastMessage(kZephMsgCloseDocument, &block);
            return ZephGlobals::globalUndefined;
        }
        default: {
            ZephValue result;
            // False means the DOM does not know the number either. When it is known, result is
            // passed on as it stands, including a null one.
            if (ZephDOM::callDocumentFunction(engine, mFunctionId, arguments, result)) return result;
            // The warning may itself leave an error set, hence the test before undefined is
            // returned.
            ZephErrors::messageRuntimeWarning(7, "Unknown Document function");
            return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
        }
    }
}
