#pragma once

// The script half of a document, as the document reaches it: the engine of its window (made
// with the document, rebound to each new page, closed with the document), the engine's
// numbered messages, the page's inline scripts and javascript: URLs. The script bridge sits
// above the document and installs itself here at program start (tools that load pages do the
// same); without it a document has no engine and runs no script.

#include "platform/framework/LListener.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Document;
class Node;
class Zeph;
struct EventRecord;

// What the script half keeps per document (write buffer, run nesting, security domain); the
// document owns it and drops it with the document.
class DocumentScriptState {
public:
    virtual ~DocumentScriptState();
};

class DocumentScripting {
public:
    virtual ~DocumentScripting();

    // The engine of a document's window, made for its document id; null: no scripts. The
    // parent and top engines are those of the frames around it; the opener's is that of the
    // page that opened the tab by script. flags: the compatibility bits; timeLimit in seconds.
    virtual Zeph* OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                                   long timeLimit);
    // A new page starts in the document (it has its new id already): its window keeps its
    // identity, its world is built for the new page.
    virtual void ChangeWindowContents(Document& document, Zeph* engine, Zeph* parent, Zeph* top, long flags);
    virtual void CloseScriptWindow(Document& document, Zeph* engine);
    // The engine of a detached XML document (its nodes' wrappers live there); null: none.
    // Closing it leaves it to the collector, as nothing of the document answers any more.
    virtual Zeph* OpenScriptXML(Document& document, long timeLimit);
    virtual void CloseScriptXML(Document& document, Zeph* engine);

    // A message of the document's engine (80000 and above); true when answered.
    virtual bool ProcessZephMessage(Document& document, MessageT message, void* data);

    // Runs script text of the page (kind 0 a script element, 1 a style element of a script
    // type), on the thread that finished the element; with both forValue and event it waits
    // for the end of the parse. source names an external script (null for inline text).
    virtual void AddJavaScript(Document& document, const UniChar* text, long length, long column, long line,
                               uint8_t kind, const char* source, const UniChar* forValue, const UniChar* event);
    // The parser reached the end of the page.
    virtual void ParseFinished(Document& document);
    // Fires a handler of the document object itself (name: "onreadystatechange"): its
    // listeners and its handler property.
    virtual void InvokeDocumentHandler(Document& document, const char* name);
    // Events for the page's scripts: an event of a node (Document::CallEventHandler has the
    // arguments and the answers), a window event (load, unload), and the handler of an ON...
    // attribute (false only for a node inside a fragment).
    virtual long CallEventHandler(Document& document, Node* target, int16_t eventID, const EventRecord* event,
                                  bool bubble, Node* related, bool force, bool drainFirst);
    // An event of a node whose default action waits for the handlers' answer (ElementDocument::
    // RunEventHandlerThen): when the event must wait for a running script, the action goes
    // with it.
    virtual void CallEventHandlerThen(Document& document, Node* target, int16_t eventID, const EventRecord* event,
                                      std::function<void(long)> defaultAction);
    virtual void CallWindowEventHandler(Document& document, int16_t eventID, int32_t detail);
    virtual bool HasWindowEventHandler(Document& document, int16_t eventID);
    // A script element's file came and ran (or failed to come): its load or error event, then
    // its readystatechange, for the loaders that wait on either.
    virtual void ScriptElementLoaded(Document& document, Node* script, bool failed);
    virtual bool DefineEventHandler(Document& document, Node* node, int16_t eventID, const UniChar* text, long length);
    // Script text of the page (a javascript: URL's) in the engine's 8-bit form; without a
    // script half, the tree document's narrowing.
    virtual std::string UnicodeToZeph(Document& document, const UniChar* text, long length);
    // Evaluates a javascript: URL of the page (script: its text after the scheme, %-decoded,
    // UTF-8); result gets the text to show as the new page (empty: nothing to show). A URL a
    // script acting for nobody opened (fromPageView) does not run as the user's action.
    virtual void ResolveJavaScriptURL(Document& document, const char* script, std::u16string& result,
                                      bool fromPageView = false);
    // Whether a script runs now that does not act for the user (a page's onload, a timer, an
    // inline script): a javascript: URL it opens is marked so.
    virtual bool RunsScriptForNobody(Document& document);
    // Runs text typed in the script console (UTF-8) in its own scope: what it declares does not
    // become the page's globals. result gets the value's text (empty for undefined or an error).
    virtual void ScriptDebugCall(Document& document, const char* script, std::u16string& result);
    // Evaluates a zeph: URL's text (%-decoded) in the inspector's engine; false when it gives
    // no page.
    virtual bool ResolveZephURL(const char* text, std::u16string& result);
    // The page is being taken down (a new page, or the document goes away).
    virtual void PageRemoved(Document& document);
    // The document's heartbeat: work the script half left for after a run; true when it did
    // some (the heartbeat keeps going).
    virtual bool SpendTime(Document& document);
    // A script timer of the document's engine is due.
    virtual void RunScriptTimer(Document& document, uint32_t id);
};

// The script half in use; never null.
DocumentScripting& GetDocumentScripting();
// Installs it (null puts back the default: no scripts); the caller keeps ownership.
void SetDocumentScripting(DocumentScripting* scripting);
