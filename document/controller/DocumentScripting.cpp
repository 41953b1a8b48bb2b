/*
 * Gives a document neutral answers for its script calls while no script half is installed: null
 * engines, empty results, messages left unanswered. Callers reach the half in use through
 * GetDocumentScripting and call its virtual methods, so an installed subclass replaces just the
 * answers it overrides and inherits the rest. The pointer behind that choice is shared by all
 * documents of the program.
 */
#include "document/controller/DocumentScripting.h"

#include "document/controller/Document.h"

namespace {

// Holds no per-document data, so one instance serves every document.
DocumentScripting sNoScripts;
DocumentScripting* sScripting = nullptr;

}  // namespace

DocumentScriptState::~DocumentScriptState() = default;

DocumentScripting::~DocumentScripting() = default;

Zeph* DocumentScripting::OpenScriptWindow(Document&, Zeph*, Zeph*, Zeph*, long, long) { return nullptr; }

void DocumentScripting::ChangeWindowContents(Document&, Zeph*, Zeph*, Zeph*, long) {}

void DocumentScripting::CloseScriptWindow(Document&, Zeph*) {}

Zeph* DocumentScripting::OpenScriptXML(Document&, long) { return nullptr; }

void DocumentScripting::CloseScriptXML(Document&, Zeph*) {}

bool DocumentScripting::ProcessZephMessage(Document&, MessageT, void*) { return false; }

void DocumentScripting::AddJavaScript(Document&, const UniChar*, long, long, long, uint8_t, const char*, const UniChar*,
                                      const UniChar*) {}

void DocumentScripting::ParseFinished(Document&) {}

void DocumentScripting::InvokeDocumentHandler(Document&, const char*) {}

long DocumentScripting::CallEventHandler(Document&, Node*, int16_t, const EventRecord*, bool, Node*, bool, bool) {
    return 4;
}

// The action runs before this returns, exactly once, with the virtual CallEventHandler's answer; a
// subclass that overrides just that method still has its answer passed on here.
void DocumentScripting::CallEventHandlerThen(Document& document, Node* target, int16_t eventID,
                                             const EventRecord* event, std::function<void(long)> defaultAction) {
    defaultAction(CallEventHandler(document, target, eventID, event, true, nullptr, false, false));
}

void DocumentScripting::CallWindowEventHandler(Document&, int16_t, int32_t) {}

bool DocumentScripting::HasWindowEventHandler(Document&, int16_t) { return false; }

void DocumentScripting::ScriptElementLoaded(Document&, Node*, bool) {}

// True although the text is dropped: false is kept for a node inside a fragment.
bool DocumentScripting::DefineEventHandler(Document&, Node*, int16_t, const UniChar*, long) { return true; }

// The qualified call picks TreeDocument's narrowing even where Document overrides it.
std::string DocumentScripting::UnicodeToZeph(Document& document, const UniChar* text, long length) {
    return document.TreeDocument::UnicodeToZeph(text, length);
}

void DocumentScripting::ResolveJavaScriptURL(Document&, const char*, std::u16string& result, bool) { result.clear(); }
bool DocumentScripting::RunsScriptForNobody(Document&) { return false; }
void DocumentScripting::ScriptDebugCall(Document&, const char*, std::u16string& result) { result.clear(); }
bool DocumentScripting::ResolveZephURL(const char*, std::u16string& result) {
    result.clear();
    return false;
}

void DocumentScripting::PageRemoved(Document&) {}

bool DocumentScripting::SpendTime(Document&) { return false; }

// ExecuteScriptTimer has already set the next due time, so doing nothing skips this run without
// making the timer due again at once.
void DocumentScripting::RunScriptTimer(Document&, uint32_t) {}

DocumentScripting& GetDocumentScripting() { return sScripting != nullptr ? *sScripting : sNoScripts; }

// The previous object is not deleted, and references fetched earlier still point to it; install
// null before destroying the current one.
void SetDocumentScripting(DocumentScripting* scripting) { sScripting = scripting; }
