/*
 * Opens, rebinds and closes script engines, and carries messages from the engine to the
 * application. Work on an engine's world is bracketed: the engine is made the active document and
 * the call id is cleared, the world is emptied or built, then both are put back in reverse order,
 * so a script that caused the work goes on under its own settings. Messages go out through
 * BroadcastMessage, and the text requests read their answer from the block they sent. The engines
 * form a doubly linked list from ctrlList, which is also the fallback route for messages.
 */
#include "zeph/ZephControl.h"

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephJava.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephWorld.h"

#include <cstdlib>
#include <cstring>

Zeph* ZephControl::activeDocument = nullptr;
const char* ZephControl::callid = nullptr;
int32_t ZephControl::uaCallFlags = 0;
bool ZephControl::gcRequested = false;
bool (*ZephControl::userStopCheck)() = nullptr;
LBroadcaster* ZephControl::globalBroadcaster = nullptr;
Zeph* ZephControl::ctrlList = nullptr;

bool ZephControl::init(LListener* listener) {
    // A repeated call keeps the broadcaster it finds and only adds the listener given.
    if (!globalBroadcaster) globalBroadcaster = new LBroadcaster;
    if (globalBroadcaster && listener) globalBroadcaster->AddListener(listener);
    ZephGlobals::init(listener);
    // The variable's presence alone turns stress mode on, even when its value is empty or 0.
    setGCStress(std::getenv("TOLM_ZEPH_GC_STRESS") != nullptr);
    return globalBroadcaster != nullptr && listener != nullptr;
}

Zeph* ZephControl::openWindow(int32_t documentID, Zeph* parent, Zeph* top, Zeph* content, Zeph* opener,
                              uint32_t compatFlags, uint32_t timeoutSeconds) {
    return new Zeph(documentID, timeoutSeconds, parent, top, content, opener, true, compatFlags, true);
}

Zeph* ZephControl::openXML(int32_t documentID, uint32_t timeoutSeconds) {
    Zeph* engine = new Zeph(documentID, timeoutSeconds);
    if (!engine) return nullptr;
    Zeph* previous = setActiveDocument(engine);
    const char* previousCallID = setCallID(nullptr);
    ZephWorld::createGlobalXMLProperties(*engine, documentID);
    setCallID(previousCallID);
    setActiveDocument(previous);
    return engine;
}

Zeph* ZephControl::openPlain(uint32_t timeoutSeconds) { return new Zeph(-1, timeoutSeconds); }

void ZephControl::changeWindowContents(Zeph* engine, int32_t documentID, Zeph* parent, Zeph* top, Zeph* content,
                                       uint32_t compatFlags) {
    if (!engine) return;
    Zeph* previous = setActiveDocument(engine);
    const char* previousCallID = setCallID(nullptr);
    // The old page's timers end with it (the document forgets its table on its own).
    engine->deleteTimeouts();
    // The links change before the world is rebuilt, so createGlobalProperties runs with the new
    // frame relations in place. The opener is not replaced.
    engine->parentEngine = parent;
    engine->topEngine = top;
    engine->contentEngine = content;
    // The window object keeps its identity (scripts of other windows hold it); what it
    // carries is built anew for the new document.
    ZephWorld::emptyGlobalObject(*engine);
    // The id changes between the two steps: the old world is emptied under the old document's id,
    // the new one is built under the new id.
    engine->documentID = documentID;
    ZephWorldOptions options;
    options.window = true;
    options.compatFlags = compatFlags;
    ZephWorld::createGlobalProperties(*engine, options);
    setCallID(previousCallID);
    setActiveDocument(previous);
    // Collects only after the previous active document is back, and without waiting for
    // gcRequested as closeWindow does.
    GC(true);
}

