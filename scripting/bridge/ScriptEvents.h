#pragma once

// The document's events as its scripts hear them: the event record scripts see, the queue of
// events that arrive while a script runs, the dispatch through the engine (capturing from the
// document down to the target, then the target and bubbling up to the document), the window's
// own events (load, unload) and the handlers made from ON... attributes and for/event scripts.

#include "platform/toolbox/Types.h"

#include <cstdint>
#include <functional>

class Document;
class Node;
struct EventRecord;

namespace ScriptEvents {

// Event ids are the ids of the ON... attributes.
enum : int16_t {
    kDOMActivate = 52,
    kDOMFocusIn = 53,
    kDOMFocusOut = 54,
    kOnAbort = 96,
    kOnBlur = 101,
    kOnChange = 102,
    kOnClick = 103,
    kOnContextMenu = 104,
    kOnDblClick = 105,
    kOnError = 109,
    kOnFocus = 110,
    kOnKeyDown = 111,
    kOnKeyPress = 112,
    kOnKeyUp = 113,
    kOnLoad = 114,
    kOnMouseDown = 115,
    kOnMouseMove = 116,
    kOnMouseOut = 117,
    kOnMouseOver = 118,
    kOnMouseUp = 119,
    kOnReset = 121,
    kOnScroll = 122,
    kOnSelect = 123,
    kOnSubmit = 124,
    kOnUnload = 125,
};

// The handler name of an event id ("onclick"; the DOM's own events by their mixed-case names);
// null for an id that names no event.
const char* HandlerName(int16_t eventID);

// defaultAction: an action to run with the answer when the event has to wait in the queue;
// then it is taken from *defaultAction (left empty) and runs when the event is delivered.
long CallEventHandler(Document& document, Node* target, int16_t eventID, const EventRecord* event, bool bubble,
                      Node* related, bool force, bool drainFirst,
                      std::function<void(long)>* defaultAction = nullptr);
// Delivers the events that waited while scripts ran; true when it delivered some.
bool CallDelayedScriptEvents(Document& document);
void CallWindowEventHandler(Document& document, int16_t eventID, int32_t detail = 0);
bool HasWindowEventHandler(Document& document, int16_t eventID);
// A script element's file ran (or could not be had): load or error, then readystatechange.
void ScriptElementLoaded(Document& document, Node* script, bool failed);
bool CallDelayedWindowEvents(Document& document);
bool DefineEventHandler(Document& document, Node* node, int16_t eventID, const UniChar* text, long length,
                        bool windowName);
// A script for an element's or the window's event (for="id" event="onclick()"): the event's
// name, case as written; "window" names the window's handler of that name.
void DefineEventHandlerByName(Document& document, Node* node, const char* name, const UniChar* text, long length);

}  // namespace ScriptEvents
