#pragma once

// The script half of every document: makes, rebinds and closes the engine of a document's
// window, answers the engine's numbered messages against the right document (forwarding by
// document id, with the same-origin gate before the document's own groups), runs the page's
// scripts with the run bracket, and takes document.write, open and close. Installed once at
// program start (Install), with the application-wide listener of the engine.

#include "document/controller/DocumentScripting.h"

#include <cstdint>
#include <functional>
#include <string>

class ScriptBridge final : public DocumentScripting {
public:
    // Starts the engine (its shared constants, the application-wide listener, the user's
    // language) and makes documents use the bridge; off: documents run without scripts again.
    static void Install(bool on);

    // Runs of scripts in progress in any document: while above 0 events and timers wait.
    static int32_t sScriptBusy;
    // The user asked to stop scripts (the stop key, or "stop all" in the slow-script question).
    static bool sScriptAbort;
    static void AbortScriptExecution();
    // The application's check whether the user pressed a stop key (or the Stop button) since
    // it was last asked; asked a few times a second while a script runs, which is then stopped
    // and its page's timers dropped. Empty: only the run-time limit stops a running script.
    static void SetStopCheck(std::function<bool()> check);

    // A javascript: URL's script moved its page (location, history): its result is not shown.
    static void ScriptURLMovedPage(Document& document);
    // Every script call of the document is made on the main thread (its parser's thread waits).
    static void SetMainThreadScriptCalls(Document& document, bool on);

    // Script source as the engine reads it: Latin-1 with \uXXXX escapes for other characters.
    static std::string UnicodeToZeph(const UniChar* text, long length);

    Zeph* OpenScriptWindow(Document& document, Zeph* parent, Zeph* top, Zeph* opener, long flags,
                           long timeLimit) override;
    void ChangeWindowContents(Document& document, Zeph* engine, Zeph* parent, Zeph* top, long flags) override;
    void CloseScriptWindow(Document& document, Zeph* engine) override;
    Zeph* OpenScriptXML(Document& document, long timeLimit) override;
    void CloseScriptXML(Document& document, Zeph* engine) override;
    bool ProcessZephMessage(Document& document, MessageT message, void* data) override;
    void AddJavaScript(Document& document, const UniChar* text, long length, long column, long line, uint8_t kind,
                       const char* source, const UniChar* forValue, const UniChar* event) override;
    void ParseFinished(Document& document) override;
    void InvokeDocumentHandler(Document& document, const char* name) override;
    long CallEventHandler(Document& document, Node* target, int16_t eventID, const EventRecord* event, bool bubble,
                          Node* related, bool force, bool drainFirst) override;
    void CallEventHandlerThen(Document& document, Node* target, int16_t eventID, const EventRecord* event,
                              std::function<void(long)> defaultAction) override;
    void CallWindowEventHandler(Document& document, int16_t eventID, int32_t detail) override;
    bool HasWindowEventHandler(Document& document, int16_t eventID) override;
    void ScriptElementLoaded(Document& document, Node* script, bool failed) override;
    bool DefineEventHandler(Document& document, Node* node, int16_t eventID, const UniChar* text, long length) override;
    std::string UnicodeToZeph(Document&, const UniChar* text, long length) override {
        return UnicodeToZeph(text, length);
    }
    void ResolveJavaScriptURL(Document& document, const char* script, std::u16string& result,
                              bool fromPageView = false) override;
    bool RunsScriptForNobody(Document& document) override;
    void ScriptDebugCall(Document& document, const char* script, std::u16string& result) override;
    bool ResolveZephURL(const char* text, std::u16string& result) override;
    void PageRemoved(Document& document) override;
    bool SpendTime(Document& document) override;
    void RunScriptTimer(Document& document, uint32_t id) override;
};

// Whether what a document's scripts do now is done for the user: what window.open may open
// under the pop-up rules depends on it. The event dispatch holds one around a user's own event
// (on: a click, a key) and around the window's load and unload (off); a timer's run holds one
// off. Markers nest; the one before comes back when a marker goes.
class StScriptUserAction {
public:
    StScriptUserAction(Document& document, bool userAction);
    ~StScriptUserAction();
    StScriptUserAction(const StScriptUserAction&) = delete;
    StScriptUserAction& operator=(const StScriptUserAction&) = delete;

    // The user-action flags an engine entry made now for the document takes (bit 1 on). With
    // no marker held, a javascript: URL is the user's (typed, or a link followed).
    static int32_t FlagsOf(Document& document);

private:
    Document& mDocument;
    int8_t mPrevious;
};