void ZephControl::closeWindow(Zeph* engine) {
    if (!engine) return;
    Zeph* previous = setActiveDocument(engine);
    const char* previousCallID = setCallID(nullptr);
    // Set before any teardown, so that the search for an open window in BroadcastMessage passes
    // over this engine from here on.
    engine->closing = 1;
    engine->gcRoot = 0;
    engine->deleteTimeouts();
    // The Java bridge, if there is one, hears of the closing while the global object still has its
    // contents.
    if (ZephJavaBridge* java = ZephJavaBridge::get()) java->windowClosed(*engine);
    ZephWorld::emptyGlobalObject(*engine);
    // Scripts that still hold this window find the library, no document, closed true, and
    // the window itself as its parent and top.
    engine->documentID = -1;
    engine->parentEngine = engine->topEngine = engine->contentEngine = nullptr;
    ZephWorldOptions options;
    options.window = true;
    // No new flags come with a closing, so the rebuilt world uses those the engine already
    // carries.
    options.compatFlags = engine->compatFlags;
    ZephWorld::createGlobalProperties(*engine, options);
    setCallID(previousCallID);
    setActiveDocument(previous);
    if (gcRequested) GC(false);
}

Zeph* ZephControl::setActiveDocument(Zeph* engine) {
    Zeph* previous = activeDocument;
    activeDocument = engine;
    return previous;
}

int32_t ZephControl::getActiveDocumentID(int32_t defaultID) {
    return activeDocument ? activeDocument->documentID : defaultID;
}

void ZephControl::getDOMDocument(ZephTypeObject** document, Zeph* engine) {
    *document = engine ? engine->document : nullptr;
}

// True means only that a broadcaster was found, not that a listener answered. Callers that need an
// answer look at the fields of their data block.
bool ZephControl::BroadcastMessage(int32_t message, void* data) {
    LBroadcaster* broadcaster = globalBroadcaster;
    if (!broadcaster) {
        for (Zeph* engine = ctrlList; engine; engine = engine->nextEngine) {
            if (engine->kind == zkWindow && !engine->closing) {
                broadcaster = engine;
                break;
            }
        }
    }
    // With no open window the head of the list is used, that is the engine added last, even if it
    // is closing or is no window.
    if (!broadcaster) broadcaster = ctrlList;
    if (!broadcaster) return false;
    broadcaster->BroadcastMessage(message, data);
    return true;
}

bool ZephControl::enableConsoleOutput(bool on) {
    ZephConsoleSwitchMessage block{-1, uint8_t(on ? 1 : 0)};
    return BroadcastMessage(kZephMsgConsoleSwitch, &block);
}

int32_t ZephControl::systemScriptToUnicode(const char* text, char16_t** units) {
    *units = nullptr;
    if (!text || !*text) return 0;
    // Length 0 and null units stand for no answer, so a message nobody handles ends as an empty
    // result.
    ZephConvertTextMessage block{-1, text, 0, nullptr};
    BroadcastMessage(kZephMsgConvertText, &block);
    // A buffer that comes back with a length below 1 is freed here. The caller gets either null
    // with 0, or a buffer it owns with at least one character.
    if (!block.units || block.length < 1) {
        ZephMemory::freeUnicode(block.units);
        return 0;
    }
    *units = block.units;
    return block.length;
}

int32_t ZephControl::getResourceString(uint16_t listID, uint16_t index, char16_t** units) {
    *units = nullptr;
    ZephResourceStringMessage block{-1, listID, index, 0, nullptr};
    BroadcastMessage(kZephMsgResourceString, &block);
    if (!block.text || block.length < 1) {
        ZephMemory::freeUnicode(block.text);
        return 0;
    }
    *units = block.text;
    return block.length;
}

// Adds at the front and overwrites both links, so the engine must not be in the list already.
void ZephControl::addToCtrlList(Zeph* engine) {
    engine->prevEngine = nullptr;
    engine->nextEngine = ctrlList;
    if (ctrlList) ctrlList->prevEngine = engine;
    ctrlList = engine;
}

void ZephControl::removeFromCtrlList(Zeph* engine) {
    // An engine without a predecessor is either the head or in no list; comparing with ctrlList
    // tells them apart. With C, B, A in the list, removing C makes B the head and clears B's
    // prevEngine.
    if (engine->prevEngine)
        engine->prevEngine->nextEngine = engine->nextEngine;
    else if (ctrlList == engine)
        ctrlList = engine->nextEngine;
    if (engine->nextEngine) engine->nextEngine->prevEngine = engine->prevEngine;
    // With both links cleared, removing the engine a second time changes nothing.
    engine->prevEngine = engine->nextEngine = nullptr;
}
