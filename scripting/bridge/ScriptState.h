#pragma once

// What the script bridge keeps for one document, in the document's keeping (it goes with the
// page: a new page starts with a fresh one).

#include "document/controller/DocumentScripting.h"
#include "document/tree/NodeRef.h"
#include "platform/toolbox/Events.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CallInMainThread;
class Document;
class XMLHTTPRequest;

struct ScriptState final : DocumentScriptState {
    ~ScriptState() override;

    int16_t nesting = 0;             // runs of this document in progress
    bool stoppedByUser = false;      // the slow-script question's "stop all": nothing runs until a new page
    bool modalDialog = false;        // a script's modal dialog is open
    bool abortRequested = false;     // the user stopped scripts during a dialog: timers go at the next pass
    bool scriptURLPending = false;   // a javascript: URL runs; cleared when its script moves the page
    bool mainThreadCalls = false;    // every script call of the page is made on the main thread
    bool readyStatePending = false;  // the document handler waits for the end of the parse
    bool javaConnected = false;      // the page's engine holds a Java environment
    int8_t userAction = -1;          // the innermost StScriptUserAction's verdict; -1 none held
    bool closePending = false;       // text was written after the load: the document is rebuilt from it
    bool writeOpen = false;          // a write buffer exists (document.open, or a write after the load)
    std::string writeType;           // its MIME type
    std::u16string written;          // everything written to it
    // A page that writes a script that writes a script... without end would never finish its
    // parse: scripts that each follow a script written by the one before are counted.
    bool wroteScript = false;  // the last run wrote a script element
    int32_t writtenChain = 0;
    // Scripts of one element's or the window's event (for and event attributes), defined as
    // handlers once the parse has ended.
    struct ForEventScript {
        std::u16string text, forValue, event;
        long line;
    };
    std::vector<ForEventScript> forEventScripts;
    // Events that arrived while scripts ran, delivered in order once none runs; nodes by
    // reference, so an event of a node deleted meanwhile is dropped. Window loads likewise.
    struct QueuedEvent {
        NodeRef target;
        NodeRef related;
        int16_t eventID;
        EventRecord event;
        bool bubble;
        // The default action that waits for this event's answer (a form's submission), and
        // whether a script acting for nobody caused it (a timer's submit()): then the action
        // still acts for nobody, and a window it would open is refused as the script's would be.
        std::function<void(long)> defaultAction;
        bool forNobody = false;
    };
    std::vector<QueuedEvent> eventQueue;
    // Work that must wait until no script of the page runs (a script file that came while one
    // ran, and its element's load events), in order; done before the waiting events.
    std::vector<std::function<void()>> afterRun;
    std::vector<int16_t> windowQueue;
    // The request that carries a call of this page to the main thread, while one waits; it is
    // cancelled when the page goes.
    CallInMainThread* blockedCall = nullptr;
    // The XMLHttpRequests the page's scripts made, live while listed here; disposed when the
    // page goes.
    std::vector<XMLHTTPRequest*> requests;
    // Empty XML documents the page's scripts made (ActiveXObject), deleted with the page.
    std::vector<Document*> madeDocuments;
    // The page's script style rules (document.tags, ids, classes, contextual), in the order
    // first written: a selector and its declarations, for the page of that document id.
    struct StyleRule {
        std::u16string selector;
        std::vector<std::pair<std::u16string, std::u16string>> declarations;
    };
    std::vector<StyleRule> styleRules;
    long styleRulesPage = 0;
};

// The document's state, made on first use.
ScriptState& StateOf(Document& document);
